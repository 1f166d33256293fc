#!/usr/bin/env python3
"""Brindle's Windows installer.

  check_msi.py tables MSI VERSION PAGE_DIR
      its tables as msiinfo reads them: the files and where they go, the
      Start menu entry, the product's properties and the upgrade rules
  check_msi.py wine MSI VERSION PAGE_DIR MAKE_MSI EXE ICO WORK_DIR
      under Wine, in a prefix of its own in WORK_DIR: an older version with
      a file the new one lacks is replaced by this one, a rebuild of this
      version replaces it as well, an older version is then refused; the
      files land under Program Files\\Brindle as built, the program answers
      --version, the Start menu entry and the uninstall entry are there, and
      removing the product takes them all away again
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

PRODUCT = "Brindle"
MAKER = "Sandpiper"
DESCRIPTION = "Brindle: a calm browser that only opens the sites you saved"
MAKER_URL = "https://sandpiper.example/"
# Fixed for ever: it is how a new version finds the installed one.
UPGRADE_CODE = "{0DCDF2E7-B2A3-48AD-8FD7-DF629672E265}"
MSI_64BIT_COMPONENT = 256
UPGRADE_MIN_INCLUSIVE, UPGRADE_ONLY_DETECT = 256, 2
# Windows Installer's "fatal error", as Wine's exit status (taken modulo 256).
FATAL_ERROR = 1603 % 256

failures = []


def fail(message):
    failures.append(message)
    print("FAILED", message, flush=True)


def expected_files(page):
    """The installed files, relative to Program Files\\Brindle."""
    files = {"brindle.exe", "COPYING.txt", "copyright.txt", "ui/index.html"}
    files |= {"ui/assets/" + name for name in os.listdir(os.path.join(page, "assets"))}
    files |= {"host-scripts/" + name for name in os.listdir(os.path.join(page, "host-scripts"))
              if name.endswith(".js")}
    return files


def table(msi, name):
    """The rows of one table, each a dict by column name."""
    # msiinfo writes binary columns (the icon) as files into the folder it runs in.
    with tempfile.TemporaryDirectory() as scratch:
        lines = subprocess.run(["msiinfo", "export", os.path.abspath(msi), name], cwd=scratch,
                               capture_output=True, text=True, check=True).stdout.splitlines()
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:]]


def check_tables(msi, version, page):
    tables = set(subprocess.run(["msiinfo", "tables", msi], capture_output=True, text=True,
                                check=True).stdout.split())
    for name in ["File", "Component", "Directory", "Shortcut", "Property", "Upgrade", "Icon",
                 "LaunchCondition", "InstallExecuteSequence"]:
        if name not in tables:
            fail(f"no {name} table")

    properties = {row["Property"]: row["Value"] for row in table(msi, "Property")}
    major, minor, patch = (int(part) for part in version.split("."))
    for name, want in [("ProductName", PRODUCT), ("ProductVersion", version),
                       ("Manufacturer", MAKER), ("UpgradeCode", UPGRADE_CODE), ("ALLUSERS", "1"),
                       ("ARPPRODUCTICON", "brindle.ico"), ("ARPURLINFOABOUT", MAKER_URL)]:
        if properties.get(name) != want:
            fail(f"Property {name} is {properties.get(name)!r}, not {want!r}")
    if "brindle.ico" not in {row["Name"] for row in table(msi, "Icon")}:
        fail("the icon of the uninstall entry is not in the Icon table")
    summary = subprocess.run(["msiinfo", "suminfo", msi], capture_output=True, text=True,
                             check=True).stdout
    if "Template: x64;1033" not in summary:
        fail("the package is not marked for 64-bit Windows: " + summary)

    # Where each file goes, from the Directory, Component and File tables.
    directories = {row["Directory"]: row for row in table(msi, "Directory")}
    home = directories.get("BrindleFolder", {})
    if (home.get("Directory_Parent"), home.get("DefaultDir")) != ("ProgramFiles64Folder", PRODUCT):
        fail(f"the program's folder is not Program Files\\{PRODUCT}: {home}")

    def path_of(directory):
        if directory == "BrindleFolder":
            return ""
        row = directories[directory]
        name = row["DefaultDir"].split(":")[0].split("|")[-1]
        parent = path_of(row["Directory_Parent"])
        return parent if name == "." else (parent + "/" + name).lstrip("/")

    components = {row["Component"]: row for row in table(msi, "Component")}
    placed = {}
    for row in table(msi, "File"):
        folder = path_of(components[row["Component_"]]["Directory_"])
        placed[(folder + "/" + row["FileName"].split("|")[-1]).lstrip("/")] = row
    want = expected_files(page)
    if set(placed) != want:
        fail(f"files: missing {sorted(want - set(placed))}, not wanted {sorted(set(placed) - want)}")
    for name, row in components.items():
        if not int(row["Attributes"]) & MSI_64BIT_COMPONENT:
            fail(f"component {name} is not marked 64-bit, so Windows would redirect it")

    shortcuts = table(msi, "Shortcut")
    program = placed.get("brindle.exe", {}).get("Component_")
    if len(shortcuts) != 1:
        fail(f"want one shortcut, not {len(shortcuts)}")
    else:
        s = shortcuts[0]
        got = (s["Directory_"], s["Name"], s["Component_"], s["Icon_"], s["Description"])
        want_shortcut = ("ProgramMenuFolder", PRODUCT, program, "brindle.ico", DESCRIPTION)
        if got != want_shortcut:
            fail(f"shortcut {got}, not {want_shortcut}")

    # Everything up to this version is replaced, the same version too (a
    # rebuild is another product); a newer one stops the install.
    upgrades = {(row["VersionMin"], row["VersionMax"], int(row["Attributes"]), row["ActionProperty"])
                for row in table(msi, "Upgrade") if row["UpgradeCode"] == UPGRADE_CODE}
    want_upgrades = {("0.0.0", f"{major}.{minor}.{patch + 1}", UPGRADE_MIN_INCLUSIVE, "WIX_UPGRADE_DETECTED"),
                     (version, "", UPGRADE_ONLY_DETECT, "WIX_DOWNGRADE_DETECTED")}
    if upgrades != want_upgrades:
        fail(f"Upgrade rows {sorted(upgrades)}, not {sorted(want_upgrades)}")
    if "NOT WIX_DOWNGRADE_DETECTED" not in {row["Condition"] for row in table(msi, "LaunchCondition")}:
        fail("no launch condition refuses to replace a newer version")
    sequence = {row["Action"]: int(row["Sequence"]) for row in table(msi, "InstallExecuteSequence")}
    if not sequence.get("InstallValidate", 0) < sequence.get("RemoveExistingProducts", -1) \
            < sequence.get("InstallInitialize", 0):
        fail("the older version is not removed between InstallValidate and InstallInitialize")


class Wine:
    """Wine in a prefix of its own, away from the user's home and menus."""

    def __init__(self, work):
        self.work = work
        self.prefix = os.path.join(work, "prefix")
        self.wine = next((w for w in ["/usr/lib/wine/wine64", shutil.which("wine64") or ""]
                          if w and os.access(w, os.X_OK)), None)
        server = "/usr/lib/wine/wineserver64"
        self.server = server if os.access(server, os.X_OK) else shutil.which("wineserver")
        if self.wine is None:
            sys.exit("check_msi: wine64 is needed (Debian package wine64)")
        home = os.path.join(work, "home")
        os.makedirs(home)
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        # winemenubuilder would copy the Start menu entry into the desktop's menus.
        self.env.update(WINEPREFIX=self.prefix, HOME=home, WINEDEBUG="-all", LC_ALL="C.UTF-8",
                        WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=")

    def run(self, *args):
        return subprocess.run([self.wine, *args], capture_output=True, env=self.env, timeout=600)

    def msiexec(self, action, msi, log):
        windows_path = "Z:" + os.path.abspath(msi).replace("/", "\\")
        return self.run("msiexec", action, windows_path, "/passive", "/l*v",
                        "Z:" + log.replace("/", "\\")).returncode

    def drive_c(self, windows_path):
        return os.path.join(self.prefix, "drive_c", windows_path[3:].replace("\\", "/"))

    def uninstall_entries(self):
        key = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
        text = self.run("reg", "query", key, "/s").stdout.decode("utf-8", "replace")
        entries, current = [], None
        for line in text.replace("\r", "").splitlines():
            if line.startswith("HKEY_"):
                current = {}
                entries.append(current)
            elif current is not None and line.startswith("    "):
                parts = line.strip().split(None, 2)
                current[parts[0]] = parts[2] if len(parts) == 3 else ""
        return [e for e in entries if e.get("DisplayName") == PRODUCT]

    def stop(self):
        if self.server:
            subprocess.run([self.server, "-k"], env=self.env, capture_output=True)


def check_wine(msi, version, page, make_msi, exe, ico, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    # Another build of the page with a file this version lacks, made into
    # version 0.0.1 and into this version again.
    old_page = os.path.join(work, "old-page")
    shutil.copytree(page, old_page)
    with open(os.path.join(old_page, "assets", "gone-OLD.js"), "w") as f:
        f.write("// only in the older version\n")

    def build(name, version_, page_):
        out = os.path.join(work, name)
        subprocess.run(["bash", make_msi, out, exe, ico, page_, version_, PRODUCT, MAKER, DESCRIPTION,
                        MAKER_URL], check=True)
        return out

    older = build("older.msi", "0.0.1", old_page)
    rebuilt = build("rebuilt.msi", version, page)

    wine = Wine(work)
    try:
        home = wine.drive_c(r"C:\Program Files\Brindle")
        steps = [("install version 0.0.1", older, 0),
                 (f"install version {version}, built again", rebuilt, 0),
                 (f"install version {version}", msi, 0),
                 ("install version 0.0.1 over it", older, FATAL_ERROR)]
        for number, (name, package, want) in enumerate(steps, 1):
            code = wine.msiexec("/i", package, os.path.join(work, f"install-{number}.log"))
            if code != want:
                fail(f"{name}: msiexec ended with {code}, not {want}")
            entries = wine.uninstall_entries()
            if len(entries) != 1:
                fail(f"after '{name}': {len(entries)} uninstall entries for {PRODUCT}, not one")
        if os.path.exists(os.path.join(home, "ui", "assets", "gone-OLD.js")):
            fail("the older version's file was left behind")

        # The files, as the build made them.
        stage = msi + ".work/files"
        installed = set()
        for root, _, names in os.walk(home):
            for name in names:
                installed.add(os.path.relpath(os.path.join(root, name), home).replace(os.sep, "/"))
        want = expected_files(page)
        if installed != want:
            fail(f"installed: missing {sorted(want - installed)}, not wanted {sorted(installed - want)}")
        for name in sorted(want & installed):
            with open(os.path.join(home, name), "rb") as a, open(os.path.join(stage, name), "rb") as b:
                if a.read() != b.read():
                    fail(f"{name} differs from the built file")

        done = wine.run(r"C:\Program Files\Brindle\brindle.exe", "--version")
        if (done.returncode, done.stdout.replace(b"\r\n", b"\n")) != (0, f"Brindle {version}\n".encode()):
            fail(f"installed brindle.exe --version: {done.returncode} {done.stdout!r} {done.stderr!r}")

        entries = wine.uninstall_entries()
        entry = entries[0] if entries else {}
        for name, want_value in [("DisplayName", PRODUCT), ("Publisher", MAKER),
                                 ("DisplayVersion", version), ("URLInfoAbout", MAKER_URL)]:
            if entry.get(name) != want_value:
                fail(f"uninstall entry {name} is {entry.get(name)!r}, not {want_value!r}")
        product_code = re.search(r"/X(\{[0-9A-F-]+\})", entry.get("UninstallString", ""))
        icon = product_code and wine.drive_c(rf"C:\windows\Installer\{product_code.group(1)}\brindle.ico")
        if not icon or not os.path.isfile(icon):
            fail("the uninstall entry's icon was not installed")

        # Wine puts a per-machine install's Start menu entries into the
        # installing user's menu; Windows puts them into ProgramData's.
        # Either way it is the folder the log names ProgramMenuFolder.
        with open(os.path.join(work, "install-3.log"), encoding="utf-8", errors="replace") as f:
            menu = re.search(r"Property\(S\): ProgramMenuFolder = (.+?)\\?\r?$", f.read(), re.M)
        shortcut = menu and os.path.join(wine.drive_c(menu.group(1)), PRODUCT + ".lnk")
        if not shortcut or not os.path.isfile(shortcut):
            fail(f"no Start menu entry at {shortcut}")
        print(f"Start menu entry: {menu.group(1) if menu else '?'}\\{PRODUCT}.lnk")

        code = wine.msiexec("/x", msi, os.path.join(work, "remove.log"))
        if code != 0:
            fail(f"msiexec /x ended with {code}")
        if os.path.exists(home):
            fail(f"{home} is still there after the removal: {os.listdir(home)}")
        if shortcut and os.path.exists(shortcut):
            fail("the Start menu entry is still there after the removal")
        if wine.uninstall_entries():
            fail("the uninstall entry is still there after the removal")
    finally:
        wine.stop()


mode = sys.argv[1]
if mode == "tables":
    check_tables(*sys.argv[2:5])
elif mode == "wine":
    check_wine(*sys.argv[2:9])
else:
    sys.exit(__doc__)
print(f"{len(failures)} failed" if failures else "the installer is as it should be")
sys.exit(1 if failures else 0)
