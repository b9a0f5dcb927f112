#!/usr/bin/env bash
# Times velmar-zip extract, test and list against Info-ZIP unzip, libarchive's
# bsdtar and 7-Zip on deterministic corpora, and measures peak memory.
#
#   bench/run.sh [--small] [--runs N] [--work FOLDER]
#
# --small builds every corpus at a tenth of its size (a quick check, not the
# figures to record). The corpora are made once per size in the work folder
# (default /tmp/velmar-bench) and reused. Results: a markdown table on stdout
# and in WORK/results-SIZE.md, the raw hyperfine data beside it.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORK=/tmp/velmar-bench
SCALE=1
RUNS=3
while [ "$#" -gt 0 ]; do
  case "$1" in
    --small) SCALE=10 ;;
    --runs) RUNS="$2"; shift ;;
    --work) WORK="$2"; shift ;;
    *) echo "usage: $0 [--small] [--runs N] [--work FOLDER]" >&2; exit 2 ;;
  esac
  shift
done

source "$ROOT/scripts/setup.sh"
BENCH_PACKAGES=(cmake ninja-build g++ pkg-config zlib1g-dev libdeflate-dev python3
                hyperfine 7zip libarchive-tools unzip zip time)

install_missing() {
  local missing=() pkg
  for pkg in "${BENCH_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  # Older releases ship 7-Zip as p7zip-full.
  if ! as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    missing=("${missing[@]/7zip/p7zip-full}")
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

build_velmar() {
  local build="$ROOT/build-bench"
  cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMAR_BUILD_TESTS=OFF > /dev/null
  cmake --build "$build" --parallel "$(nproc)" --target velmar-zip
  VELMAR_ZIP="$build/tools/velmar-zip/velmar-zip"
}

# Archives: ARCHIVES/NAME.zip, zipped by Info-ZIP from the generated trees.
make_corpora() {
  ARCHIVES="$WORK/archives-$SCALE"
  [ -f "$ARCHIVES/complete" ] && return 0
  rm -rf "$ARCHIVES" "$WORK/src"
  mkdir -p "$ARCHIVES"
  echo "Building the corpora in $ARCHIVES (once)..."
  python3 "$ROOT/bench/make_corpora.py" "$WORK" --scale "$SCALE"
  (cd "$WORK/src" && zip -qr "$ARCHIVES/mixed.zip" mixed)
  (cd "$WORK/src" && zip -qr "$ARCHIVES/many.zip" many)
  (cd "$WORK/src" && zip -q0r "$ARCHIVES/stored.zip" stored)
  # -D: no folder entries, so the archive holds exactly the empty files.
  (cd "$WORK/src" && zip -qrD "$ARCHIVES/empty.zip" empty)
  rm -rf "$WORK/src"
  touch "$ARCHIVES/complete"
}

SEVEN_ZIP="$(command -v 7z || command -v 7zz)"
OUT="$WORK/out"

# peer_commands OPERATION ARCHIVE: "name|command" lines, velmar-zip first.
peer_commands() {
  local op="$1" archive="$2"
  case "$op" in
    extract)
      echo "velmar-zip|$VELMAR_ZIP extract $archive $OUT/velmar"
      echo "unzip|unzip -qo $archive -d $OUT/unzip"
      echo "bsdtar|bsdtar -xf $archive -C $OUT/bsdtar"
      echo "7z|$SEVEN_ZIP x -y -bd -o$OUT/7z $archive" ;;
    test)
      echo "velmar-zip|$VELMAR_ZIP test $archive"
      echo "unzip|unzip -tq $archive"
      # bsdtar has no test: decompressing to stdout checks every CRC the same way.
      echo "bsdtar|bsdtar -xOf $archive"
      echo "7z|$SEVEN_ZIP t -bd $archive" ;;
    list)
      echo "velmar-zip|$VELMAR_ZIP list $archive"
      echo "unzip|unzip -l $archive"
      echo "bsdtar|bsdtar -tvf $archive"
      echo "7z|$SEVEN_ZIP l $archive" ;;
  esac
}

# time_operation CORPUS OPERATION: hyperfine over the four tools, JSON into WORK.
time_operation() {
  local corpus="$1" op="$2" archive="$ARCHIVES/$1.zip" args=() name command
  while IFS='|' read -r name command; do
    args+=(-n "$name" "$command")
  done < <(peer_commands "$op" "$archive")
  # Writeback of earlier runs' files must not land on the next tool's time.
  local prepare=(--prepare sync)
  if [ "$op" = extract ]; then
    prepare=(--prepare "rm -rf $OUT && mkdir -p $OUT/bsdtar && sync")
  fi
  echo "== $corpus: $op"
  sync
  hyperfine --style basic --runs "$RUNS" --warmup 1 "${prepare[@]}" \
    --export-json "$WORK/$corpus-$op.json" "${args[@]}" > "$WORK/$corpus-$op.log"
  rm -rf "$OUT"
}

# Peak resident memory in KiB of each tool, one run each.
measure_memory() {
  local corpus op name command rss
  : > "$WORK/memory.tsv"
  for corpus in mixed many stored empty; do
    for op in extract test list; do
      while IFS='|' read -r name command; do
        rm -rf "$OUT" && mkdir -p "$OUT/bsdtar"
        rss="$(/usr/bin/time -f '%M' -o "$WORK/rss" sh -c "$command > /dev/null 2>&1"; cat "$WORK/rss")"
        printf '%s\t%s\t%s\t%s\n' "$corpus" "$op" "$name" "${rss##*$'\n'}" >> "$WORK/memory.tsv"
      done < <(peer_commands "$op" "$ARCHIVES/$corpus.zip")
    done
  done
  rm -rf "$OUT"
  # The baseline for memory per entry: a one-member archive.
  (cd "$WORK" && rm -f one.zip && printf 'x' > one.txt && zip -q one.zip one.txt && rm one.txt)
  /usr/bin/time -f '%M' -o "$WORK/rss" "$VELMAR_ZIP" list "$WORK/one.zip" > /dev/null
  printf 'one\tlist\tvelmar-zip\t%s\n' "$(cat "$WORK/rss")" >> "$WORK/memory.tsv"
}

# velmar-zip must produce what unzip produces before its speed means anything.
check_extraction() {
  local corpus
  for corpus in mixed many; do
    rm -rf "$OUT" && mkdir -p "$OUT"
    "$VELMAR_ZIP" extract "$ARCHIVES/$corpus.zip" "$OUT/velmar" > /dev/null
    unzip -qo "$ARCHIVES/$corpus.zip" -d "$OUT/unzip"
    if ! diff -rq "$OUT/velmar" "$OUT/unzip" > /dev/null; then
      echo "velmar-zip extracted $corpus.zip differently from unzip" >&2
      exit 1
    fi
  done
  rm -rf "$OUT"
}

install_missing
build_velmar
mkdir -p "$WORK"
make_corpora
check_extraction
for corpus in mixed many stored empty; do
  for op in extract test list; do
    time_operation "$corpus" "$op"
  done
done
measure_memory
python3 "$ROOT/bench/report.py" "$WORK" "$ARCHIVES" "$SCALE" | tee "$WORK/results-$SCALE.md"
