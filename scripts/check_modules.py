#!/usr/bin/env python3
"""Fails when a build of the program would lack a module it loads by name.

The program loads some of its parts by file name at run time (the player
core, the codec module, the web browser control, ...). Nothing links them,
so a build that leaves one out starts fine and fails only later. The list of
those modules lives once in the tree, in cmake/LoadedModules.cmake
(QIRVO_LOADED_MODULES, with QIRVO_ABSENT_MODULES for modules the sources
look for and do without). This check holds that list against:

  the sources: every module name the program's sources spell out as a file
  ("decoder.dll", "kestrel_matroska.so", "codec.ax") is listed, and every
  listed name is spelled out somewhere;

  the build graph: configured as the run command configures (tests off,
  Ninja, configure only), every listed module's file "<name>.so" is among
  what the target Qirvo is built from.

  check_modules.py --build DIR [-- CMAKE_ARGS...]
                              configures the tree in DIR (the run command's
                              options unless CMAKE_ARGS are given) and checks
                              the sources and the graph
  check_modules.py --sources  checks the sources only
  check_modules.py --self-test
                              proves both checks fail on planted faults: an
                              unlisted load in a small tree, and a program
                              that does not depend on a listed module in a
                              small project of its own
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

LIST_FILE = os.path.join("cmake", "LoadedModules.cmake")
PROGRAM_TARGET = "Qirvo"
# The run command's configuration (scripts/run.sh).
RUN_COMMAND_ARGS = ["-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                    "-DQIRVO_BUILD_TESTS=OFF"]

SOURCE_SUFFIXES = (".cc", ".cpp", ".c", ".h")
# Only the program's own sources: tests, tools, benchmarks and fuzz targets
# load what they like.
SKIPPED_DIRS = {".git", "build", "third_party", "tests", "tools", "bench",
                "fuzz", "test_helpers", "test_modules"}
TEST_FILE = re.compile(r"(_unittest|_test_util|_testhelper)\.(cc|h)$")
# A string literal that is a module's file name, perhaps after a slash.
MODULE_LITERAL = re.compile(r'L?"/?([A-Za-z0-9_]+)\.(?:dll|so|ax)"',
                            re.IGNORECASE)
LINE_COMMENT = re.compile(r"//.*$", re.M)
BLOCK_COMMENT = re.compile(r"/\*.*?\*/", re.S)


def read_list(root, variable):
    """The names set() gives |variable| in the list file."""
    with open(os.path.join(root, LIST_FILE), encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"#.*$", "", text, flags=re.M)
    match = re.search(r"set\(\s*%s\b\s*([^)]*)\)" % re.escape(variable),
                      text)
    if not match:
        raise SystemExit("check_modules: %s sets no %s" % (LIST_FILE, variable))
    return match.group(1).split()


def loaded_names(root):
    """{module name: [file, ...]} for each module the sources name."""
    found = {}
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d not in SKIPPED_DIRS)
        for name in sorted(filenames):
            if not name.endswith(SOURCE_SUFFIXES) or TEST_FILE.search(name):
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                code = f.read()
            code = LINE_COMMENT.sub("", BLOCK_COMMENT.sub("", code))
            for match in MODULE_LITERAL.finditer(code):
                found.setdefault(match.group(1).lower(), []).append(
                    os.path.relpath(path, root))
    return found


def check_sources(root):
    """Faults between the list and the names the sources load."""
    built = read_list(root, "QIRVO_LOADED_MODULES")
    absent = read_list(root, "QIRVO_ABSENT_MODULES")
    listed = {n.lower() for n in built + absent}
    found = loaded_names(root)
    faults = []
    for name in sorted(set(found) - listed):
        faults.append("%s is loaded by name (%s) but not listed in %s" %
                      (name, ", ".join(sorted(set(found[name]))), LIST_FILE))
    for name in sorted(listed - set(found)):
        faults.append("%s is listed in %s but no source loads it by name" %
                      (name, LIST_FILE))
    return faults


def program_inputs(build):
    """The basenames of every file the program target is built from."""
    result = subprocess.run(["ninja", "-C", build, "-t", "inputs",
                             PROGRAM_TARGET], check=True, text=True,
                            stdout=subprocess.PIPE)
    return {os.path.basename(line.strip())
            for line in result.stdout.splitlines() if line.strip()}


def check_graph(build, modules):
    """Faults for each module the program target is not built after."""
    inputs = program_inputs(build)
    return ["the target %s does not depend on the module %s (%s.so)" %
            (PROGRAM_TARGET, name, name)
            for name in modules if name + ".so" not in inputs]


def configure(source, build, cmake_args):
    subprocess.run(["cmake", "-S", source, "-B", build, "-G", "Ninja"] +
                   cmake_args, check=True, stdout=subprocess.DEVNULL)


def report(faults):
    for fault in faults:
        print("check_modules: " + fault, file=sys.stderr)
    return 1 if faults else 0


SELF_TEST_PROJECT = """cmake_minimum_required(VERSION 3.25)
project(ModulesSelfTest LANGUAGES C)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
file(WRITE "${CMAKE_BINARY_DIR}/empty.c" "int main(void) { return 0; }")
add_executable(%s "${CMAKE_BINARY_DIR}/empty.c")
foreach(m decoder webbrowser)
  add_library(${m} MODULE "${CMAKE_BINARY_DIR}/empty.c")
  set_target_properties(${m} PROPERTIES PREFIX "" SUFFIX ".so")
endforeach()
add_dependencies(%s ${DEPENDED})
""" % (PROGRAM_TARGET, PROGRAM_TARGET)


def self_test_sources(work):
    """A planted unlisted load and a listed name no source loads fail; a
    commented-out load and a test's own load are not counted."""
    root = os.path.join(work, "tree")
    os.makedirs(os.path.join(root, "cmake"))
    os.makedirs(os.path.join(root, "core"))
    with open(os.path.join(root, LIST_FILE), "w") as f:
        f.write("set(QIRVO_LOADED_MODULES decoder stale)\n"
                "set(QIRVO_ABSENT_MODULES)\n")
    files = {
        "core/a.cc": 'LoadLibraryW(L"decoder.dll");\n'
                     'dlopen("planted.so", 0);\n'
                     '// LoadLibraryW(L"commented.dll");\n',
        "core/a_unittest.cc": 'LoadLibraryW(L"test_only.dll");\n',
    }
    for name, text in files.items():
        with open(os.path.join(root, name), "w") as f:
            f.write(text)
    faults = check_sources(root)
    flagged = sorted(f.split()[0] for f in faults)
    if flagged != ["planted", "stale"]:
        print("check_modules self-test: the sources check flagged %s, "
              "expected planted and stale" % flagged, file=sys.stderr)
        return False
    return True


def self_test():
    """A program missing one module's dependency fails; with both, passes."""
    work = tempfile.mkdtemp(prefix="check_modules.")
    try:
        if not self_test_sources(work):
            return 1
        source = os.path.join(work, "src")
        os.mkdir(source)
        with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
            f.write(SELF_TEST_PROJECT)
        cases = [("decoder;webbrowser", []), ("decoder", ["webbrowser"])]
        failed = False
        for depended, missing in cases:
            build = os.path.join(work, "build")
            configure(source, build, ["-DDEPENDED=" + depended])
            faults = check_graph(build, ["decoder", "webbrowser"])
            flagged = [m for m in ["decoder", "webbrowser"]
                       if any("module %s " % m in f for f in faults)]
            if flagged != missing:
                print("check_modules self-test: with %s depended on, flagged "
                      "%s, expected %s" % (depended, flagged, missing),
                      file=sys.stderr)
                failed = True
        return 1 if failed else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.dirname(
        os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--build")
    parser.add_argument("--sources", action="store_true")
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("cmake_args", nargs="*")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    faults = check_sources(args.root)
    if args.sources or faults:
        return report(faults)
    if not args.build:
        parser.error("--build DIR, --sources or --self-test")
    configure(args.root, args.build, args.cmake_args or RUN_COMMAND_ARGS)
    return report(check_graph(args.build,
                              read_list(args.root, "QIRVO_LOADED_MODULES")))


if __name__ == "__main__":
    sys.exit(main())
