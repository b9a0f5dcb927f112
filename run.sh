#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo update server on loopback
# and opens the installer against it; the server stops when the window closes.
# The installer's settings, Downloads folder and program folders live in a
# scratch folder (VELMAR_DEMO_APP_DIR, or a new one under /tmp).
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

ensure_packages
build_project

DEMO="${VELMAR_DEMO_APP_DIR:-$(mktemp -d /tmp/velmar-demo.XXXXXX)}"
# The installer makes a missing program folder, but not the folder it sits in.
mkdir -p "$DEMO/Programme"
# Settings with program folders in the scratch folder, so "Installieren ->"
# has somewhere to go at once; a demo folder used before keeps its own.
if [ ! -e "$DEMO/InstallVlm.pref" ]; then
  printf '#Download %s\n#Velmar %s\n#Quindel %s\n#Lomes %s\n#Fennick %s\n#Sarvik %s\n' \
    "$DEMO/Downloads" "$DEMO/Programme/Velmar" "$DEMO/Programme/Quindel" "$DEMO/Programme/Lomesta" \
    "$DEMO/Programme/Fennicka" "$DEMO/Programme/Dalvory" > "$DEMO/InstallVlm.pref"
fi

URL_FILE="$DEMO/update-server-url"
rm -f "$URL_FILE"
# VELMAR_DEMO_SERVER_ARGS: more options for the server, for example "--drop-after 1500".
# shellcheck disable=SC2086
"$VELMAR_BUILD_DIR/tools/velmar-update-server/velmar-update-server" --url-file "$URL_FILE" \
  ${VELMAR_DEMO_SERVER_ARGS:-} > /dev/null &
SERVER=$!
trap 'kill "$SERVER" 2> /dev/null || true; wait "$SERVER" 2> /dev/null || true' EXIT
for _ in $(seq 300); do
  grep -q . "$URL_FILE" 2> /dev/null && break
  kill -0 "$SERVER" 2> /dev/null || { echo "The demo update server did not start." >&2; exit 1; }
  sleep 0.1
done
URL="$(cat "$URL_FILE")"
echo "Demo update server: $URL"
echo "Demo folder (settings, Downloads, Programme): $DEMO"
"$VELMAR_BUILD_DIR/src/app/velmar-install" --app-dir "$DEMO" --update-server "$URL" "$@"
