#!/usr/bin/env python3
"""Start-up failures end the process with "Brindle could not start" and the
reason on standard error, a non-zero exit code, and no window left behind.
A settings file that is there but cannot be read is such a failure, and the
program then writes nothing, not even the font cache that starting the
toolkit would write when the fonts changed since the last fc-cache.

Usage: test_start_failure.py BRINDLE_BINARY"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from harness import Display  # noqa: E402

BINARY = sys.argv[1]
NOBODY = 65534  # the user the unreadable-file cases run as
base = {"PATH": "/usr/bin:/bin", "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent",
        "GTK_A11Y": "none", "NO_AT_BRIDGE": "1"}
display = Display()
cases = [
    ("no display", {**base, "HOME": "/tmp"}, "no display"),
    ("no settings folder", {**base, "DISPLAY": display.name}, "settings folder"),
    ("relative XDG_CONFIG_HOME and no HOME",
     {**base, "DISPLAY": display.name, "XDG_CONFIG_HOME": "relative"}, "settings folder"),
    # The same rule for every folder: no stand-in under HOME, no folder.
    ("XDG_CONFIG_HOME alone, no HOME",
     {**base, "DISPLAY": display.name, "XDG_CONFIG_HOME": "/tmp"}, "sites' data"),
]
# The program alone, without its window module: as if the engine were gone.
alone = tempfile.mkdtemp(prefix="brindle-alone-")
shutil.copy(BINARY, alone)
cases.append(("no engine", {**base, "HOME": "/tmp", "DISPLAY": display.name}, "web engine"))


def unreadable_home(kind):
    """A home whose settings file is there but cannot be read by NOBODY."""
    home = tempfile.mkdtemp(prefix="brindle-unreadable-")
    os.chmod(home, 0o755)
    folder = os.path.join(home, ".config", "app.sandpiper.Brindle")
    os.makedirs(folder)
    settings = os.path.join(folder, "brindle.json")
    if kind == "folder":
        os.mkdir(settings)
    else:
        with open(settings, "w") as f:
            f.write('{"sites": [], "pin_hash": "$argon2id$kept", "language": null}')
    if kind in ("file", "folder owned by another user"):
        # The home is the user's own; the folder, 0700, is root's.
        os.chown(home, NOBODY, NOBODY)
        os.chown(os.path.join(home, ".config"), NOBODY, NOBODY)
        os.chmod(folder, 0o700)
    if kind == "file":
        os.chown(folder, NOBODY, NOBODY)
        os.chmod(settings, 0o000)
    return home, settings


def tree(root):
    return sorted(os.path.join(d, n) for d, ds, fs in os.walk(root) for n in ds + fs)


# A font folder that no font cache knows yet, as after fonts are installed and
# before fc-cache has run: fontconfig, once started, writes a cache for it
# into the user's ~/.cache/fontconfig. A refused start must not get that far.
fonts = tempfile.mkdtemp(prefix="brindle-fonts-")
os.chmod(fonts, 0o755)
os.mkdir(os.path.join(fonts, "new"))
FONTCONFIG_FILE = os.path.join(fonts, "fonts.conf")
with open(FONTCONFIG_FILE, "w") as f:
    f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
            f'<fontconfig><dir>{os.path.join(fonts, "new")}</dir>'
            '<cachedir prefix="xdg">fontconfig</cachedir></fontconfig>\n')
os.chmod(FONTCONFIG_FILE, 0o644)


unreadable = [
    # name, kind, run as NOBODY, reason
    ("settings folder of another user (0700)", "folder owned by another user", True,
     "(Permission denied)"),
    ("settings file without read access", "file", True, "(Permission denied)"),
    ("a folder in the settings file's place", "folder", False, "(Is a directory)"),
]

failures = 0
total = len(cases)
for name, env, reason in cases:
    binary = os.path.join(alone, "brindle") if name == "no engine" else BINARY
    p = subprocess.run([binary], env=env, capture_output=True, text=True, timeout=60)
    first = next((l for l in p.stderr.splitlines() if l.startswith("Brindle could not start")), "")
    ok = p.returncode != 0 and reason in first
    failures += not ok
    print(("ok   " if ok else "FAIL ") + f"{name}: exit {p.returncode}, {first!r}")

for name, kind, drop, reason in unreadable:
    if drop and os.geteuid() != 0:
        print(f"skip {name}: needs root to give files to another user and run as that user")
        continue
    total += 1
    home, settings = unreadable_home(kind)
    before = tree(home)
    content = None if kind == "folder" else open(settings).read()
    env = {**base, "HOME": home, "DISPLAY": display.name, "FONTCONFIG_FILE": FONTCONFIG_FILE}
    p = subprocess.run([BINARY], env=env, capture_output=True, text=True, timeout=60,
                       user=NOBODY if drop else None, group=NOBODY if drop else None,
                       extra_groups=[] if drop else None)
    first = next((l for l in p.stderr.splitlines() if l.startswith("Brindle could not start")), "")
    expected = f"the settings file {settings} cannot be read {reason}"
    ok = p.returncode != 0 and first.endswith(expected)
    # Wrote nothing: not the engine's folders, not a font cache.
    after = tree(home)
    ok = ok and after == before
    ok = ok and (content is None or open(settings).read() == content)
    failures += not ok
    print(("ok   " if ok else "FAIL ") + f"{name}: exit {p.returncode}, {first!r}")
    for path in sorted(set(after) - set(before)):
        print(f"     written: {path}")
    for path in sorted(set(before) - set(after)):
        print(f"     removed: {path}")
    shutil.rmtree(home, ignore_errors=True)

display.close()
shutil.rmtree(alone, ignore_errors=True)
shutil.rmtree(fonts, ignore_errors=True)
print(f"{total - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
