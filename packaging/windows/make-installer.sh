#!/usr/bin/env bash
# Packs the Windows installer (the build runs it; so does the signed-installer test):
#   make-installer.sh OUT_FILE PRODUCT_NSH PROGRAM HELPER [DLL...]
# Copies what the installer carries into OUT_FILE.files/, signs our own programs there (the
# program and the shortcut helper; sign.sh, which does nothing without a certificate), then
# runs makensis, which has sign.sh sign the uninstaller before it is packed and the installer
# once it is written. The DLLs are their makers' and are packed as they come.
set -euo pipefail
(($# >= 4)) || { sed -n '2,3p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
out=$1 product_nsh=$2 program=$3 helper=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)

payload=$out.files
rm -rf "$payload" "$out"
mkdir -p "$payload"
cp "$program" "$helper" "$@" "$payload/"
signing=()
if [[ -n ${ORVANTA_SIGN_PKCS12:-} ]]; then
  "$here/sign.sh" "$payload/$(basename "$program")" "$payload/$(basename "$helper")"
  signing=(-DSIGN="$here/sign.sh")
fi
makensis -V2 -NOCD -DBIN_DIR="$payload" -DHELPER="$payload/$(basename "$helper")" \
  -DOUT_FILE="$out" -DPRODUCT_NSH="$product_nsh" "${signing[@]}" "$here/orvanta-studio.nsi"
