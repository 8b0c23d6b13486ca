#!/usr/bin/env bash
# The installer signed with a throw-away Authenticode certificate made here:
#   signed_installer_test.sh PACK_INSTALLER WINE64 WINESERVER WINEPREFIX SESSION_DIR REGISTER_PROGRAM
#                            PRODUCT_ENV
# PACK_INSTALLER (the build's pack-installer) packs this build's files with the certificate in
# the environment. osslsigncode must find a valid signature by exactly that certificate on the
# installer and on our programs it carries; a wrong password must fail the packing and leave no
# installer. Then installer_test.sh installs, updates and uninstalls it under wine, and checks
# the signatures of the installed program and uninstaller too.
set -euo pipefail
pack=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "signed installer test: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A self-signed code-signing certificate: trusted as its own root by the checks below, and by
# nothing else.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Orvanta throw-away signer" \
  -addext extendedKeyUsage=codeSigning -addext keyUsage=digitalSignature \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
password="pass $RANDOM with spaces"
SIGN_PASSWORD=$password openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" \
  -passout env:SIGN_PASSWORD -out "$work/signer.p12"
export ORVANTA_SIGN_PKCS12=$work/signer.p12

installer=$work/setup.exe
ORVANTA_SIGN_PASSWORD=wrong "$pack" "$installer" >"$work/wrong.log" 2>&1 &&
  fail "packing with a wrong password succeeded"
[[ ! -e $installer ]] || fail "a failed signing left an installer behind"

ORVANTA_SIGN_PASSWORD=$password "$pack" "$installer" >"$work/pack.log" 2>&1 ||
  fail "packing the signed installer failed: $(cat "$work/pack.log")"
# The log of a signed build never shows the password.
! grep -qF "$password" "$work/pack.log" || fail "the password appears in the build's output"
for file in "$installer" "$installer.files/orvanta-studio.exe" \
    "$installer.files/shortcut-app-id.exe"; do
  osslsigncode verify -CAfile "$work/cert.pem" -in "$file" >"$work/verify.log" 2>&1 ||
    fail "$(basename "$file") carries no valid signature by the certificate: $(cat "$work/verify.log")"
done
"$here/installer_test.sh" "$installer" "$@" "$work/cert.pem"
echo "signed installer test: every file signed by the throw-away certificate"
