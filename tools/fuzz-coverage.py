#!/usr/bin/env python3
"""Line coverage of the reading code of a fuzz target, from a coverage build's profile.

The sources a target names hold writers too (a format's reader and writer live together). The
writers run only on what was read, so their lines say nothing of how deep the fuzzer got: every
function whose name says it writes, saves, encodes or exports is left out, as are the functions
named by the target's own `writers` pattern. The sources also hold helpers the target never calls
(setters for the windows, path lookups): a function never entered is listed by name, not counted.
The lines of the reading functions entered are counted as llvm-cov counts them.

Usage: fuzz-coverage.py BINARY PROFDATA UNCOVERED_OUT SOURCE... [--writers REGEX]
Prints "covered total percent never-entered"; writes the lines never run as
"file:line: function: text", then the functions never entered as "file: function: never entered".
"""
import json
import os
import re
import subprocess
import sys

WRITERS = r"(^|::)[A-Za-z_0-9]*([Ww]rite|[Ss]ave|[Ee]ncode|[Ee]xport|ToBytes)[A-Za-z_0-9]*$"


def main() -> int:
    args = sys.argv[1:]
    extra = None
    if "--writers" in args:
        i = args.index("--writers")
        extra = args[i + 1]
        del args[i : i + 2]
    binary, profdata, out_path, *sources = args
    root = os.getcwd()
    wanted = {os.path.normpath(os.path.join(root, s)) for s in sources}
    writers = re.compile(WRITERS + (f"|{extra}" if extra else ""))

    exported = json.loads(
        subprocess.run(
            ["llvm-cov", "export", "-format=text", "-skip-expansions", binary, f"-instr-profile={profdata}"],
            check=True, capture_output=True, text=True).stdout)["data"][0]

    # Function line ranges in the wanted files, with the names demangled.
    functions = [f for f in exported["functions"]
                 if f["filenames"] and os.path.normpath(f["filenames"][0]) in wanted]
    # Functions local to a file are named "file.cpp:mangled".
    mangled = [f["name"].rsplit(":", 1)[-1] for f in functions]
    names = subprocess.run(["llvm-cxxfilt"], input="\n".join(mangled),
                           check=True, capture_output=True, text=True).stdout.splitlines()
    spans = {}  # file -> list of (first line, last line, name, is reader)
    for f, name in zip(functions, names):
        file = os.path.normpath(f["filenames"][0])
        regions = [r for r in f["regions"] if r[5] == 0 and r[6] == 0]  # code regions of this file
        if not regions:
            continue
        bare = name.replace("(anonymous namespace)", "{anonymous}")
        bare = re.sub(r"\[abi:[^\]]*\]", "", re.sub(r"\(.*$", "", bare))
        bare = re.sub(r"<.*>$", "", bare).strip()
        spans.setdefault(file, []).append((min(r[0] for r in regions), max(r[2] for r in regions), bare,
                                           not writers.search(bare), f["count"] > 0))

    # Line counts as llvm-cov shows them: "  line|  count|text", a blank count where no code is.
    shown = subprocess.run(
        ["llvm-cov", "show", binary, f"-instr-profile={profdata}", "-show-line-counts", "-use-color=false"],
        check=True, capture_output=True, text=True).stdout
    covered = total = 0
    missed = []
    file = None
    line_re = re.compile(r"^\s*(\d+)\|\s*([0-9.]+[kMGE]?)?\|(.*)$")
    for row in shown.splitlines():
        if row.startswith("/") and row.endswith(":"):
            file = os.path.normpath(row[:-1])
            continue
        if file not in spans:
            continue
        m = line_re.match(row)
        if not m or m.group(2) is None:
            continue
        n = int(m.group(1))
        owner = next((s for s in spans[file] if s[0] <= n <= s[1]), None)
        if owner is None or not owner[3] or not owner[4]:
            continue
        total += 1
        if m.group(2) == "0":
            missed.append(f"{os.path.relpath(file, root)}:{n}: {owner[2]}: {m.group(3).strip()}")
        else:
            covered += 1
    never = sorted({f"{os.path.relpath(file, root)}: {s[2]}: never entered"
                    for file, spans_of in spans.items() for s in spans_of if s[3] and not s[4]})
    with open(out_path, "w", encoding="utf-8") as out:
        out.write("".join(line + "\n" for line in missed + never))
    print(covered, total, f"{100.0 * covered / total:.1f}%" if total else "-", len(never))
    return 0


if __name__ == "__main__":
    sys.exit(main())
