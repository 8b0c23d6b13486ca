#!/usr/bin/env bash
# Signs Windows programs in place with the publisher's Authenticode certificate, through Debian's
# osslsigncode. The build runs it on our programs before they are packed, and makensis on the
# uninstaller and the installer it writes:
#   sign.sh FILE...
# from the environment:
#   ORVANTA_SIGN_PKCS12         the certificate with its private key, a PKCS#12 (.p12/.pfx) file
#   ORVANTA_SIGN_PASSWORD       its password (may be empty); it reaches osslsigncode through a
#                               pipe, never through a command line or a file
#   ORVANTA_SIGN_TIMESTAMP_URL  optional: an RFC 3161 time-stamping server, whose countersignature
#                               keeps the signature valid after the certificate expires
# Without ORVANTA_SIGN_PKCS12 it signs nothing and says nothing: an unsigned build.
set -euo pipefail
[[ -n ${ORVANTA_SIGN_PKCS12:-} ]] || exit 0
fail() { echo "sign: $*" >&2; exit 1; }
[[ -f $ORVANTA_SIGN_PKCS12 ]] || fail "no certificate file at $ORVANTA_SIGN_PKCS12"
[[ -v ORVANTA_SIGN_PASSWORD ]] || fail "ORVANTA_SIGN_PASSWORD is not set"
password=$ORVANTA_SIGN_PASSWORD
# osslsigncode and the time-stamping client have no use for it in their environment.
unset ORVANTA_SIGN_PASSWORD
timestamp=()
[[ -z ${ORVANTA_SIGN_TIMESTAMP_URL:-} ]] || timestamp=(-ts "$ORVANTA_SIGN_TIMESTAMP_URL")

for file in "$@"; do
  [[ -f $file ]] || fail "no file to sign at $file"
  # osslsigncode writes a new file; the signed copy replaces the original only when complete.
  signed=$file.signed
  rm -f "$signed"
  # printf is a shell builtin, so the password appears in no process's arguments.
  if ! osslsigncode sign -pkcs12 "$ORVANTA_SIGN_PKCS12" -readpass <(printf '%s' "$password") \
      -h sha256 "${timestamp[@]}" -in "$file" -out "$signed" >/dev/null; then
    rm -f "$signed"
    fail "could not sign $file with $ORVANTA_SIGN_PKCS12 (see osslsigncode's reason above)"
  fi
  mv -f "$signed" "$file"
done
