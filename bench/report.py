#!/usr/bin/env python3
"""Turns the hyperfine JSON and the memory table of bench/run.sh into markdown.

Usage: report.py WORK ARCHIVES SCALE
"""
import json
import os
import sys

TOOLS = ["velmar-zip", "unzip", "bsdtar", "7z"]
CORPORA = {
    "mixed": "about 300 MB in 20 deflated members (text, binary, random)",
    "many": "100,000 small files in 320 folders",
    "stored": "one 500 MB stored member",
    "empty": "200,000 empty entries",
}
OPERATIONS = ["extract", "test", "list"]
MEMORY_LIMIT_KIB = 64_000_000 / 1024  # 64 MB
BYTES_PER_ENTRY_LIMIT = 250


def medians(work, corpus, op):
    with open(os.path.join(work, f"{corpus}-{op}.json")) as f:
        results = json.load(f)["results"]
    return {r["command"]: r["median"] for r in results}


def memory(work):
    table = {}
    with open(os.path.join(work, "memory.tsv")) as f:
        for line in f:
            corpus, op, tool, kib = line.rstrip("\n").split("\t")
            table[(corpus, op, tool)] = int(kib)
    return table


def main():
    work, archives, scale = sys.argv[1], sys.argv[2], int(sys.argv[3])
    times = {(c, op): medians(work, c, op) for c in CORPORA for op in OPERATIONS}
    rss = memory(work)
    out = []
    if scale != 1:
        out.append(f"**Small run: every corpus at 1/{scale} of its size. Not the figures to record.**\n")
    out.append("Median wall time in seconds; ratio = velmar-zip / peer (below 1: velmar-zip is faster).\n")
    out.append("| corpus | operation | velmar-zip | unzip | bsdtar | 7z | ÷ unzip | ÷ bsdtar | ÷ 7z |")
    out.append("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    for corpus in CORPORA:
        size = os.path.getsize(os.path.join(archives, f"{corpus}.zip")) / 1e6
        for op in OPERATIONS:
            m = times[(corpus, op)]
            v = m["velmar-zip"]
            cells = [f"{m[t]:.3f}" for t in TOOLS]
            ratios = [f"{v / m[t]:.2f}" for t in TOOLS[1:]]
            out.append(f"| {corpus} ({size:.0f} MB) | {op} | " + " | ".join(cells + ratios) + " |")

    out.append("\nPeak resident memory in MB (one run each):\n")
    out.append("| corpus | operation | " + " | ".join(TOOLS) + " |")
    out.append("|---|---|" + "---:|" * len(TOOLS))
    for corpus in CORPORA:
        for op in OPERATIONS:
            cells = [f"{rss[(corpus, op, t)] * 1024 / 1e6:.1f}" for t in TOOLS]
            out.append(f"| {corpus} | {op} | " + " | ".join(cells) + " |")

    entries = 200_000 // scale
    per_entry = (rss[("empty", "list", "velmar-zip")] - rss[("one", "list", "velmar-zip")]) * 1024 / entries
    velmar_peak = max(kib for (c, op, t), kib in rss.items() if t == "velmar-zip")
    mixed = times[("mixed", "extract")]
    stored = times[("stored", "extract")]
    many = times[("many", "extract")]
    listing = times[("empty", "list")]
    fastest_stored = min(stored[t] for t in TOOLS[1:])
    targets = [
        ("300 MB corpus extraction ≤ 0.7 × bsdtar", mixed["velmar-zip"] / mixed["bsdtar"], 0.7),
        ("stored 500 MB extraction ≤ 1.0 × fastest peer", stored["velmar-zip"] / fastest_stored, 1.0),
        ("100,000 files extraction ≤ 0.8 × unzip", many["velmar-zip"] / many["unzip"], 0.8),
        ("listing 200,000 entries ≤ 0.5 × unzip -l", listing["velmar-zip"] / listing["unzip"], 0.5),
    ]
    out.append("\nTargets:\n")
    out.append("| target | measured | met |")
    out.append("|---|---:|---|")
    for name, ratio, limit in targets:
        out.append(f"| {name} | {ratio:.2f} × | {'yes' if ratio <= limit else 'no'} |")
    out.append(f"| peak memory of velmar-zip < 64 MB | {velmar_peak * 1024 / 1e6:.1f} MB | "
               f"{'yes' if velmar_peak < MEMORY_LIMIT_KIB else 'no'} |")
    out.append(f"| memory per entry ≤ {BYTES_PER_ENTRY_LIMIT} bytes (list of {entries:,} entries) | "
               f"{per_entry:.0f} bytes | {'yes' if per_entry <= BYTES_PER_ENTRY_LIMIT else 'no'} |")
    print("\n".join(out))


if __name__ == "__main__":
    main()
