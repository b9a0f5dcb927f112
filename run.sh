#!/usr/bin/env bash
# Installs what is missing, builds and starts the installer. Its settings file
# and Downloads folder live in a demo folder inside the build folder.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

ensure_packages
build_project
VELMAR_DEMO_APP_DIR="${VELMAR_DEMO_APP_DIR:-$VELMAR_BUILD_DIR/app-demo}"
mkdir -p "$VELMAR_DEMO_APP_DIR"
exec "$VELMAR_BUILD_DIR/src/app/velmar-install" --app-dir "$VELMAR_DEMO_APP_DIR" "$@"
