#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

ensure_packages
build_project
run_fuzzer
run_sanitized_tests
# Last, so that its summary closes the output.
ctest --test-dir "$VELMAR_BUILD_DIR" --output-on-failure --parallel "$(nproc)"
