#!/usr/bin/env python3
"""Start-up failures end the process with "Brindle could not start" and the
reason on standard error, a non-zero exit code, and no window left behind.

Usage: test_start_failure.py BRINDLE_BINARY"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from harness import Display  # noqa: E402

BINARY = sys.argv[1]
base = {"PATH": "/usr/bin:/bin", "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent",
        "GTK_A11Y": "none", "NO_AT_BRIDGE": "1"}
display = Display()
cases = [
    ("no display", {**base, "HOME": "/tmp"}, "no display"),
    ("no settings folder", {**base, "DISPLAY": display.name}, "settings folder"),
    ("relative XDG_CONFIG_HOME and no HOME",
     {**base, "DISPLAY": display.name, "XDG_CONFIG_HOME": "relative"}, "settings folder"),
]
# The program alone, without its window module: as if the engine were gone.
alone = tempfile.mkdtemp(prefix="brindle-alone-")
shutil.copy(BINARY, alone)
cases.append(("no engine", {**base, "HOME": "/tmp", "DISPLAY": display.name}, "web engine"))

failures = 0
for name, env, reason in cases:
    binary = os.path.join(alone, "brindle") if name == "no engine" else BINARY
    p = subprocess.run([binary], env=env, capture_output=True, text=True, timeout=60)
    first = next((l for l in p.stderr.splitlines() if l.startswith("Brindle could not start")), "")
    ok = p.returncode != 0 and reason in first
    failures += not ok
    print(("ok   " if ok else "FAIL ") + f"{name}: exit {p.returncode}, {first!r}")
display.close()
shutil.rmtree(alone, ignore_errors=True)
print(f"{len(cases) - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
