// Installer helper: gives an existing Start-menu shortcut the application's user model id, so
// that Windows attributes the program's windows, taskbar button and notifications to the
// shortcut. NSIS creates shortcuts but cannot set shell properties on them.
//
//   shortcut-app-id.exe <shortcut.lnk> <app id>
//
// Exits 0 when the id is stored in the shortcut, 1 on bad arguments, 2 when the shell refuses.
#include <windows.h>
#include <objbase.h>
#include <propsys.h>
#include <shellapi.h>
#include <shobjidl.h>

namespace {

// PKEY_AppUserModel_ID, {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}, 5.
const PROPERTYKEY app_id_key = {
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

template <class Interface>
struct Com {
  Interface* ptr = nullptr;
  ~Com() {
    if (ptr) ptr->Release();
  }
};

int stamp(const wchar_t* shortcut, const wchar_t* app_id) {
  Com<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link.ptr)))) {
    return 2;
  }
  Com<IPersistFile> file;
  Com<IPropertyStore> properties;
  if (FAILED(link.ptr->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.ptr))) ||
      FAILED(file.ptr->Load(shortcut, STGM_READWRITE)) ||
      FAILED(link.ptr->QueryInterface(IID_IPropertyStore,
                                      reinterpret_cast<void**>(&properties.ptr)))) {
    return 2;
  }
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_LPWSTR;
  value.pwszVal = const_cast<wchar_t*>(app_id);
  if (FAILED(properties.ptr->SetValue(app_id_key, value)) || FAILED(properties.ptr->Commit()) ||
      FAILED(file.ptr->Save(shortcut, TRUE))) {
    return 2;
  }
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!args || count != 3 || !*args[1] || !*args[2]) return 1;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  const int result = stamp(args[1], args[2]);
  CoUninitialize();
  LocalFree(args);
  return result;
}
