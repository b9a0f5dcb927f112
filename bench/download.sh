#!/usr/bin/env bash
# Times the installer's download of a large archive from the demo update server
# on loopback against `curl -o` of the same URL: cAutoUpdate with its progress
# window, once without and once with the SHA-256 check that an index with
# checksums asks for. The checked download is also set against `curl -o`
# followed by `openssl sha256` (the same libcrypto hash), which does the same work.
#
#   bench/download.sh [--mb N] [--runs N] [--work FOLDER] [--build FOLDER]
#
# --mb is the archive's size (default 200). The programs are built in Release
# in --build (default build-bench/). Results: hyperfine's table on stdout and in
# WORK/results.md, and the ratios to curl.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
MB=200
RUNS=5
WORK=/tmp/velmar-bench-download
BUILD="$ROOT/build-bench"
while [ "$#" -gt 0 ]; do
  case "$1" in
    --mb) MB="$2"; shift ;;
    --runs) RUNS="$2"; shift ;;
    --work) WORK="$2"; shift ;;
    --build) BUILD="$2"; shift ;;
    *) echo "usage: $0 [--mb N] [--runs N] [--work FOLDER] [--build FOLDER]" >&2; exit 2 ;;
  esac
  shift
done

source "$ROOT/scripts/setup.sh"
VELMAR_PACKAGES+=(hyperfine curl python3 openssl)
ensure_packages

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMAR_BUILD_TESTS=OFF > /dev/null
cmake --build "$BUILD" --parallel "$(nproc)" --target velmar-update-server velmar-download-bench

mkdir -p "$WORK/archives"
rm -f "$WORK/url"
"$BUILD/tools/velmar-update-server/velmar-update-server" --archives "$WORK/archives" \
  --bench-archive-mb "$MB" --url-file "$WORK/url" > /dev/null &
SERVER=$!
trap 'kill "$SERVER" 2> /dev/null || true; wait "$SERVER" 2> /dev/null || true' EXIT
for _ in $(seq 1200); do
  grep -q . "$WORK/url" 2> /dev/null && break
  kill -0 "$SERVER" 2> /dev/null || { echo "The demo update server did not start." >&2; exit 1; }
  sleep 0.1
done
URL="$(cat "$WORK/url")/archives/Bench.zip"
SUM="$(sha256sum "$WORK/archives/Bench.zip" | cut -d' ' -f1)"
DOWNLOAD="$BUILD/bench/download/velmar-download-bench"
echo "Archive: $URL ($(du -m "$WORK/archives/Bench.zip" | cut -f1) MB), load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# Every run starts from a flushed disk, so writeback of one run is not billed to the next.
hyperfine --warmup 1 --runs "$RUNS" --export-markdown "$WORK/results.md" --export-json "$WORK/results.json" \
  --prepare "rm -f '$WORK'/out-*.zip; sync" \
  -n "curl -o" "curl -s -o '$WORK/out-curl.zip' '$URL'" \
  -n "installer" "'$DOWNLOAD' '$URL' '$WORK/out-installer.zip'" \
  -n "installer, SHA-256 checked" "'$DOWNLOAD' '$URL' '$WORK/out-installer.zip' $SUM" \
  -n "curl -o, then openssl sha256" "curl -s -o '$WORK/out-curl.zip' '$URL' && openssl sha256 '$WORK/out-curl.zip'"
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# Each timed run starts by removing the outputs, so the bytes are checked on runs of their own.
rm -f "$WORK"/out-*.zip
curl -s -o "$WORK/out-curl.zip" "$URL"
"$DOWNLOAD" "$URL" "$WORK/out-installer.zip" "$SUM" > /dev/null
cmp "$WORK/archives/Bench.zip" "$WORK/out-curl.zip"
cmp "$WORK/archives/Bench.zip" "$WORK/out-installer.zip"
python3 - "$WORK/results.json" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
curl = results.pop("curl -o")
curl_hashed = results.pop("curl -o, then openssl sha256")
for name, median in results.items():
    print(f"{name}: median {median:.3f} s, {median / curl:.2f} x curl ({curl:.3f} s)")
checked = results["installer, SHA-256 checked"]
print(f"installer, SHA-256 checked: {checked / curl_hashed:.2f} x curl then openssl sha256 ({curl_hashed:.3f} s)")
PY
