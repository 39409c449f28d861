#!/usr/bin/env bash
# Makes an update release of an installed Quarn folder: a gzip tar of the folder's contents,
# its minisign signature (prehashed Ed25519 with BLAKE2b-512, the trusted comment naming the
# version) made with OpenSSL, and the latest.json manifest that announces it.
#
#   scripts/make-update-release.sh APP_FOLDER VERSION BASE_URL SECRET_KEY.pem PUBLIC_KEY.pub OUT_FOLDER
#
# SECRET_KEY.pem is an Ed25519 key (openssl genpkey -algorithm ed25519); PUBLIC_KEY.pub its
# minisign public key file, whose key id the signature carries. Keep the secret key out of
# the repository.
set -euo pipefail
[ $# -eq 6 ] || { sed -n 2,11p "$0" >&2; exit 2; }
app=$1 version=$2 base=${3%/} secret=$4 public=$5 out=$6
mkdir -p "$out"
archive="quarn-$version-linux-x86_64.tar.gz"
tar -C "$app" -czf "$out/$archive" .
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
openssl dgst -blake2b512 -binary "$out/$archive" > "$work/digest"
openssl pkeyutl -sign -rawin -inkey "$secret" -in "$work/digest" -out "$work/signature"
comment="timestamp:$(date +%s)	file:$archive	version:$version"
key_line=$(sed -n 2p "$public")
{ cat "$work/signature"; printf '%s' "$comment"; } > "$work/global-message"
openssl pkeyutl -sign -rawin -inkey "$secret" -in "$work/global-message" -out "$work/global"
python3 - "$work" "$key_line" "$comment" "$out/$archive.sig" <<'PY'
import base64, sys
work, key_line, comment, target = sys.argv[1:]
key_id = base64.b64decode(key_line)[2:10]
signature = open(f"{work}/signature", "rb").read()
glob = open(f"{work}/global", "rb").read()
open(target, "w").write(
    "untrusted comment: signature from the Quarn release key\n"
    + base64.b64encode(b"ED" + key_id + signature).decode() + "\n"
    + "trusted comment: " + comment + "\n"
    + base64.b64encode(glob).decode() + "\n")
PY
python3 - "$out" "$version" "$base/$archive" "$out/$archive.sig" <<'PY'
import base64, json, sys, datetime
out, version, url, sig = sys.argv[1:]
manifest = {
    "version": version,
    "notes": "",
    "pub_date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
    "platforms": {"linux-x86_64": {"url": url, "signature": base64.b64encode(open(sig, "rb").read()).decode()}},
}
open(f"{out}/latest.json", "w").write(json.dumps(manifest, indent=2) + "\n")
PY
echo "$out/latest.json"
