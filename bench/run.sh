#!/usr/bin/env bash
# Times velmar-zip extract, test and list against Info-ZIP unzip, libarchive's
# bsdtar and 7-Zip on deterministic corpora, and velmar-zip add against
# Info-ZIP zip and bsdtar on the source trees; measures peak memory, also on
# an archive of 4,000 members on branches of 1,000 levels.
#
#   bench/run.sh [--small] [--installer] [--runs N] [--work FOLDER] [--build FOLDER]
#
# --small builds every corpus at a tenth of its size (a quick check, not the
# figures to record). --installer times only the installer's extraction of
# mixed.zip (its main window listing the archive, then "Extrahieren" with the
# progress window, offscreen) against velmar-zip extract of it. The corpora are made once per size in the work folder
# (default /tmp/velmar-bench) and reused. velmar-zip is built in Release in
# --build (default build-bench/ in the source tree). Results: a markdown table
# on stdout and in WORK/results-SIZE.md, the raw hyperfine data beside it.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORK=/tmp/velmar-bench
SCALE=1
RUNS=3
BUILD="$ROOT/build-bench"
INSTALLER=0
while [ "$#" -gt 0 ]; do
  case "$1" in
    --small) SCALE=10 ;;
    --installer) INSTALLER=1 ;;
    --runs) RUNS="$2"; shift ;;
    --work) WORK="$2"; shift ;;
    --build) BUILD="$2"; shift ;;
    *) echo "usage: $0 [--small] [--installer] [--runs N] [--work FOLDER] [--build FOLDER]" >&2; exit 2 ;;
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
  local targets=(velmar-zip)
  [ "$INSTALLER" = 1 ] && targets+=(velmar-install-extract)
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMAR_BUILD_TESTS=OFF > /dev/null
  cmake --build "$BUILD" --parallel "$(nproc)" --target "${targets[@]}"
  VELMAR_ZIP="$BUILD/tools/velmar-zip/velmar-zip"
  INSTALLER_EXTRACT="$BUILD/bench/installer/velmar-install-extract"
}

# Archives: ARCHIVES/NAME.zip, zipped by Info-ZIP from the generated trees.
# The mixed and many trees stay in TREES as the input of the adding runs, with
# the same kinds of tree at a tenth (mixed) and a hundredth (many) of their size
# in TREES/tenth and TREES/hundredth for the memory flatness check.
make_corpora() {
  ARCHIVES="$WORK/archives-$SCALE"
  TREES="$WORK/trees-$SCALE"
  [ -f "$ARCHIVES/complete" ] && [ -f "$TREES/complete" ] && return 0
  rm -rf "$ARCHIVES" "$TREES" "$WORK/src"
  mkdir -p "$ARCHIVES" "$TREES"
  echo "Building the corpora in $ARCHIVES and $TREES (once)..."
  python3 "$ROOT/bench/make_corpora.py" "$WORK/src" --scale "$SCALE"
  (cd "$WORK/src" && zip -qr "$ARCHIVES/mixed.zip" mixed)
  (cd "$WORK/src" && zip -qr "$ARCHIVES/many.zip" many)
  (cd "$WORK/src" && zip -q0r "$ARCHIVES/stored.zip" stored)
  # -D: no folder entries, so the archive holds exactly the empty files.
  (cd "$WORK/src" && zip -qrD "$ARCHIVES/empty.zip" empty)
  mv "$WORK/src/mixed" "$WORK/src/many" "$TREES/"
  rm -rf "$WORK/src"
  python3 "$ROOT/bench/make_corpora.py" "$TREES/tenth" --scale "$((SCALE * 10))" mixed
  python3 "$ROOT/bench/make_corpora.py" "$TREES/hundredth" --scale "$((SCALE * 100))" many
  touch "$ARCHIVES/complete" "$TREES/complete"
}

# ARCHIVES/deep.zip, written by Python's zipfile: no tree on disk to zip.
make_deep_corpus() {
  [ -f "$ARCHIVES/deep.zip" ] && return 0
  python3 "$ROOT/bench/make_corpora.py" "$ARCHIVES" --scale "$SCALE" deep
}

OUT="$WORK/out"
ADDED="$WORK/added-$SCALE"

# peer_commands OPERATION ARCHIVE: "name|command" lines, velmar-zip first.
# peer_commands add TREE FOLDER: the same for adding the folder TREE to a new
# archive FOLDER/NAME.zip; members are named from the tree's own name on.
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
    add)
      local parent="${2%/*}" tree="${2##*/}" folder="$3"
      echo "velmar-zip|cd $parent && $VELMAR_ZIP add $folder/velmar-zip.zip $tree"
      echo "zip|cd $parent && zip -r -6 -q $folder/zip.zip $tree"
      echo "bsdtar|cd $parent && bsdtar --format zip -cf $folder/bsdtar.zip $tree" ;;
  esac
}

# time_operation CORPUS OPERATION: hyperfine over the tools, JSON into WORK.
# Adding reads the corpus's source tree instead of its archive.
time_operation() {
  local corpus="$1" op="$2" source="$ARCHIVES/$1.zip" args=() name command
  [ "$op" = add ] && source="$TREES/$corpus"
  while IFS='|' read -r name command; do
    args+=(-n "$name" "$command")
  done < <(peer_commands "$op" "$source" "$OUT")
  # Writeback of earlier runs' files must not land on the next tool's time.
  local prepare=(--prepare sync)
  case "$op" in
    extract) prepare=(--prepare "rm -rf $OUT && mkdir -p $OUT/bsdtar && sync") ;;
    # A fresh archive each run: adding to an existing one would update it.
    add) prepare=(--prepare "rm -rf $OUT && mkdir -p $OUT && sync") ;;
  esac
  echo "== $corpus: $op"
  sync
  hyperfine --style basic --runs "$RUNS" --warmup 1 "${prepare[@]}" \
    --export-json "$WORK/$corpus-$op.json" "${args[@]}" > "$WORK/$corpus-$op.log"
  rm -rf "$OUT"
}

# record_load WHEN: the load average into WORK/load.tsv; the machine may be shared.
record_load() {
  printf '%s\t%s\n' "$1" "$(cut -d' ' -f1-3 /proc/loadavg | sed 's/ /, /g')" >> "$WORK/load.tsv"
}

# peak_rss COMMAND: peak resident memory of the shell command in KiB.
peak_rss() {
  /usr/bin/time -f '%M' -o "$WORK/rss" sh -c "$1 > /dev/null 2>&1" || true
  # The last line: GNU time puts a failed command's exit status above it.
  tail -n 1 "$WORK/rss"
}

# Peak resident memory in KiB of each tool, one run each.
measure_memory() {
  local corpus op name command
  : > "$WORK/memory.tsv"
  for corpus in mixed many stored empty; do
    for op in extract test list; do
      while IFS='|' read -r name command; do
        rm -rf "$OUT" && mkdir -p "$OUT/bsdtar"
        printf '%s\t%s\t%s\t%s\n' "$corpus" "$op" "$name" "$(peak_rss "$command")" >> "$WORK/memory.tsv"
      done < <(peer_commands "$op" "$ARCHIVES/$corpus.zip")
    done
  done
  rm -rf "$OUT"
  # The baseline for memory per entry: a one-member archive.
  (cd "$WORK" && rm -f one.zip && printf 'x' > one.txt && zip -q one.zip one.txt && rm one.txt)
  printf 'one\tlist\tvelmar-zip\t%s\n' "$(peak_rss "$VELMAR_ZIP list $WORK/one.zip")" >> "$WORK/memory.tsv"
}

# Peak resident memory of each tool on the deep corpus, one run each, and of
# velmar-zip's tree listing. Every extraction makes four million folders.
measure_deep_memory() {
  local op name command
  for op in extract list; do
    while IFS='|' read -r name command; do
      rm -rf "$OUT" && mkdir -p "$OUT/bsdtar"
      printf 'deep\t%s\t%s\t%s\n' "$op" "$name" "$(peak_rss "$command")" >> "$WORK/memory.tsv"
    done < <(peer_commands "$op" "$ARCHIVES/deep.zip")
  done
  rm -rf "$OUT"
  printf 'deep\ttree\tvelmar-zip\t%s\n' "$(peak_rss "$VELMAR_ZIP tree $ARCHIVES/deep.zip")" >> "$WORK/memory.tsv"
}

# Peak resident memory of adding each tree, and of adding the reduced trees
# for the flatness check, one run each. The archives stay in ADDED/TREE/ for
# the report's sizes.
measure_adding_memory() {
  local tree name command
  rm -rf "$ADDED"
  for tree in mixed many tenth/mixed hundredth/many; do
    mkdir -p "$ADDED/$tree"
    while IFS='|' read -r name command; do
      printf '%s\tadd\t%s\t%s\n' "$tree" "$name" "$(peak_rss "$command")" >> "$WORK/memory.tsv"
    done < <(peer_commands add "$TREES/$tree" "$ADDED/$tree")
  done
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

# velmar-zip's archive of each tree must unzip to the same tree before its
# adding speed means anything.
check_adding() {
  local tree
  for tree in mixed many; do
    rm -rf "$OUT" && mkdir -p "$OUT/unzip"
    (cd "$TREES" && "$VELMAR_ZIP" add "$OUT/velmar.zip" "$tree" > /dev/null)
    unzip -q "$OUT/velmar.zip" -d "$OUT/unzip"
    if ! diff -r "$OUT/unzip/$tree" "$TREES/$tree" > /dev/null; then
      echo "velmar-zip's archive of the $tree tree does not unzip to the tree" >&2
      exit 1
    fi
  done
  rm -rf "$OUT"
}

# The installer lists and extracts the archive in its Downloads folder, which
# it opens for writing; it works on a copy there, and its result must be
# velmar-zip's before its time means anything.
time_installer() {
  local downloads="$WORK/installer-downloads" json="$WORK/installer-extract.json"
  rm -rf "$downloads" "$OUT" && mkdir -p "$downloads" "$OUT"
  cp "$ARCHIVES/mixed.zip" "$downloads/"
  QT_QPA_PLATFORM=offscreen "$INSTALLER_EXTRACT" "$downloads/mixed.zip" 2> "$WORK/installer-extract.log"
  "$VELMAR_ZIP" extract "$downloads/mixed.zip" "$OUT/velmar" > /dev/null
  if ! diff -r "$downloads/mixed" "$OUT/velmar/mixed" > /dev/null; then
    echo "the installer extracted mixed.zip differently from velmar-zip" >&2
    exit 1
  fi
  record_load before
  hyperfine --style basic --runs "$RUNS" --warmup 1 \
    --prepare "rm -rf $downloads/mixed $OUT && mkdir -p $OUT && sync" --export-json "$json" \
    -n installer "QT_QPA_PLATFORM=offscreen $INSTALLER_EXTRACT $downloads/mixed.zip" \
    -n velmar-zip "$VELMAR_ZIP extract $downloads/mixed.zip $OUT/velmar" > "$WORK/installer-extract-hyperfine.log"
  record_load after
  rm -rf "$downloads" "$OUT"
  python3 - "$json" <<'PYEOF' | tee "$WORK/installer-results-$SCALE.md"
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
ratio = results["installer"] / results["velmar-zip"]
print(f"| mixed.zip | installer {results['installer']:.2f} s | velmar-zip extract {results['velmar-zip']:.2f} s "
      f"| ratio {ratio:.2f} (target 1.2 or less) |")
PYEOF
}

install_missing
# Known only once the packages are in.
SEVEN_ZIP="$(command -v 7z || command -v 7zz)"
build_velmar
mkdir -p "$WORK"
make_corpora
if [ "$INSTALLER" = 1 ]; then
  : > "$WORK/load.tsv"
  time_installer
  exit 0
fi
make_deep_corpus
check_extraction
check_adding
: > "$WORK/load.tsv"
record_load before
for corpus in mixed many stored empty; do
  for op in extract test list; do
    time_operation "$corpus" "$op"
  done
done
for corpus in mixed many; do
  time_operation "$corpus" add
done
record_load after
measure_memory
measure_deep_memory
measure_adding_memory
python3 "$ROOT/bench/report.py" "$WORK" "$ARCHIVES" "$ADDED" "$SCALE" | tee "$WORK/results-$SCALE.md"
