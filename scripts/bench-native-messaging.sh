#!/usr/bin/env bash
# Native-messaging host benchmark: the real executable (build/quarn, or QUARN_EXECUTABLE) in host
# mode with a temporary HOME, fed one frame per run: a ping as the anchor, then large saves
# (a 57 MB frame of millions of small objects, a 30 MB note, a page of 60 MB of HTML). Prints
# each run's reply, time and peak memory beside the frame's size. Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

python3 - "${QUARN_EXECUTABLE:-build/quarn}" <<'PY'
import json, os, struct, subprocess, sys, tempfile, time

quarn = sys.argv[1]
origin = "chrome-extension://gmnbpbdedbfhkngchcppefojfffjogmg/"

def frame(body: bytes) -> bytes:
    return struct.pack("<I", len(body)) + body

def save(entry_text: str) -> bytes:
    return ('{"type":"save","entry":' + entry_text + "}").encode()

small = ",".join(['{"a":1}'] * 7_100_000)
cases = [
    ("ping", b'{"type":"ping"}'),
    ("57 MB of small objects", save('{"kind":"note","text":"t","parts":[' + small + "]}")),
    ("30 MB note", save(json.dumps({"kind": "note", "text": "a" * 30_000_000}))),
    ("60 MB page", save(json.dumps({"kind": "page", "url": "https://a.example/", "title": "A", "html": "h" * 60_000_000}))),
]

print(f"{'case':<24} {'frame':>10} {'peak memory':>12} {'x frame':>8} {'time':>8}  reply")
for name, body in cases:
    with tempfile.TemporaryDirectory() as home:
        env = {**os.environ, "HOME": home, "XDG_DATA_HOME": os.path.join(home, ".local/share")}
        env.pop("DISPLAY", None)
        measured = os.path.join(home, "peak")
        started = time.monotonic()
        child = subprocess.run(["/usr/bin/time", "-o", measured, "-f", "%M", quarn, origin], input=frame(body), stdout=subprocess.PIPE, env=env)
        elapsed = time.monotonic() - started
        out = child.stdout
        peak = int(open(measured).read().split()[-1]) * 1024
        reply = out[4:].decode(errors="replace")[:90]
        ratio = f"{peak / len(body):.2f}" if len(body) > 1e6 else "-"
        print(f"{name:<24} {len(body)/1e6:>8.1f}MB {peak/1e6:>10.1f}MB {ratio:>8} {elapsed:>7.2f}s  {reply}")
PY
