#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets into FOLDER, a folder per target:
# the hand-made seeds of SEED_PROGRAM (velmar_fuzz_seeds), small archives
# written by Info-ZIP zip and Python's zipfile (the forms real archives come
# in), and for the scan the same archives with their directory cut off.
set -euo pipefail

if [ "$#" -ne 2 ]; then
  echo "usage: $0 FOLDER SEED_PROGRAM" >&2
  exit 2
fi
folder="$(mkdir -p "$1" && cd "$1" && pwd)"
"$2" "$folder"
archives="$folder/archive"

work="$(mktemp -d /tmp/velmar-seeds.XXXXXX)"
trap 'rm -rf "$work"' EXIT
(
  cd "$work"
  mkdir -p tree/sub tree/empty
  printf 'hello\n' > tree/a.txt
  seq 1 400 > tree/sub/numbers.txt
  ln -s a.txt tree/link
  touch -d '2016-11-04 12:00:00' tree/a.txt
  zip -qry "$archives/infozip-tree.zip" tree
  zip -qX0 "$archives/infozip-stored.zip" tree/a.txt
  # Written to a pipe, zip cannot seek back: data descriptors after the data.
  seq 1 50 | zip -q - - > "$archives/infozip-streamed.zip"
)

python3 - "$archives" "$folder/scan" <<'PY'
import os, sys, zipfile

archives, scan = sys.argv[1], sys.argv[2]
when = (2016, 11, 4, 12, 0, 0)
with zipfile.ZipFile(f"{archives}/python-mixed.zip", "w") as z:
    z.writestr(zipfile.ZipInfo("Über/Grüße.txt", when), "Grüße\n" * 20, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr(zipfile.ZipInfo("stored.bin", when), bytes(range(256)), compress_type=zipfile.ZIP_STORED)
    z.writestr(zipfile.ZipInfo("folder/", when), b"")
    z.comment = b"python comment"
with zipfile.ZipFile(f"{archives}/python-zip64.zip", "w", compression=zipfile.ZIP_DEFLATED) as z:
    with z.open("forced.txt", "w", force_zip64=True) as member:
        member.write(b"zip64 " * 30)

# The scan starts from what a rescue meets: whole archives, and archives whose
# directory is gone.
os.makedirs(scan, exist_ok=True)
for name in os.listdir(archives):
    data = open(os.path.join(archives, name), "rb").read()
    open(os.path.join(scan, name), "wb").write(data)
    directory = data.find(b"PK\x01\x02")
    if directory > 0:
        open(os.path.join(scan, "cut-" + name), "wb").write(data[:directory])
PY
