#!/usr/bin/env bash
# The NSIS installer under wine, in a private copy of the build's wine prefix (its own profile
# and registry, its own wineserver), so nothing it installs reaches the other tests:
#   installer_test.sh INSTALLER WINE64 WINESERVER WINEPREFIX SESSION_DIR REGISTER_PROGRAM PRODUCT_ENV
#                     [CERT]
# A passive install lands the files, the Start-menu shortcut and the
# uninstall entry; "/P /UPDATE /R /ARGS ..." installs again and starts the installed program
# with exactly those arguments; the uninstaller removes everything it installed and the
# registry entries the program writes (made by REGISTER_PROGRAM, through the program's code).
# PRODUCT_ENV is the build's product.env: the product's names. With CERT (a signed installer),
# the installed program and uninstaller must carry a valid signature by that certificate.
set -euo pipefail
installer=$1 wine64=$2 wineserver=$3 base_prefix=$4 session=$5 register_program=$6
# shellcheck source=/dev/null
. "$7"
cert=${8:-}
fail() { echo "installer test: $*" >&2; exit 1; }

work=$(mktemp -d)
export WINEPREFIX=$work/prefix
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
[[ -f $base_prefix/.orvanta-ready ]] || fail "the build's wine prefix is not set up ($base_prefix)"
# Hard links make the copy quick; the registry files, which wine rewrites, are real copies.
cp -al "$base_prefix" "$WINEPREFIX"
for hive in "$WINEPREFIX"/*.reg; do
  rm -f "$hive"
  cp "$base_prefix/$(basename "$hive")" "$hive"
done
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [[ -z ${DISPLAY:-} && -f $session/display ]]; then
  DISPLAY=":$(cat "$session/display")"
  export DISPLAY
fi
# This prefix has a server of its own, which ends a moment after its last process: waiting
# for it to end waits for every process of the prefix, the program the installer starts again
# included.
wine() { "$wine64" "$@" </dev/null; }
# Bounded below ctest's limit: a prefix whose processes never end fails here, naming them.
settle() {
  timeout 120 "$wineserver" -w && return
  echo "installer test: processes of the prefix still running after 120 s:" >&2
  pgrep -fai '\.exe|wineserver' >&2 || true
  fail "the prefix's processes did not end"
}

for profile in "$WINEPREFIX"/drive_c/users/*; do [[ $profile == */Public ]] || break; done
exe=$ORVANTA_PROGRAM.exe
install_dir="$profile/AppData/Local/Programs/$ORVANTA_PRODUCT_NAME"
shortcut="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$ORVANTA_PRODUCT_NAME.lnk"
uninstall_key="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$ORVANTA_IDENTIFIER"
journal="$profile/AppData/Roaming/$ORVANTA_IDENTIFIER/test-starts.jsonl"
# The installed program as the programs under wine name it.
program="C:\\users\\$(basename "$profile")\\AppData\\Local\\Programs\\$ORVANTA_PRODUCT_NAME\\$exe"
# Starts of the program by other tests in the build's prefix are none of this test's.
rm -f "$journal"
# The installer and a batch file inside the prefix: cmd hands a batch line to the program as
# written, which is how the updater's command line (each argument quoted) has to arrive.
cp "$installer" "$WINEPREFIX/drive_c/setup.exe"
printf '%s\r\n' 'C:\setup.exe /P /UPDATE /R /ARGS "--hidden" "two words"' >"$WINEPREFIX/drive_c/update.bat"

# 1. A passive install.
wine 'C:\setup.exe' /P || fail "the passive install failed ($?)"
settle
for file in "$exe" WebView2Loader.dll libsodium.dll uninstall.exe; do
  [[ -f $install_dir/$file ]] || fail "$file is not installed"
done
[[ -f $shortcut ]] || fail "the Start-menu shortcut is missing"
# Wine's shell links keep the user model id in memory only and never write it to the file, so
# here the shortcut is checked for its target; the id is stamped by the installer's helper.
/usr/bin/python3 - "$shortcut" "$exe" <<'PY' || fail "the shortcut does not lead to the program"
import sys
data = open(sys.argv[1], "rb").read()
name = sys.argv[2]
sys.exit(0 if name.encode() in data or name.encode("utf-16-le") in data else 1)
PY
wine reg query "$uninstall_key" /v UninstallString >/dev/null || fail "the uninstall entry is missing"
if [[ -n $cert ]]; then
  for file in orvanta-studio.exe uninstall.exe; do
    osslsigncode verify -CAfile "$cert" -in "$install_dir/$file" >/dev/null 2>&1 ||
      fail "the installed $file carries no valid signature by $cert"
  done
fi
[[ ! -e $journal ]] || fail "a plain install started the program"

# 2. An update: passive, then the program again with the arguments after /ARGS.
wine cmd /c 'C:\update.bat' || fail "the update install failed ($?)"
settle
[[ -f $journal ]] || fail "the update did not start the program again"
expected="[\"${program//\\/\\\\}\",\"--hidden\",\"two words\"]"  # as JSON
[[ $(cat "$journal") == "$expected" ]] || fail "the program started with $(cat "$journal"), not $expected"

# 3. The program's own entries for the installed program: its start at logon and its URL
# scheme. Explorer keeps a StartupApproved key in each hive, which wine does not: made here as
# Explorer would, so that the program records the start there too. The program writes the Run
# value to the machine hive where it may (wine lets it), else to the user's. Registry work needs
# no display: without one, no desktop process of this prefix outlives it.
entry=$ORVANTA_PRODUCT_NAME
run_key=$ORVANTA_RUN_KEY
approved_key=$ORVANTA_STARTUP_APPROVED_KEY
scheme_key="HKCU\\$ORVANTA_SCHEME_KEY"
has_value() { wine reg query "$1" /v "$2" >/dev/null 2>&1; }
for hive in HKCU HKLM; do wine reg add "$hive\\$approved_key" /f >/dev/null; done
DISPLAY='' wine "$register_program" "$program" || fail "the program's registrations failed ($?)"
settle
written=()
for hive in HKCU HKLM; do
  for key in "$run_key" "$approved_key"; do
    if has_value "$hive\\$key" "$entry"; then written+=("$hive\\$key"); fi
  done
done
((${#written[@]} == 2)) ||
  fail "the program wrote ${written[*]:-nothing}, not one Run value and its StartupApproved entry"
wine reg query "$scheme_key" >/dev/null 2>&1 || fail "the program wrote no scheme key"

# 4. The uninstaller removes what was installed and what the program wrote.
wine "$install_dir/uninstall.exe" /S || fail "the uninstaller failed ($?)"
settle
[[ ! -e $install_dir ]] || fail "the install folder is left: $(ls "$install_dir")"
[[ ! -e $shortcut ]] || fail "the shortcut is left"
if wine reg query "$uninstall_key" >/dev/null 2>&1; then fail "the uninstall entry is left"; fi
for hive in HKCU HKLM; do
  for key in "$run_key" "$approved_key"; do
    if has_value "$hive\\$key" "$entry"; then fail "the program's value in $hive\\$key is left"; fi
  done
done
if wine reg query "$scheme_key" >/dev/null 2>&1; then fail "the scheme key is left"; fi
echo "installer test: install, update with restart and uninstall all passed"
