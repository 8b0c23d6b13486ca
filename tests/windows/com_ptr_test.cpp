// ComPtr's ownership of a reference it is lent: counted once when taken, given back once.
#include <gtest/gtest.h>

#include <windows.h>
#include <unknwn.h>

#include <utility>

#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {
namespace {

// An object that only counts its references; nothing deletes it through Release.
struct Counted final : IUnknown {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  ULONG references = 1;  // the lender's
};

TEST(ComPtr, RetainTakesAReferenceOfItsOwnAndGivesItBackOnce) {
  Counted lent;
  {
    auto held = ComPtr<IUnknown>::retain(&lent);
    EXPECT_EQ(held.get(), &lent);
    EXPECT_EQ(lent.references, 2u);
    ComPtr<IUnknown> moved = std::move(held);  // a move counts nothing
    EXPECT_FALSE(held);
    EXPECT_EQ(lent.references, 2u);
  }
  EXPECT_EQ(lent.references, 1u);  // back to the lender's alone
  EXPECT_FALSE(ComPtr<IUnknown>::retain(nullptr));
}

}  // namespace
}  // namespace orvanta::windows_shell
