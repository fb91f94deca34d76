#!/usr/bin/env python3
"""Each layer check passes a small tree that keeps the order and fails one with a planted
upward edge, naming it. A table: case name, check, files of the tree, expected line or None."""
import os
import subprocess
import sys
import tempfile

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")

# The same three folders in every tree; a case adds or replaces files.
BASE = {
    "src/platform/core/CMakeLists.txt": "add_library(gf_core STATIC Log.cpp)\n",
    "src/platform/core/Log.cpp": '#include "platform/core/Log.h"\n',
    "src/platform/scene/CMakeLists.txt": "add_library(gf_scene STATIC Scene.cpp)\ntarget_link_libraries(gf_scene PUBLIC gf_core)\n",
    "src/platform/scene/Scene.cpp": '#include "platform/core/Log.h"\n#include "platform/time/Time.h"\n',
    "src/base/CMakeLists.txt": "add_library(base STATIC Keys.cpp)\ntarget_link_libraries(base PUBLIC gf_scene)\n",
    "src/base/Keys.cpp": '#include "platform/scene/Scene.h"\n#include "platform/core/Log.h"\n',
    "src/services/CMakeLists.txt": "add_library(services STATIC Services.cpp)\ntarget_link_libraries(services PUBLIC base)\n",
    "src/services/Services.cpp": '#include "base/Keys.h"\n',
    "src/boosters/CMakeLists.txt": "add_library(boosters STATIC Boosters.cpp)\ntarget_link_libraries(boosters PUBLIC base)\n",
    "src/boosters/Boosters.cpp": '#include "base/Keys.h"\n',
}

CASES = [
    ("includes in order", "includes", {}, None),
    ("engine includes a later engine folder", "includes",
     {"src/platform/core/Log.cpp": '#include "platform/scene/Scene.h"\n'},
     "src/platform/core/Log.cpp:1: platform/core may not include platform/scene/Scene.h (platform/scene comes after it)"),
    ("engine includes the game", "includes",
     {"src/platform/scene/Scene.cpp": '#include "base/Keys.h"\n'},
     "src/platform/scene/Scene.cpp:1: platform/scene may not include base/Keys.h (base comes after it)"),
    ("game includes a later game folder", "includes",
     {"src/services/Services.cpp": '\n#include "boosters/Boosters.h"\n'},
     "src/services/Services.cpp:2: services may not include boosters/Boosters.h (boosters comes after it)"),
    ("a folder outside the order", "includes",
     {"src/extras/X.cpp": '#include "base/Keys.h"\n'},
     "src/extras/X.cpp: folder extras is not in tools/check_includes.sh"),
    ("links in order, reached through base", "links", {}, None),
    ("engine links a later engine folder", "links",
     {"src/platform/core/CMakeLists.txt": "add_library(gf_core STATIC Log.cpp)\ntarget_link_libraries(gf_core PUBLIC gf_scene)\n"},
     "src/platform/core/CMakeLists.txt: gf_core links gf_scene (platform/scene comes after platform/core)"),
    ("game links a later game folder", "links",
     {"src/services/CMakeLists.txt": "add_library(services STATIC Services.cpp)\ntarget_link_libraries(services PUBLIC base\n  boosters)\n"},
     "src/services/CMakeLists.txt: services links boosters (boosters comes after services)"),
    ("includes a folder its link lines leave out", "links",
     {"src/boosters/Boosters.cpp": '#include "base/Keys.h"\n#include "services/Services.h"\n'},
     "src/boosters/CMakeLists.txt: boosters includes services (src/boosters/Boosters.cpp:2) but its link lines do not reach services's library"),
    ("a commented-out link is no link", "links",
     {"src/boosters/Boosters.cpp": '#include "services/Services.h"\n',
      "src/boosters/CMakeLists.txt": "add_library(boosters STATIC Boosters.cpp)\n# target_link_libraries(boosters PUBLIC services)\ntarget_link_libraries(boosters PUBLIC base)\n"},
     "src/boosters/CMakeLists.txt: boosters includes services (src/boosters/Boosters.cpp:1) but its link lines do not reach services's library"),
]


def run(check, root):
    if check == "includes":
        cmd = ["bash", os.path.join(TOOLS, "check_includes.sh"), os.path.join(root, "src")]
    else:
        cmd = [sys.executable, os.path.join(TOOLS, "check_links.py"), root]
    p = subprocess.run(cmd, capture_output=True, text=True)
    return p.returncode, p.stdout + p.stderr


def main():
    failed = 0
    for name, check, files, expected in CASES:
        with tempfile.TemporaryDirectory() as root:
            for path, text in {**BASE, **files}.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w") as f:
                    f.write(text)
            rc, out = run(check, root)
        ok = rc == 0 if expected is None else rc == 1 and expected in out.splitlines()
        if not ok:
            failed += 1
            print(f"FAIL {name}: exit {rc}, expected {'a pass' if expected is None else repr(expected)}; output:\n{out}")
        else:
            print(f"ok   {name}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
