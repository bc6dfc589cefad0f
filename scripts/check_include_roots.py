#!/usr/bin/env python3
"""Proves the build itself refuses a wrong-way include, not only
check_includes.py: each library compiles against include roots that hold
only the folders it links.

For each case a one-line source including a header of a higher library is
preprocessed with the command line of a source of the lower
library, taken from the build's compile_commands.json, and must fail; the
same line compiled as a source of the higher library must pass, so the
failure comes from the roots and not from the header.

  check_include_roots.py BUILD_DIR
"""

import concurrent.futures
import glob
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

# (the lower library, a header of a higher library or "folder/*" for the
# first header found there, the library that header belongs to). A case
# whose libraries have no source yet is skipped and named.
CASES = [
    ("HttpClient", "network/network_client.h", "network"),
    ("network", "core/Config/config_ex.h", "core"),
    ("network", "app/app_info.h", "app"),
    ("HttpClient", "core/Config/config_ex.h", "core"),
    ("core", "app/app_info.h", "app"),
    ("ui_core", "core/Config/config_ex.h", "core"),
    ("ui_core", "ui_framework/widgets/*", "ui_widgets"),
    ("ui_core", "AppUI/*", "AppUI"),
    ("ui_widgets", "AppControl/*", "AppControl"),
    ("AppControl", "tray_icon/*", "tray_icon"),
    ("AppUI", "app/app_info.h", "app"),
]


def command_of(database, target):
    """A compile command of one of the target's sources, as an argument
    list, or None when the target compiles no source."""
    marker = "/CMakeFiles/%s.dir/" % target
    for entry in database:
        args = entry.get("arguments") or shlex.split(entry["command"])
        output = args[args.index("-o") + 1] if "-o" in args else ""
        if marker in "/" + output:
            return entry["directory"], args, entry["file"]
    return None


def header_of(root, pattern):
    if not pattern.endswith("/*"):
        return pattern if os.path.isfile(os.path.join(root, pattern)) else None
    found = sorted(glob.glob(os.path.join(root, pattern[:-2], "**", "*.h"),
                             recursive=True))
    return os.path.relpath(found[0], root) if found else None


def compiles(command, include):
    directory, args, source = command
    with tempfile.NamedTemporaryFile("w", suffix=".cc") as probe:
        probe.write('#include "%s"\n' % include)
        probe.flush()
        line = []
        skip = False
        for arg in args:
            if skip:
                skip = False
                continue
            if arg in ("-o", "-MF", "-MT", "-MQ"):
                skip = True
                continue
            if arg in ("-c", "-MD", "-MMD") or arg == source:
                continue
            line.append(arg)
        # Include roots are the preprocessor's business: preprocessing
        # finds a wrong-way include as surely as parsing, at a tenth of the
        # cost, so the check keeps within its time on a loaded machine.
        line += ["-E", "-o", os.devnull, probe.name]
        result = subprocess.run(line, cwd=directory, capture_output=True,
                                text=True)
        return result.returncode == 0, result.stderr


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    with open(os.path.join(build, "compile_commands.json")) as f:
        database = json.load(f)
    runnable = []
    for lower, pattern, higher in CASES:
        header = header_of(root, pattern)
        below = command_of(database, lower)
        above = command_of(database, higher)
        if header is None or below is None or above is None:
            print("skipped %s -> %s: nothing to compile there yet" %
                  (lower, pattern))
            continue
        runnable.append((lower, header, higher, below, above))
    # The compiles are independent and each parses a large header: side by
    # side they finish in the time of the longest on a loaded machine too.
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 1) as pool:
        results = [(case, pool.submit(compiles, case[4], case[1]),
                    pool.submit(compiles, case[3], case[1]))
                   for case in runnable]
    failures = 0
    for (lower, header, higher, _, _), above_job, below_job in results:
        ok_above, errors_above = above_job.result()
        ok_below, errors_below = below_job.result()
        if not ok_above:
            print("%s does not compile in %s itself:\n%s" %
                  (header, higher, errors_above), file=sys.stderr)
            failures += 1
        elif ok_below:
            print("%s reached %s: its include roots let it through" %
                  (lower, header), file=sys.stderr)
            failures += 1
        elif not re.search(r"fatal error: .*(No such file|file not found)",
                           errors_below):
            print("%s -> %s failed for another reason:\n%s" %
                  (lower, header, errors_below), file=sys.stderr)
            failures += 1
        else:
            print("refused %s -> %s" % (lower, header))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
