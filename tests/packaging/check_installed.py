"""Installs a build into a fresh prefix and checks what a desktop will find.

    check_installed.py BUILD_DIR PROJECT_VERSION SELF_UPDATING(0|1)

Checks the program, the menu entry, the AppStream data and the icons, that
they name each other consistently, that the release in the AppStream data is
the version being built, and that nothing else is installed.
"""
import configparser
import gzip
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

APP_ID = "app.sandpiper.Brindle"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]

build_dir, version, self_updating = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


with tempfile.TemporaryDirectory(prefix="brindle-install-") as prefix:
    subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix],
                   check=True, stdout=subprocess.DEVNULL)

    expected = {
        "bin/brindle",
        "lib/brindle/libbrindle-window.so",
        f"share/applications/{APP_ID}.desktop",
        f"share/xsessions/{APP_ID}.Kiosk.desktop",
        f"share/metainfo/{APP_ID}.metainfo.xml",
        f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
        "share/doc/brindle/copyright",
        "share/doc/brindle/changelog.gz",
    }
    expected |= {f"share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES}
    if self_updating:
        expected.add("brindle.install")
    installed = set()
    for root, _dirs, files in os.walk(prefix):
        for name in files:
            installed.add(os.path.relpath(os.path.join(root, name), prefix))
    for path in sorted(expected - installed):
        failures.append(f"not installed: {path}")
    for path in sorted(installed - expected):
        failures.append(f"installed but not expected: {path}")

    binary = os.path.join(prefix, "bin/brindle")
    check(os.access(binary, os.X_OK), "bin/brindle is not executable")

    for size in ICON_SIZES:
        path = os.path.join(prefix, f"share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png")
        if os.path.exists(path):
            check(png_size(path) == (size, size),
                  f"{size}x{size} icon is {png_size(path)}, not {size}x{size}")
    svg = os.path.join(prefix, f"share/icons/hicolor/scalable/apps/{APP_ID}.svg")
    if os.path.exists(svg):
        check(ET.parse(svg).getroot().tag == "{http://www.w3.org/2000/svg}svg",
              "the scalable icon is not an SVG document")

    desktop_path = os.path.join(prefix, f"share/applications/{APP_ID}.desktop")
    if os.path.exists(desktop_path):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(desktop_path, encoding="utf-8")
        d = entry["Desktop Entry"]
        check(d.get("Name") == "Brindle", f"desktop Name is {d.get('Name')!r}")
        check(d.get("Icon") == APP_ID, f"desktop Icon is {d.get('Icon')!r}")
        exec_argv = d.get("Exec", "").split()
        check(exec_argv[:1] == ["brindle"], f"desktop Exec is {d.get('Exec')!r}")
        # The program takes no files or addresses from other programs.
        check(not any(a.startswith("%") for a in exec_argv), "desktop Exec passes files or URLs")
        check("MimeType" not in d, "the desktop entry claims MIME types")
        # GTK names the window after the application id; the desktop matches on it.
        check(d.get("StartupWMClass") == APP_ID,
              f"desktop StartupWMClass is {d.get('StartupWMClass')!r}")

    session_path = os.path.join(prefix, f"share/xsessions/{APP_ID}.Kiosk.desktop")
    if os.path.exists(session_path):
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(session_path, encoding="utf-8")
        check(entry["Desktop Entry"].get("Exec") == "brindle --kiosk",
              f"kiosk session Exec is {entry['Desktop Entry'].get('Exec')!r}")

    metainfo_path = os.path.join(prefix, f"share/metainfo/{APP_ID}.metainfo.xml")
    if os.path.exists(metainfo_path):
        component = ET.parse(metainfo_path).getroot()
        check(component.findtext("id") == APP_ID, "metainfo id differs from the application id")
        check(component.findtext("launchable") == f"{APP_ID}.desktop",
              "metainfo launchable does not name the installed desktop entry")
        check(component.findtext("provides/binary") == "brindle",
              "metainfo does not provide the brindle binary")
        releases = component.findall("releases/release")
        newest = releases[0].get("version") if releases else None
        check(newest == version,
              f"the newest release in the metainfo is {newest}, the build is {version}")
        check(all(s.findtext("caption") for s in component.findall("screenshots/screenshot")),
              "a screenshot has no caption")
        check(component.findtext("project_license") == "GPL-3.0-or-later",
              f"metainfo project_license is {component.findtext('project_license')!r}")
        check(component.findtext("metadata_license") == "CC0-1.0",
              f"metainfo metadata_license is {component.findtext('metadata_license')!r}")

    # The copyright file names the program's licence and every bundled part
    # with its licence text; the changelog's newest entry is this version.
    copyright_path = os.path.join(prefix, "share/doc/brindle/copyright")
    if os.path.exists(copyright_path):
        text = open(copyright_path, encoding="utf-8").read()
        check(text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
              "the copyright file is not in the machine-readable format")
        stanzas = [dict(re.findall(r"^(\S+): ?(.*)$", p, re.M)) for p in text.split("\n\n")]
        used = {name for s in stanzas if "Files" in s
                for name in re.split(r" or | and ", s["License"])}
        given = {s["License"] for s in stanzas if "Files" not in s and "License" in s}
        check({"GPL-3.0-or-later", "OFL-1.1"} <= used,
              f"the copyright file does not cover the program and the typeface: {sorted(used)}")
        check(used <= given, f"licences without their text or pointer: {sorted(used - given)}")
        check("SIL OPEN FONT LICENSE Version 1.1" in text, "the copyright file lacks the OFL text")
        check("/usr/share/common-licenses/GPL-3" in text, "the copyright file does not point to the GPL")
    changelog_path = os.path.join(prefix, "share/doc/brindle/changelog.gz")
    if os.path.exists(changelog_path):
        with gzip.open(changelog_path, "rt", encoding="utf-8") as f:
            first = f.readline()
        check(first.startswith(f"brindle ({version}) "),
              f"the changelog's newest entry is {first.strip()!r}, the build is {version}")

if failures:
    print("\n".join(failures), file=sys.stderr)
    sys.exit(1)
print(f"installed tree of {version} is complete and consistent")
