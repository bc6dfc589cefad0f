#!/usr/bin/env python3
"""Fails on an #include that runs against the layer order of the tree.

Each library sees only what lies beneath it:

  platform < base < sql < common
  common < HttpClient < network < core          (the services)
  common < ui_framework/core < ui_framework/widgets   (the UI framework)
  services, widgets < AppControl < tray_icon < AppUI < app < the program
  platform < skin (the program's icons) < AppControl and above

  core/ sees the player core's public folder kestrel/include as well; core/
  never includes app/, network/ and HttpClient/ include neither core/ nor
  app/. AppUI/ is one library: its folders (panels, list panels, forms) use
  one another.
  ui_framework/core keeps an order of its own, from the bottom up:
    base (the UI thread, its clock, the message window, rectangles)
    < drawing < animation < input < skin < controls
    < windows (the window container and its parts)
  each folder sees the folders beneath it only; a folder of it that stands
  in no place of that order is a fault.
  kestrel (the player core) sees platform, base and its own folders only:
    kestrel/include (public) < kestrel/foundation < kestrel/media
    < kestrel/engine
  tools/ and tests/ see every library, the core through kestrel/include
  only. modules/ holds the outside modules the core loads by file name (the
  codec module): they see the layer's interface and the core's public
  folder only, and nothing but benchmarks and fuzz targets sees inside
  them. Outside platform/, "platform/..." names the layer's interface
  (platform/include/platform) only; what lies beside the layer's sources is
  its own. A top folder that holds sources but stands in no layer of the
  table is a fault too: a new library takes its place in the order first.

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
  check_includes.py --graph [dot]  draws the libraries by layer with the
                                   include edges the tree has, and fails
                                   when one points up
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

# Folders whose areas are their subfolders ("kestrel/media"); "kestrel/x.h"
# names the public folder kestrel/include/kestrel.
SPLIT_TOPS = {
    "kestrel": ("include", "foundation", "media", "engine"),
    "ui_framework": ("core", "widgets"),
}
# The layer's inside, as seen from an include outside the layer.
PLATFORM_INSIDE = "platform(inside)"
# A folder of the tree in no layer of the table.
UNPLACED = "(in no layer)"

# The layers from the bottom up; an area includes only areas of its own
# layer or below, and within that only what ALLOWED lists. --graph draws
# this order.
LAYERS = [
    ["platform"],
    ["base", "kestrel/include", "skin"],
    ["sql", "kestrel/foundation"],
    ["common", "kestrel/media"],
    ["HttpClient", "ui_framework/core", "kestrel/engine", "modules"],
    ["network", "ui_framework/widgets"],
    ["core"],
    ["AppControl"],
    ["tray_icon"],
    ["AppUI"],
    ["app"],
    ["tools", "tests", "bench", "fuzz"],
]
RANK = {area: rank for rank, layer in enumerate(LAYERS) for area in layer}
LIBRARY_TOPS = {area.split("/")[0] for area in RANK}

# What code in each area may include (besides itself).
_BASE = {"platform", "base"}
_COMMON = _BASE | {"sql", "common"}
_KESTREL = _BASE | {"kestrel/include"}
_UI_CORE = _COMMON | {"ui_framework/core"}
# The play manager is the program's side of the player core's boundary.
_SERVICES = _COMMON | {"HttpClient", "network", "core", "kestrel/include"}
# The program's own pictures (skin/) are drawn for the controls and above.
_APP_CONTROL = _SERVICES | _UI_CORE | {"ui_framework/widgets", "AppControl",
                                       "skin"}
_APP_UI = _APP_CONTROL | {"tray_icon", "AppUI"}
_LIBRARIES = _APP_UI | {"app"}
ALLOWED = {
    "platform": {PLATFORM_INSIDE},
    "base": _BASE,
    "sql": _BASE,
    "common": _COMMON,
    "HttpClient": _COMMON,
    "network": _COMMON | {"HttpClient"},
    "core": _SERVICES,
    "ui_framework/core": _UI_CORE,
    "ui_framework/widgets": _UI_CORE,
    "AppControl": _APP_CONTROL,
    # The tray's menu and its play state come from the application controls.
    "tray_icon": _APP_CONTROL,
    "AppUI": _APP_UI,
    "app": _LIBRARIES,
    "kestrel/include": {"platform"},
    # The generated source that registers the program's icons.
    "skin": {"platform"},
    "kestrel/foundation": _KESTREL,
    "kestrel/media": _KESTREL | {"kestrel/foundation"},
    "kestrel/engine": _KESTREL | {"kestrel/foundation", "kestrel/media"},
    "modules": {"platform", "kestrel/include"},
    "tools": _LIBRARIES | {"tests"},
    "tests": _LIBRARIES | {"tools"},
}
EVERYTHING = set(RANK) | {PLATFORM_INSIDE}

# The folders of ui_framework/core from the bottom up: a folder includes
# only its own and those beneath it.
UI_CORE = "ui_framework/core"
UI_CORE_ORDER = ["base", "drawing", "animation", "input", "skin", "controls",
                 "windows"]
UI_CORE_RANK = {folder: rank for rank, folder in enumerate(UI_CORE_ORDER)}


def area_of(path):
    """The area of a file or include path relative to the root."""
    parts = path.split("/")
    top = parts[0]
    if top in SPLIT_TOPS:
        if len(parts) >= 3 and parts[1] in SPLIT_TOPS[top]:
            return top + "/" + parts[1]
        if top == "kestrel":
            return "kestrel/include"
        return UNPLACED
    if top in RANK:
        return top
    return UNPLACED


def ui_core_folder(path):
    """The folder of ui_framework/core a path lies in ("controls"), "" for
    one directly in it, None for a path outside it."""
    parts = path.split("/")
    if "/".join(parts[:2]) != UI_CORE or len(parts) < 3:
        return None
    return parts[2] if len(parts) > 3 else ""


def resolved_include(include, including_file):
    """The include as a path from the root: a path relative to the including
    file resolved, any other taken as it is written."""
    if include.startswith("../") or include.startswith("./"):
        here = os.path.dirname(including_file)
        resolved = os.path.normpath(os.path.join(here, include))
        return resolved.replace(os.sep, "/")
    return include


def ui_core_faults(rel, line, include):
    """Faults of an include against the order inside ui_framework/core."""
    source = ui_core_folder(rel)
    target = ui_core_folder(resolved_include(include, rel))
    if source is None or target is None or target not in UI_CORE_RANK:
        return []
    if source in UI_CORE_RANK and UI_CORE_RANK[target] > UI_CORE_RANK[source]:
        return ['%s:%d: %s/%s may not include "%s" (%s/%s lies above it)' %
                (rel, line, UI_CORE, source, include, UI_CORE, target)]
    return []


def is_public_platform_header(include, root):
    return os.path.isfile(os.path.join(root, "platform", "include", include))


def included_area(include, including_file, root):
    """The area an include names, or None when it names no folder of the
    tree (system and outside headers, a file beside the includer)."""
    if include.startswith("../") or include.startswith("./"):
        resolved = resolved_include(include, including_file)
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
    if top in LIBRARY_TOPS:
        return area_of(include)
    if os.path.isdir(os.path.join(root, top)):
        return UNPLACED
    return None


def allowed_for(area, file_name):
    if area in ("bench", "fuzz"):
        allowed = set(EVERYTHING)
    else:
        allowed = set(ALLOWED.get(area, ()))
    allowed.add(area)
    allowed.discard(UNPLACED)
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


def include_edges(root):
    """(file, line, include, its area, the included area) for every include
    of the tree that names a folder of it."""
    for full, rel in source_files(root):
        with open(full, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            target = included_area(match.group(1), rel, root)
            if target is not None:
                line = text.count("\n", 0, match.start()) + 1
                yield rel, line, match.group(1), area_of(rel), target


def check_tree(root):
    faults = []
    for full, rel in source_files(root):
        if area_of(rel) == UNPLACED:
            faults.append("%s:1: the folder stands in no layer of the table" %
                          rel)
        elif ui_core_folder(rel) not in (None, *UI_CORE_ORDER):
            faults.append("%s:1: the folder stands in no place of the order "
                          "of %s" % (rel, UI_CORE))
    for rel, line, include, area, target in include_edges(root):
        if target not in allowed_for(area, os.path.basename(rel)):
            faults.append('%s:%d: %s may not include "%s" (%s)' %
                          (rel, line, area, include, target))
        faults.extend(ui_core_faults(rel, line, include))
    return faults


def area_edges(root):
    """{(from area, to area): include count} over the tree; self edges, the
    layer's own inside and the unit tests' shared fixtures left out."""
    edges = {}
    for rel, _, _, area, target in include_edges(root):
        if area == target or PLATFORM_INSIDE in (area, target):
            continue
        if target == "tests" and TEST_FILE.search(os.path.basename(rel)):
            continue
        edges[(area, target)] = edges.get((area, target), 0) + 1
    return edges


def upward(edges):
    return sorted(edge for edge in edges
                  if RANK.get(edge[1], len(LAYERS)) > RANK.get(edge[0], -1))


def draw_graph(root, dot):
    """The libraries by layer, top first, each with the areas it includes.
    Returns 1 when an edge points up (or into a folder in no layer)."""
    edges = area_edges(root)
    if dot:
        print("digraph layers {")
        print("  rankdir=BT; node [shape=box];")
        for layer in LAYERS:
            print("  { rank=same; %s }" %
                  " ".join('"%s";' % area for area in layer))
        for (source, target), count in sorted(edges.items()):
            print('  "%s" -> "%s" [label=%d];' % (source, target, count))
        print("}")
    else:
        for rank in reversed(range(len(LAYERS))):
            for area in LAYERS[rank]:
                targets = sorted((t for (s, t) in edges if s == area),
                                 key=lambda t: (-RANK.get(t, -1), t))
                shown = ", ".join("%s (%d)" % (t, edges[(area, t)])
                                  for t in targets)
                print("%2d %-20s -> %s" % (rank, area, shown or "-"))
    bad = upward(edges)
    for source, target in bad:
        print("edge points up: %s -> %s" % (source, target), file=sys.stderr)
    return 1 if bad else 0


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
    ("network/ok.cc", '#include "HttpClient/CURLWraper/curl_task.h"\n',
     True),
    ("app/ok.cc", '#include "core/Config/config_ex.h"\n', True),
    ("app/ok_ui.cc", '#include "AppUI/Form/message_box.h"\n', True),
    ("kestrel/engine/ok.cc", '#include "kestrel/media/packet.h"\n', True),
    ("kestrel/media/ok.cc", '#include "kestrel/source_stream.h"\n', True),
    ("tools/ok.cc", '#include "kestrel/file_stream.h"\n', True),
    ("AppUI/ContentPanel/ok.cc", '#include "AppUI/Form/message_box.h"\n',
     True),
    ("AppUI/Form/ok.cc", '#include "tray_icon/tray_icon.h"\n', True),
    ("AppUI/ok_ui.cc", '#include "ui_framework/widgets/button.h"\n', True),
    ("tray_icon/ok.cc", '#include "AppControl/app_menu.h"\n', True),
    ("AppControl/ok.cc", '#include "core/playcontrol/play_manager.h"\n',
     True),
    ("ui_framework/core/drawing/ok.cc", '#include "common/xml_node.h"\n',
     True),
    ("ui_framework/core/windows/ok.cc",
     '#include "ui_framework/core/controls/control.h"\n', True),
    ("ui_framework/core/controls/ok.cc",
     '#include "ui_framework/core/base/ui_thread.h"\n', True),
    ("ui_framework/core/skin/ok.cc", '#include "../drawing/bitmap.h"\n',
     True),
    ("ui_framework/core/input/ok.cc",
     '#include "ui_framework/core/input/events.h"\n', True),
    ("ui_framework/widgets/ok.cc", '#include "ui_framework/core/form.h"\n',
     True),
    ("kestrel/engine/x_unittest.cc", '#include "tests/m/m.h"\n', True),
    ("fuzz/ok.cc", '#include "platform/audio/wave_decoder.h"\n', True),
    ("modules/m/ok.cc", '#include "kestrel/source_stream.h"\n', True),
    ("modules/m/ok_own.cc", '#include "modules/m/demuxer.h"\n', True),
    ("fuzz/ok_module.cc", '#include "modules/m/demuxer.h"\n', True),
    ("platform/bad.cc", '#include "base/logging.h"\n', False),
    ("platform/kernel/bad.cc", '#include "../../base/logging.h"\n', False),
    ("base/bad.cc", '#include "sql/statement.h"\n', False),
    ("sql/bad.cc", '#include "common/ini_file.h"\n', False),
    ("common/bad.cc", '#include "core/database/dao.h"\n', False),
    ("core/bad.cc", '#include "app/register_util.h"\n', False),
    ("network/bad.cc", '#include "core/Config/config_ex.h"\n', False),
    ("network/bad_app.cc", '#include "app/app_info.h"\n', False),
    ("HttpClient/bad.cc", '#include "core/Config/config_ex.h"\n', False),
    ("HttpClient/bad_app.cc", '#include "app/app_info.h"\n', False),
    ("HttpClient/bad_up.cc", '#include "network/network_client.h"\n',
     False),
    ("app/bad.cc", '#include "tools/x/x.h"\n', False),
    ("AppUI/bad_app.cc", '#include "app/log.h"\n', False),
    ("AppUI/Form/bad.cc", '#include "../../app/log.h"\n', False),
    ("tray_icon/bad.cc", '#include "AppUI/TopPanel/top_panel.h"\n', False),
    ("AppControl/bad.cc", '#include "tray_icon/tray_icon.h"\n', False),
    ("AppControl/bad_ui.cc", '#include "AppUI/Form/message_box.h"\n',
     False),
    ("common/bad_ui.cc", '#include "ui_framework/core/control.h"\n', False),
    ("ui_framework/core/bad.cc", '#include "core/Config/config_ex.h"\n',
     False),
    ("ui_framework/core/bad_ui.cc", '#include "AppUI/main_frame.h"\n',
     False),
    ("ui_framework/core/bad_up.cc", '#include "ui_framework/widgets/b.h"\n',
     False),
    # The order inside ui_framework/core, written out and relative, and a
    # folder of it in no place of the order.
    ("ui_framework/core/controls/bad.cc",
     '#include "ui_framework/core/windows/window_container.h"\n', False),
    ("ui_framework/core/base/bad.h",
     '#include "ui_framework/core/drawing/canvas.h"\n', False),
    ("ui_framework/core/drawing/bad.cc",
     '#include "ui_framework/core/skin/skin_manager.h"\n', False),
    ("ui_framework/core/skin/bad.cc", '#include "../controls/control.h"\n',
     False),
    ("ui_framework/core/stray/bad.cc", "", False),
    ("ui_framework/widgets/bad.cc", '#include "AppControl/app_menu.h"\n',
     False),
    ("ui_framework/widgets/bad_core.cc", '#include "core/User/user.h"\n',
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
    ("modules/m/bad.cc", '#include "kestrel/media/packet.h"\n', False),
    ("modules/m/bad_base.cc", '#include "base/logging.h"\n', False),
    ("tools/bad_module.cc", '#include "modules/m/demuxer.h"\n', False),
    ("kestrel/engine/bad_module.cc", '#include "modules/m/demuxer.h"\n',
     False),
    # A folder nobody placed in the order, and an include of it.
    ("stray/bad.cc", "", False),
    ("core/bad_stray.cc", '#include "stray/bad.h"\n', False),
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
    parser.add_argument("--graph", nargs="?", const="text",
                        choices=("text", "dot"))
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    if args.self_test:
        return self_test(root)
    if args.graph:
        return draw_graph(root, args.graph == "dot")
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
