#!/usr/bin/env python3
"""Turns the hyperfine JSON and the memory table of bench/run.sh into markdown.

Usage: report.py WORK ARCHIVES ADDED SCALE  (ADDED: the archives of the adding runs)
"""
import json
import os
import sys
import zipfile

TOOLS = ["velmar-zip", "unzip", "bsdtar", "7z"]
CORPORA = {
    "mixed": "about 300 MB in 20 deflated members (text, binary, random)",
    "many": "100,000 small files in 320 folders",
    "stored": "one 500 MB stored member",
    "empty": "200,000 empty entries",
}
OPERATIONS = ["extract", "test", "list"]
MEMORY_LIMIT_KIB = 64_000_000 / 1024  # 64 MB
BYTES_PER_ENTRY_LIMIT = 120
MANY_ENTRIES_LIMIT_KIB = 40_000_000 / 1024  # extracting empty.zip: 40 MB
DEEP_LIMIT_KIB = 300_000_000 / 1024  # tree and extract of deep.zip: 300 MB
# Memory only: 4,000 members on branches of 1,000 levels. The peers have no tree listing.
DEEP_OPERATIONS = ["extract", "list", "tree"]

ADD_TOOLS = ["velmar-zip", "zip", "bsdtar"]
# Each adding tree and its reduced copy for the flatness check, as written to memory.tsv.
ADD_TREES = {"mixed": "tenth/mixed", "many": "hundredth/many"}
TREE_NAMES = {"tenth/mixed": "mixed ÷ 10", "hundredth/many": "many ÷ 100"}
ADD_TIME_LIMIT = 1.0  # × zip -r
ADD_SIZE_LIMIT = 1.01  # × zip -r's archive
FLAT_LIMIT = 1.1  # peak of the larger tree × the reduced tree's


def medians(work, corpus, op):
    with open(os.path.join(work, f"{corpus}-{op}.json")) as f:
        results = json.load(f)["results"]
    return {r["command"]: r["median"] for r in results}


def ratio_cell(a, b):
    # hyperfine subtracts the shell's start-up, which can leave 0 for a command of a few ms.
    return f"{a / b:.2f}" if b > 0 else "–"


def cpu_seconds(work, corpus, op):
    """Mean user plus system time of each command: less moved by other load than wall time."""
    with open(os.path.join(work, f"{corpus}-{op}.json")) as f:
        results = json.load(f)["results"]
    return {r["command"]: r["user"] + r["system"] for r in results}


def load_note(work):
    """The load average before and after the timings, when run.sh recorded it."""
    path = os.path.join(work, "load.tsv")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        loads = dict(line.rstrip("\n").split("\t") for line in f)
    return [f"Load average (1, 5, 15 minutes; {os.cpu_count()} cores): {loads['before']} before the"
            f" timings, {loads['after']} after them.\n"]


def memory(work):
    table = {}
    with open(os.path.join(work, "memory.tsv")) as f:
        for line in f:
            corpus, op, tool, kib = line.rstrip("\n").split("\t")
            table[(corpus, op, tool)] = int(kib)
    return table


def archive_sizes(path):
    """Bytes of the whole archive, bytes of its compressed member data, files and their bytes."""
    with zipfile.ZipFile(path) as z:
        files = [i for i in z.infolist() if not i.is_dir()]
        return {"archive": os.path.getsize(path), "data": sum(i.compress_size for i in files),
                "files": len(files), "input": sum(i.file_size for i in files)}


def tree_label(tree, size):
    mb = size["input"] / 1e6
    return f"{TREE_NAMES.get(tree, tree)} ({size['files']:,} files, {mb:.{0 if mb >= 10 else 1}f} MB)"


def adding_report(work, added, rss):
    """The adding tables and their targets."""
    times = {tree: medians(work, tree, "add") for tree in ADD_TREES}
    cpu = {tree: cpu_seconds(work, tree, "add") for tree in ADD_TREES}
    sizes = {(tree, t): archive_sizes(os.path.join(added, tree, f"{t}.zip"))
             for tree in list(ADD_TREES) + list(ADD_TREES.values()) for t in ADD_TOOLS}
    out = ["\n## Adding\n",
           "Median wall time in seconds of adding a tree to a new archive; ratio = velmar-zip / peer"
           " (below 1: velmar-zip is faster); CPU ÷ zip compares user plus system time.\n",
           "| tree | velmar-zip | zip -r | bsdtar | ÷ zip | ÷ bsdtar | CPU ÷ zip |",
           "|---|---:|---:|---:|---:|---:|---:|"]
    for tree in ADD_TREES:
        m = times[tree]
        v = m["velmar-zip"]
        cells = [f"{m[t]:.3f}" for t in ADD_TOOLS] + [ratio_cell(v, m[t]) for t in ADD_TOOLS[1:]]
        cells.append(ratio_cell(cpu[tree]["velmar-zip"], cpu[tree]["zip"]))
        out.append(f"| {tree_label(tree, sizes[(tree, 'zip')])} | " + " | ".join(cells) + " |")

    out.append("\nArchive sizes in MB; ratios of velmar-zip's archive to zip's, whole and of the"
               " compressed member data alone (without headers):\n")
    out.append("| tree | velmar-zip | zip -r | bsdtar | ÷ zip | data ÷ zip |")
    out.append("|---|---:|---:|---:|---:|---:|")
    for tree in ADD_TREES:
        v, z = sizes[(tree, "velmar-zip")], sizes[(tree, "zip")]
        cells = [f"{sizes[(tree, t)]['archive'] / 1e6:.2f}" for t in ADD_TOOLS]
        cells += [f"{v['archive'] / z['archive']:.4f}", f"{v['data'] / z['data']:.4f}"]
        out.append(f"| {tree} | " + " | ".join(cells) + " |")

    out.append("\nPeak resident memory of adding in MB (one run each), with the reduced trees"
               " of the flatness check:\n")
    out.append("| tree | " + " | ".join(ADD_TOOLS) + " |")
    out.append("|---|" + "---:|" * len(ADD_TOOLS))
    for tree, reduced in ADD_TREES.items():
        for name in (tree, reduced):
            cells = [f"{rss[(name, 'add', t)] * 1024 / 1e6:.1f}" for t in ADD_TOOLS]
            out.append(f"| {tree_label(name, sizes[(name, 'zip')])} | " + " | ".join(cells) + " |")
    added_files = sizes[("many", "zip")]["files"] - sizes[(ADD_TREES["many"], "zip")]["files"]
    growth = [(rss[("many", "add", t)] - rss[(ADD_TREES["many"], "add", t)]) * 1024 / added_files for t in ADD_TOOLS]
    out.append("| many: growth per added file, bytes | " + " | ".join(f"{g:.0f}" for g in growth) + " |")

    def flat(tree):
        return rss[(tree, "add", "velmar-zip")] / rss[(ADD_TREES[tree], "add", "velmar-zip")]

    def time_ratio(tree):
        return times[tree]["velmar-zip"] / times[tree]["zip"]

    def size_ratio(tree):
        return sizes[(tree, "velmar-zip")]["archive"] / sizes[(tree, "zip")]["archive"]

    targets = [
        ("adding the 300 MB tree ≤ 1.0 × zip -r", time_ratio("mixed"), ADD_TIME_LIMIT),
        ("adding 100,000 files ≤ 1.0 × zip -r", time_ratio("many"), ADD_TIME_LIMIT),
        ("archive of the 300 MB tree ≤ 1.01 × zip's", size_ratio("mixed"), ADD_SIZE_LIMIT),
        ("archive of 100,000 files ≤ 1.01 × zip's", size_ratio("many"), ADD_SIZE_LIMIT),
        ("peak memory adding 300 MB ≤ 1.1 × adding 30 MB (flat)", flat("mixed"), FLAT_LIMIT),
        ("peak memory adding 100,000 files ≤ 1.1 × adding 1,000 (flat)", flat("many"), FLAT_LIMIT),
    ]
    out.append("\nAdding targets:\n")
    out.append("| target | measured | met |")
    out.append("|---|---:|---|")
    for name, ratio, limit in targets:
        out.append(f"| {name} | {ratio:.3f} × | {'yes' if ratio <= limit else 'no'} |")
    return out


def main():
    work, archives, added, scale = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    times = {(c, op): medians(work, c, op) for c in CORPORA for op in OPERATIONS}
    rss = memory(work)
    out = []
    if scale != 1:
        out.append(f"**Small run: every corpus at 1/{scale} of its size. Not the figures to record.**\n")
    out += load_note(work)
    out.append("Median wall time in seconds; ratio = velmar-zip / peer (below 1: velmar-zip is faster).\n")
    out.append("| corpus | operation | velmar-zip | unzip | bsdtar | 7z | ÷ unzip | ÷ bsdtar | ÷ 7z |")
    out.append("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    for corpus in CORPORA:
        size = os.path.getsize(os.path.join(archives, f"{corpus}.zip")) / 1e6
        for op in OPERATIONS:
            m = times[(corpus, op)]
            v = m["velmar-zip"]
            cells = [f"{m[t]:.3f}" for t in TOOLS]
            ratios = [ratio_cell(v, m[t]) for t in TOOLS[1:]]
            out.append(f"| {corpus} ({size:.0f} MB) | {op} | " + " | ".join(cells + ratios) + " |")

    out.append("\nPeak resident memory in MB (one run each):\n")
    out.append("| corpus | operation | " + " | ".join(TOOLS) + " |")
    out.append("|---|---|" + "---:|" * len(TOOLS))
    for corpus in CORPORA:
        for op in OPERATIONS:
            cells = [f"{rss[(corpus, op, t)] * 1024 / 1e6:.1f}" for t in TOOLS]
            out.append(f"| {corpus} | {op} | " + " | ".join(cells) + " |")

    out.append(f"\nPeak resident memory in MB on deep.zip ({4_000 // scale:,} members, each on its own branch"
               " of 1,000 levels; one run each):\n")
    out.append("| operation | " + " | ".join(TOOLS) + " |")
    out.append("|---|" + "---:|" * len(TOOLS))
    for op in DEEP_OPERATIONS:
        cells = [f"{rss[('deep', op, t)] * 1024 / 1e6:.1f}" if ("deep", op, t) in rss else "–" for t in TOOLS]
        out.append(f"| {op} | " + " | ".join(cells) + " |")

    entries = 200_000 // scale
    per_entry = (rss[("empty", "list", "velmar-zip")] - rss[("one", "list", "velmar-zip")]) * 1024 / entries
    # The bound for any member size; the deep corpus has bounds of its own.
    velmar_peak = max(kib for (c, op, t), kib in rss.items() if t == "velmar-zip" and c != "deep")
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
    memory_targets = [
        (f"extracting {entries:,} entries ≤ 40 MB", rss[("empty", "extract", "velmar-zip")], MANY_ENTRIES_LIMIT_KIB),
        ("deep branches, tree ≤ 300 MB", rss[("deep", "tree", "velmar-zip")], DEEP_LIMIT_KIB),
        ("deep branches, extract ≤ 300 MB", rss[("deep", "extract", "velmar-zip")], DEEP_LIMIT_KIB),
    ]
    for name, kib, limit in memory_targets:
        out.append(f"| {name} | {kib * 1024 / 1e6:.1f} MB | {'yes' if kib <= limit else 'no'} |")
    out += adding_report(work, added, rss)
    print("\n".join(out))


if __name__ == "__main__":
    main()
