#!/usr/bin/env python3
"""Builds the benchmark's deterministic source trees, one per corpus, below a folder.

The same seed gives the same bytes, names and times on every machine, so archives
zipped from these trees by Info-ZIP zip are the same everywhere.
Usage: make_corpora.py FOLDER [--scale N] [CORPUS...]  (trees go to FOLDER/CORPUS;
N divides every size and count). The deep corpus, made only when named, is no
tree but an archive, FOLDER/deep.zip, written by Python's zipfile: its four million
folders would take many minutes to make on disk and as long to zip.
"""
import argparse
import os
import random
import zipfile

FIXED_TIME = 1478257200  # 2016-11-04 12:00 UTC: every file gets this mtime
MIB = 1 << 20


def text_pool(rng, size):
    """German-looking prose: compresses about 3:1 with deflate, like documents and sources."""
    words = [
        "Velmar", "Install", "Programm", "Ordner", "Archiv", "entpacken", "laden", "Lehrer",
        "Schüler", "Klasse", "Datei", "Version", "und", "der", "die", "das", "mit", "für",
        "eine", "nicht", "wird", "beim", "Start", "Fenster", "Handbuch", "Einstellungen",
    ]
    out = []
    length = 0
    while length < size:
        line = " ".join(rng.choice(words) for _ in range(rng.randint(4, 14)))
        line += f" {rng.randint(0, 99999)}.\n"
        out.append(line)
        length += len(line.encode())
    return "".join(out).encode()[:size]


def compressible(rng, pool, size):
    """Pieces of the pool from random places, so no 32 KiB window sees a long repeat."""
    pieces = []
    length = 0
    while length < size:
        start = rng.randrange(0, len(pool) - 4096)
        piece = pool[start:start + rng.randint(512, 4096)]
        pieces.append(piece)
        length += len(piece)
    return b"".join(pieces)[:size]


def structured(rng, size):
    """Binary records over a small alphabet: compresses about 2:1."""
    alphabet = bytes(range(0, 256, 16)) * 16
    return rng.randbytes(size).translate(alphabet)


def write(path, data=b""):
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, (FIXED_TIME, FIXED_TIME))


def fix_folder_times(root):
    for folder, _, _ in os.walk(root):
        os.utime(folder, (FIXED_TIME, FIXED_TIME))


def make_mixed(root, rng, pool, scale):
    """About 300 MB in 20 members: text, structured binary and random, 15 MB each."""
    os.makedirs(root)
    kinds = ["text", "structured", "random", "text", "text"] * 4
    for index, kind in enumerate(kinds):
        size = 15 * MIB // scale + rng.randint(0, MIB // scale)
        if kind == "text":
            data = compressible(rng, pool, size)
        elif kind == "structured":
            data = structured(rng, size)
        else:
            data = rng.randbytes(size)
        write(os.path.join(root, f"{index:02d}-{kind}.bin"), data)
    fix_folder_times(root)


def make_many(root, rng, pool, scale):
    """100,000 small files (200 B to 6 KB of text) in 320 folders."""
    files = 100_000 // scale
    folders = max(1, 320 // scale)
    for f in range(folders):
        os.makedirs(os.path.join(root, f"group{f // 20:02d}", f"folder{f:03d}"))
    for i in range(files):
        f = i % folders
        start = rng.randrange(0, len(pool) - 6000)
        data = pool[start:start + rng.randint(200, 6000)]
        write(os.path.join(root, f"group{f // 20:02d}", f"folder{f:03d}", f"file{i:06d}.txt"), data)
    fix_folder_times(root)


def make_stored(root, rng, scale):
    """One 500 MB file, to be stored without compression."""
    os.makedirs(root)
    path = os.path.join(root, "disk-image.bin")
    with open(path, "wb") as f:
        for _ in range(500 // scale):
            f.write(rng.randbytes(MIB))
    os.utime(path, (FIXED_TIME, FIXED_TIME))
    fix_folder_times(root)


def make_empty(root, scale):
    """200,000 empty files in 400 folders."""
    files = 200_000 // scale
    folders = max(1, 400 // scale)
    for f in range(folders):
        os.makedirs(os.path.join(root, f"d{f:03d}"))
    for i in range(files):
        write(os.path.join(root, f"d{i % folders:03d}", f"empty{i:06d}"))
    fix_folder_times(root)


def make_deep(path, scale):
    """4,000 members, each at the end of its own branch of 1,000 levels (999 folders and the file).

    Only the number of members is scaled: the depth is what the corpus is about."""
    members = 4_000 // scale
    branch = "d/" * 998
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as archive:
        for i in range(members):
            info = zipfile.ZipInfo(f"branch{i:04d}/{branch}leaf.txt", date_time=(2016, 11, 4, 12, 0, 0))
            archive.writestr(info, f"leaf {i}\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("corpora", nargs="*", default=["mixed", "many", "stored", "empty"])
    args = parser.parse_intermixed_args()
    rng = random.Random(20161104)
    pool = text_pool(rng, 4 * MIB)
    for name in args.corpora:
        root = os.path.join(args.folder, name)
        # Each corpus has its own generator, so building one alone gives the same bytes.
        rng = random.Random(f"velmar-{name}")
        if name == "mixed":
            make_mixed(root, rng, pool, args.scale)
        elif name == "many":
            make_many(root, rng, pool, args.scale)
        elif name == "stored":
            make_stored(root, rng, args.scale)
        elif name == "empty":
            make_empty(root, args.scale)
        elif name == "deep":
            os.makedirs(args.folder, exist_ok=True)
            make_deep(root + ".zip", args.scale)
        else:
            parser.error(f"unknown corpus {name}")


if __name__ == "__main__":
    main()
