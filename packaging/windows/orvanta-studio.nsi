; The Windows installer: a per-user install (no administrator prompt) of the program, its
; WebView2 loader and libsodium into %LOCALAPPDATA%\Programs\Orvanta Studio, a Start-menu
; shortcut carrying the application's user model id, and an uninstaller.
;
; Switches, besides NSIS's own /S (silent):
;   /P        passive: shows its progress, asks nothing and closes by itself
;   /UPDATE   an update: the running program is ending, so wait for it to let go first
;   /R        start the program again when done
;   /ARGS ... everything after "/ARGS " is handed to the restarted program unchanged; the
;             updater quotes each argument, so none can pass for a switch of ours
;
; makensis -DBIN_DIR=<folder with the program and its DLLs> -DHELPER=<shortcut-app-id.exe>
;          -DOUT_FILE=<installer.exe> -DPRODUCT_NSH=<product.nsh> [-DSIGN=<sign.sh>]
;          orvanta-studio.nsi
; where product.nsh, generated from cmake/Product.cmake, defines the product's names, version,
; registry keys and single-instance lock. make-installer.sh runs it.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma
; NSIS would keep each packed file's modification time; without them the same files make the
; same installer, whenever they were built. Installed files carry the time of the install.
SetDateSave off

; With a certificate (make-installer.sh defines SIGN): the uninstaller is signed as it is
; written into the installer, so the copy each install writes out is signed too, and then the
; installer itself. %1 is the file makensis has just written; a failed signing fails the build.
!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"' = 0
  !finalize '"${SIGN}" "%1"' = 0
!endif

!include "FileFunc.nsh"
!include "LogicLib.nsh"

!include "${PRODUCT_NSH}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey "FileVersion" "${VERSION}.0"
VIAddVersionKey "ProductVersion" "${VERSION}.0"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

Page instfiles
UninstPage instfiles

Var Restart
Var AppArgs

; Waits (up to ten seconds) until no process of the program holds its single-instance lock, so
; that its files can be replaced or removed.
!macro WaitForProgramToEnd UN
Function ${UN}WaitForProgramToEnd
  StrCpy $1 0
  ${Do}
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${INSTANCE_LOCK}") p .r0'
    ${If} $0 = 0
      ${Break}
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r0)'
    IntOp $1 $1 + 1
    ${If} $1 > 50
      ${Break}
    ${EndIf}
    Sleep 200
  ${Loop}
FunctionEnd
!macroend
!insertmacro WaitForProgramToEnd ""
!insertmacro WaitForProgramToEnd "un."

Function .onInit
  SetShellVarContext current
  ${GetParameters} $R0
  ; Our switches come before "/ARGS "; what follows it belongs to the program.
  StrCpy $AppArgs ""
  StrCpy $R2 $R0
  StrLen $R3 $R0
  StrCpy $R4 0
  ${DoWhile} $R4 < $R3
    StrCpy $R5 $R0 6 $R4
    ${If} $R5 == "/ARGS "
    ${OrIf} $R5 == "/ARGS"
      StrCpy $R2 $R0 $R4
      IntOp $R6 $R4 + 6
      StrCpy $AppArgs $R0 "" $R6
      ${Break}
    ${EndIf}
    IntOp $R4 $R4 + 1
  ${Loop}
  ClearErrors
  ${GetOptions} $R2 "/P" $R7
  ${IfNot} ${Errors}
    SetAutoClose true
  ${EndIf}
  ClearErrors
  ${GetOptions} $R2 "/R" $R7
  ${If} ${Errors}
    StrCpy $Restart 0
  ${Else}
    StrCpy $Restart 1
  ${EndIf}
  ClearErrors
FunctionEnd

Section "Install"
  ; An update is started by the program just before it ends; other installs may find it
  ; running too. Either way its files are replaced only once it has let go.
  Call WaitForProgramToEnd
  SetOutPath "$INSTDIR"
  File "${BIN_DIR}\${PROGRAM}"
  File "${BIN_DIR}\WebView2Loader.dll"
  File "${BIN_DIR}\libsodium.dll"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "${SHORTCUT}" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0
  InitPluginsDir
  File "/oname=$PLUGINSDIR\shortcut-app-id.exe" "${HELPER}"
  ExecWait '"$PLUGINSDIR\shortcut-app-id.exe" "${SHORTCUT}" "${IDENTIFIER}"' $0
  ${If} $0 != 0
    DetailPrint "The shortcut keeps no application id (code $0)"
  ${EndIf}

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function .onInstSuccess
  ${If} $Restart == 1
    Exec '"$INSTDIR\${PROGRAM}" $AppArgs'
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Uninstall"
  Call un.WaitForProgramToEnd
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\${PROGRAM}"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\libsodium.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The program registers itself for start at login and for its URL scheme; with the program
  ; gone those entries would only point at nothing. The user's data folder stays.
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegValue HKCU "${APPROVED_KEY}" "${PRODUCT}"
  DeleteRegKey HKCU "${SCHEME_KEY}"
  ; The program writes its start at login to the machine hive wherever it may (run with
  ; administrator rights). Removed from there too when the value starts this very program and
  ; the uninstaller is allowed to; another user's install keeps its own.
  ReadRegStr $0 HKLM "${RUN_KEY}" "${PRODUCT}"
  StrCpy $1 '"$INSTDIR\${PROGRAM}"'
  StrLen $2 $1
  StrCpy $0 $0 $2
  ${If} $0 == $1
    DeleteRegValue HKLM "${RUN_KEY}" "${PRODUCT}"
    DeleteRegValue HKLM "${APPROVED_KEY}" "${PRODUCT}"
  ${EndIf}
SectionEnd
