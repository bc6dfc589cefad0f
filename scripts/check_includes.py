#!/usr/bin/env python3
"""Fails on an #include that runs against the layer order of the tree.

  platform < base < sql < common < core, app < the program
  ui_framework (the skinned UI framework) stands on platform, base, sql and
  common only, below the program's UI folders.
  core/ sees the player core's public folder kestrel/include as well.
  network/ and HttpClient/ stand beside core/ and app/; core/ never
  includes app/.
  kestrel (the player core) sees platform, base and its own folders only:
    kestrel/include (public) < kestrel/foundation < kestrel/media
    < kestrel/engine
  the program, tools/ and tests/ see the core through kestrel/include only.
  Outside platform/, "platform/..." names the layer's interface
  (platform/include/platform) only; what lies beside the layer's sources is
  its own.

An include is classed by the folder its path names ("base/..." or, for a
path relative to the including file, the folder it resolves to); includes
of anything else (system and outside libraries, a file beside the includer)
are not checked. Unit tests and their helpers may also include the shared
fixtures in tests/. Benchmarks and fuzz targets measure and feed the inside
of the libraries and may reach any of it.

  check_includes.py [--root DIR]   checks the tree below DIR (default: the
                                   tree this script lies in)
  check_includes.py --self-test    proves the check passes sound includes
                                   and fails on planted wrong-way ones
"""

import argparse
import os
import re
import shutil
import sys
import tempfile

SOURCE_SUFFIXES = (".cc", ".cpp", ".c", ".h")
SKIPPED_DIRS = {".git", "build", "third_party"}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
TEST_FILE = re.compile(r"(_unittest|_test_util|_testhelper)\.(cc|h)$")

# The areas whose folder names start an include path, by top folder.
LIBRARY_TOPS = ("platform", "base", "sql", "common", "ui_framework", "core",
                "app", "network", "HttpClient", "kestrel")
TOOL_TOPS = ("tools", "tests", "bench", "fuzz")
KESTREL_PARTS = ("include", "foundation", "media", "engine")
# The layer's inside, as seen from an include outside the layer.
PLATFORM_INSIDE = "platform(inside)"

# What code in each area may include.
_BASE = {"platform", "base"}
_COMMON = _BASE | {"sql", "common"}
_SERVICES = _COMMON | {"core", "network", "HttpClient"}
_KESTREL = _BASE | {"kestrel/include"}
ALLOWED = {
    "platform": {"platform", PLATFORM_INSIDE},
    "base": _BASE,
    "sql": _BASE | {"sql"},
    "common": _COMMON,
    "ui_framework": _COMMON | {"ui_framework"},
    # The play manager is the program's side of the player core's boundary.
    "core": _SERVICES | {"kestrel/include"},
    "network": _SERVICES | {"app"},
    "HttpClient": _SERVICES | {"app"},
    "app": _SERVICES | {"app"},
    "kestrel/include": {"platform", "kestrel/include"},
    "kestrel/foundation": _KESTREL | {"kestrel/foundation"},
    "kestrel/media": _KESTREL | {"kestrel/foundation", "kestrel/media"},
    "kestrel/engine": _KESTREL | {"kestrel/foundation", "kestrel/media",
                                  "kestrel/engine"},
}
# The program's own folders, tools/ and tests/: everything but the inside of
# the core and of the layer.
PROGRAM = _SERVICES | {"app", "ui_framework", "kestrel/include", "program",
                       "tools", "tests"}
EVERYTHING = PROGRAM | {"kestrel/foundation", "kestrel/media",
                        "kestrel/engine", "bench", "fuzz", PLATFORM_INSIDE}


def area_of(path):
    """The area of a file or include path relative to the root."""
    parts = path.split("/")
    top = parts[0]
    if top == "kestrel":
        if len(parts) >= 3 and parts[1] in KESTREL_PARTS:
            return "kestrel/" + parts[1]
        # "kestrel/x.h" names the public folder kestrel/include/kestrel.
        return "kestrel/include"
    if top in LIBRARY_TOPS or top in TOOL_TOPS:
        return top
    return "program"


def is_public_platform_header(include, root):
    return os.path.isfile(os.path.join(root, "platform", "include", include))


def included_area(include, including_file, root):
    """The area an include names, or None when it names no folder of the
    tree (system and outside headers, a file beside the includer)."""
    if include.startswith("../") or include.startswith("./"):
        here = os.path.dirname(including_file)
        resolved = os.path.normpath(os.path.join(here, include))
        resolved = resolved.replace(os.sep, "/")
        if resolved.startswith("platform/") and not resolved.startswith(
                "platform/include/"):
            return PLATFORM_INSIDE
        return area_of(resolved)
    if "/" not in include:
        return None
    top = include.split("/")[0]
    if top == "platform":
        if is_public_platform_header(include, root):
            return "platform"
        return PLATFORM_INSIDE
    if top in LIBRARY_TOPS or top in TOOL_TOPS:
        return area_of(include)
    if os.path.isdir(os.path.join(root, top)):
        return "program"
    return None


def allowed_for(area, file_name):
    if area in ("bench", "fuzz"):
        allowed = set(EVERYTHING)
    else:
        allowed = set(ALLOWED.get(area, PROGRAM))
    allowed.add(area)
    if TEST_FILE.search(file_name):
        allowed.add("tests")
    return allowed


def source_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs
                         if d not in SKIPPED_DIRS and not d.startswith("."))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                full = os.path.join(folder, name)
                yield full, os.path.relpath(full, root).replace(os.sep, "/")


def check_tree(root):
    faults = []
    for full, rel in source_files(root):
        area = area_of(rel)
        allowed = allowed_for(area, os.path.basename(rel))
        with open(full, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            target = included_area(match.group(1), rel, root)
            if target is not None and target not in allowed:
                line = text.count("\n", 0, match.start()) + 1
                faults.append('%s:%d: %s may not include "%s" (%s)' %
                              (rel, line, area, match.group(1), target))
    return faults


# (file, its text, whether the check must pass it), written into an empty
# tree; the public platform header every case may name is planted as well.
FIXTURE = [
    ("platform/include/platform/kernel.h", "", True),
    ("platform/kernel/event.cc", '#include "platform/kernel/handles.h"\n',
     True),
    ("base/ok.cc", '#include "platform/kernel.h"\n', True),
    ("common/ok.cc", '#include "sql/statement.h"\n', True),
    ("core/ok.cc", '#include "common/ini_file.h"\n', True),
    ("core/songurl/ok.cc", '#include "network/request.h"\n', True),
    ("app/ok.cc", '#include "core/Config/config_ex.h"\n', True),
    ("kestrel/engine/ok.cc", '#include "kestrel/media/packet.h"\n', True),
    ("kestrel/media/ok.cc", '#include "kestrel/source_stream.h"\n', True),
    ("tools/ok.cc", '#include "kestrel/file_stream.h"\n', True),
    ("AppUI/ok.cc", '#include "app/log.h"\n', True),
    ("AppUI/ok_ui.cc", '#include "ui_framework/core/form.h"\n', True),
    ("ui_framework/core/ok.cc", '#include "common/xml_node.h"\n', True),
    ("kestrel/engine/x_unittest.cc", '#include "tests/m/m.h"\n', True),
    ("fuzz/ok.cc", '#include "platform/audio/wave_decoder.h"\n', True),
    ("platform/bad.cc", '#include "base/logging.h"\n', False),
    ("platform/kernel/bad.cc", '#include "../../base/logging.h"\n', False),
    ("base/bad.cc", '#include "sql/statement.h"\n', False),
    ("sql/bad.cc", '#include "common/ini_file.h"\n', False),
    ("common/bad.cc", '#include "core/database/dao.h"\n', False),
    ("core/bad.cc", '#include "app/register_util.h"\n', False),
    ("app/bad.cc", '#include "AppUI/main_frame.h"\n', False),
    ("common/bad_ui.cc", '#include "ui_framework/core/control.h"\n', False),
    ("ui_framework/core/bad.cc", '#include "core/Config/config_ex.h"\n',
     False),
    ("ui_framework/core/bad_ui.cc", '#include "AppUI/main_frame.h"\n',
     False),
    ("kestrel/media/bad.cc", '#include "kestrel/engine/asp/asp.h"\n', False),
    ("kestrel/foundation/bad.h", '#include "kestrel/media/packet.h"\n',
     False),
    ("kestrel/engine/bad.cc", '#include "common/ini_file.h"\n', False),
    ("kestrel/include/kestrel/bad.h", '#include "base/logging.h"\n', False),
    ("tools/bad.cc", '#include "kestrel/media/file_stream.h"\n', False),
    ("AppUI/bad.cc", '#include "kestrel/engine/player/core_player.h"\n',
     False),
    ("kestrel/engine/bad_fixture.cc", '#include "tests/m/m.h"\n', False),
    ("base/bad_inside.cc", '#include "platform/audio/wave_decoder.h"\n',
     False),
]


def write_file(root, rel, text):
    full = os.path.join(root, rel)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)


def check_fixture():
    """Each rule on a small tree: only the planted wrong-way includes fail."""
    failures = []
    with tempfile.TemporaryDirectory() as root:
        for path, text, _ in FIXTURE:
            write_file(root, path, text)
        flagged = {fault.split(":")[0] for fault in check_tree(root)}
    for path, _, sound in FIXTURE:
        if sound and path in flagged:
            failures.append("flagged a sound include: " + path)
        if not sound and path not in flagged:
            failures.append("missed a wrong-way include: " + path)
    return failures


def check_planted_in_copy(source_root):
    """A copy of the real tree fails once a wrong-way include is planted in
    one of its files, so the check reads the tree it is given."""
    with tempfile.TemporaryDirectory() as root:
        for full, rel in source_files(source_root):
            target = os.path.join(root, rel)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(full, target)
        planted = None
        for _, rel in source_files(root):
            if rel.startswith("base/") and rel.endswith(".cc"):
                planted = rel
                break
        if planted is None:
            return ["no base/ source to plant an include in"]
        before = check_tree(root)
        with open(os.path.join(root, planted), "a") as f:
            f.write('#include "core/Config/config_ex.h"\n')
        after = check_tree(root)
    new = [fault for fault in after if fault not in before]
    if len(new) != 1 or not new[0].startswith(planted + ":"):
        return ["planting core/ in %s gave %r" % (planted, new)]
    return []


def self_test(source_root):
    failures = check_fixture() + check_planted_in_copy(source_root)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if args.self_test:
        return self_test(root)
    faults = check_tree(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print("%d include(s) against the layer order" % len(faults),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
