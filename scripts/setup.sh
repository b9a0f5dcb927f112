#!/usr/bin/env bash
# Shared by ./test.sh and ./run.sh: installs missing Debian packages, then configures and builds.
set -euo pipefail

VELMAR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VELMAR_BUILD_DIR="${VELMAR_BUILD_DIR:-$VELMAR_ROOT/build}"

VELMAR_PACKAGES=(
  cmake ninja-build g++ pkg-config
  zlib1g-dev libdeflate-dev libgtest-dev libgmock-dev
  qt6-base-dev   # the installer's windows, HTTP client and Qt Test
  qt6-translations-l10n   # Qt's German texts for the standard dialogs and buttons
  fonts-urw-base35   # Nimbus Sans: Helvetica's widths, which the window layouts are measured in
  libcpp-httplib-dev   # the demo update server (brings OpenSSL's headers for its https)
  openssl   # certificates of the https download test
  libssl-dev   # libcrypto's SHA-256 for the checksum of downloads
  clang libfuzzer-14-dev libclang-rt-14-dev   # the fuzz target
  e2fsprogs   # chattr/lsattr for the write-protection tests
  unzip zip libarchive-tools python3   # peer tools the archive tests compare against
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing_packages() {
  local pkg
  for pkg in "${VELMAR_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$pkg"
    fi
  done
}

ensure_packages() {
  local missing
  mapfile -t missing < <(missing_packages)
  if [ "${#missing[@]}" -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build_project() {
  cmake -S "$VELMAR_ROOT" -B "$VELMAR_BUILD_DIR" -G Ninja
  cmake --build "$VELMAR_BUILD_DIR" --parallel "$(nproc)"
}

VELMAR_FUZZ_BUILD_DIR="${VELMAR_FUZZ_BUILD_DIR:-$VELMAR_ROOT/build-fuzz}"

# The fuzz targets, each with its seed folder (fuzz/make_corpus.sh) and its
# seconds in ./test.sh: about a minute in all. fuzz/README.md says how to run
# them long.
VELMAR_FUZZ_TARGETS=(
  "archive archive 20"
  "scan scan 12"
  "extra_field extra-field 6"
  "apple_double apple-double 6"
  "mac_binary mac-binary 6"
  "settings settings 5"
  "update_index update-index 5"
)

# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) and runs each for
# a bounded time on a fresh seed corpus plus the regression inputs kept in
# fuzz/regressions. A crash, leak, hang or an allocation beyond the limits
# fails; the log and the failing input stay in the build folder.
run_fuzzer() {
  local corpus entry target seeds seconds targets=(velmar_fuzz_seeds)
  for entry in "${VELMAR_FUZZ_TARGETS[@]}"; do
    read -r target seeds seconds <<< "$entry"
    targets+=("velmar_${target}_fuzzer")
  done
  CC=clang CXX=clang++ cmake -S "$VELMAR_ROOT" -B "$VELMAR_FUZZ_BUILD_DIR" -G Ninja \
    -DVELMAR_FUZZ=ON -DVELMAR_BUILD_TESTS=OFF -DVELMAR_BUILD_GUI=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build "$VELMAR_FUZZ_BUILD_DIR" --parallel "$(nproc)" --target "${targets[@]}"
  corpus="$(mktemp -d /tmp/velmar-fuzz-corpus.XXXXXX)"
  "$VELMAR_ROOT/fuzz/make_corpus.sh" "$corpus" "$VELMAR_FUZZ_BUILD_DIR/fuzz/velmar_fuzz_seeds"
  mkdir -p "$VELMAR_FUZZ_BUILD_DIR/artifacts"
  for entry in "${VELMAR_FUZZ_TARGETS[@]}"; do
    read -r target seeds seconds <<< "$entry"
    if ! fuzz_one "$target" "$corpus/$seeds" "$seconds"; then
      rm -rf "$corpus"
      return 1
    fi
  done
  rm -rf "$corpus"
}

fuzz_one() {
  local target="$1" seeds="$2" seconds="$3" status=0
  local log="$VELMAR_FUZZ_BUILD_DIR/fuzz-$target.log" regressions="$VELMAR_ROOT/fuzz/regressions/$target"
  local corpora=("$seeds")
  if [ -d "$regressions" ]; then corpora+=("$regressions"); fi
  echo "Fuzzing $target for ${seconds} s (log: $log)"
  # A single allocation over 256 MB fails; the whole process may grow further,
  # as AddressSanitizer keeps up to 256 MB of freed memory in quarantine.
  "$VELMAR_FUZZ_BUILD_DIR/fuzz/velmar_${target}_fuzzer" -max_total_time="$seconds" \
    -rss_limit_mb=1024 -malloc_limit_mb=256 -timeout=10 \
    -artifact_prefix="$VELMAR_FUZZ_BUILD_DIR/artifacts/$target-" "${corpora[@]}" > "$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "The $target fuzzer failed; the input is in $VELMAR_FUZZ_BUILD_DIR/artifacts/" >&2
    return "$status"
  fi
  grep -E '^Done [0-9]+ runs' "$log" || true
}

VELMAR_SANITIZE_BUILD_DIR="${VELMAR_SANITIZE_BUILD_DIR:-$VELMAR_ROOT/build-sanitize}"

# Runs every suite once more, built with AddressSanitizer, LeakSanitizer and
# UBSan: a leak, a use after free or undefined behaviour fails a test that
# passes in the normal build. The installer's suites run too: Qt frees what
# it allocates by the time the test programs end, so no suppressions are needed.
run_sanitized_tests() {
  local log="$VELMAR_SANITIZE_BUILD_DIR/sanitized-tests.log"
  cmake -S "$VELMAR_ROOT" -B "$VELMAR_SANITIZE_BUILD_DIR" -G Ninja \
    -DVELMAR_SANITIZE=ON -DVELMAR_BUILD_GUI=ON -DCMAKE_BUILD_TYPE=Debug > /dev/null
  cmake --build "$VELMAR_SANITIZE_BUILD_DIR" --parallel "$(nproc)"
  echo "Running the tests under AddressSanitizer, LeakSanitizer and UBSan (log: $log)"
  if ! ctest --test-dir "$VELMAR_SANITIZE_BUILD_DIR" --output-on-failure --parallel "$(nproc)" > "$log" 2>&1; then
    grep -E -A40 'ERROR: (Address|Leak)Sanitizer|runtime error|\*\*\*Failed' "$log" | head -n 120
    echo "Tests failed under the sanitizers; see $log" >&2
    return 1
  fi
  grep -E 'tests passed' "$log"
}
