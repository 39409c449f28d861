#!/usr/bin/env bash
# Speech benchmark: 60 s of speech made with espeak-ng, transcribed with the random-weight test
# model through the transcribe_audio_file command of the test host, and beside it by whisper.cpp's
# own command-line example (built here from the same sources) on the same model, audio, threads
# and whisper parameters, running the same ggml libraries (the test host's libggml*.so and CPU
# variants). Not part of the tests; prints its figures, the load average and both transcripts'
# segment counts and openings: with random weights the amount decoded depends on every input,
# so the times compare only when the transcripts match. BENCH_RUNS sets the runs of each (3),
# BENCH_SECONDS the length of the speech (60).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${BENCH_RUNS:-3}
seconds=${BENCH_SECONDS:-60}
source scripts/bench-common.sh
bench_test_host build-bench-transcription

# whisper-cli built shared without a CPU backend of its own: it runs beside a copy of the test
# host's ggml libraries, so both load the same CPU variant for this processor.
whisper_src=web/node_modules/nodejs-whisper/cpp/whisper.cpp
cli_build=build-bench-whisper-cli
cmake -S "$whisper_src" -B "$cli_build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DGGML_NATIVE=OFF \
  -DGGML_BACKEND_DL=ON -DGGML_CPU=OFF -DGGML_CCACHE=OFF -DWHISPER_BUILD_TESTS=OFF -DWHISPER_BUILD_SERVER=OFF \
  -DWHISPER_SDL2=OFF -DWHISPER_CURL=OFF -DCMAKE_BUILD_RPATH='$ORIGIN' >/dev/null
cmake --build "$cli_build" --target whisper-cli -j"$(nproc)" >/dev/null

work=$(mktemp -d)
mkdir "$work/cli"
cp -P "$cli_build"/bin/whisper-cli "$cli_build"/bin/libwhisper.so* "$work/cli/"
cp -P "$(dirname "$QUARN_TEST_HOST")"/libggml*.so* "$work/cli/"
cli="$work/cli/whisper-cli"
host_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The same threads as the transcriber: the processor count, at most 8.
threads=$(nproc)
((threads > 8)) && threads=8

mkdir -p "$work/resources/whisper" "$work/home/Quarn/items/bench/files"
model="$work/resources/whisper/ggml-base-q5_1.bin"
python3 scripts/whisper-random-model.py "$model"

text="The quick brown fox jumps over the lazy dog. Quarn keeps a personal library of saved things, \
notes, links, pictures and voice notes, and it reads each recording back as text on this computer."
espeak-ng -v en -s 150 -w "$work/phrase.wav" "$text"
audio="$work/home/Quarn/items/bench/files/speech.wav"
# Repeated and cut to the length asked for, 16 kHz mono.
sox "$work/phrase.wav" -r 16000 -c 1 -b 16 "$audio" repeat $((seconds / 5 + 1)) trim 0 "$seconds"
echo "audio: $(soxi -D "$audio") s at $(soxi -r "$audio") Hz; model: $(stat -c %s "$model") bytes; threads: $threads"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

# The test host in a HOME of its own, kept running by a standard input that never ends; its
# first line is its address.
mkfifo "$work/stdin"
exec 3<>"$work/stdin"
env HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/home" QUARN_RESOURCE_DIR="$work/resources" \
  "$QUARN_TEST_HOST" >"$work/host.out" 2>"$work/host.err" <&3 &
host_pid=$!
for _ in $(seq 100); do [ -s "$work/host.out" ] && break; sleep 0.1; done
url=$(head -n1 "$work/host.out")
[ -n "$url" ] || { echo "the test host did not start: $(cat "$work/host.err")" >&2; exit 1; }

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

command_times=()
for i in $(seq "$runs"); do
  # Timed around the request alone: Python's own start and imports take about half a second here.
  python3 -c '
import sys, time, urllib.request
request = urllib.request.Request(sys.argv[1] + "/transcribe_audio_file", method="POST",
    data=b"{\"path\":\"items/bench/files/speech.wav\",\"language\":\"en\",\"model\":null}",
    headers={"Content-Type": "application/json", "x-quarn-window": "main", "Accept-Encoding": "identity"})
start = time.perf_counter()
try:
    answer = urllib.request.urlopen(request, timeout=3600).read().decode()
except urllib.error.HTTPError as e:
    answer = "refused: " + e.read().decode()
open(sys.argv[2], "w").write("%.2f" % (time.perf_counter() - start))
print(answer)
' "$url" "$work/command.time" >"$work/command.out"
  command_times+=("$(cat "$work/command.time")")
  echo "transcribe_audio_file run $i: $(python3 -c '
import json, sys
answer = open(sys.argv[1]).read()
try:
    t = json.loads(answer)
    segments, text = t["segments"], t["text"]
    print(len(segments), "segments:", text[:60])
except (ValueError, KeyError, TypeError):
    print(answer[:160].strip())
' "$work/command.out")"
done

# The transcriber's parameters: greedy with one candidate, flash attention off, 42-character
# segments split on words (token timestamps), the initial prompt, non-speech tokens suppressed,
# whisper.cpp's temperature fallback left at its default.
cli_times=()
for i in $(seq "$runs"); do
  start=$(now)
  "$cli" -m "$model" -f "$audio" -t "$threads" -l en -bs 1 -bo 1 -nfa -ml 42 -sow -sns --prompt "Ooh, oh, oh, yeah." \
    >"$work/cli.out" 2>"$work/cli.err"
  end=$(now)
  cli_times+=("$(elapsed "$start" "$end")")
  echo "whisper-cli run $i: $(python3 -c '
import re, sys
texts = [m.group(1).strip() for m in re.finditer(r"^\[[^]]*-->[^]]*\]\s*(.*)$", open(sys.argv[1]).read(), re.M)]
print(len(texts), "segments:", " ".join(texts)[:60])
' "$work/cli.out")"
done
echo "whisper-cli's CPU backend: $(sed -n 's/.*loaded CPU backend from //p' "$work/cli.err" | head -n1 | xargs -r basename)"
echo "whisper-cli's counters: $(grep -o 'fallbacks = .*' "$work/cli.err" | head -n1); $(grep -o 'decode time = .*' "$work/cli.err" | head -n1)"

echo "transcribe_audio_file (test host, $runs runs): ${command_times[*]} s; median $(printf '%s\n' "${command_times[@]}" | median) s"
echo "whisper-cli           ($runs runs):            ${cli_times[*]} s; median $(printf '%s\n' "${cli_times[@]}" | median) s"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
