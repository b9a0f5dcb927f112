#!/usr/bin/env bash
# Installs what is missing, builds and starts the program.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

ensure_packages
build_project
exec "$VELMAR_BUILD_DIR/tools/velmar-zip/velmar-zip" --help "$@"
