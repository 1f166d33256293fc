"""Writes the updater tests' signed files with the real minisign tool, at
build time, so that a test program that cannot run the tool (the Windows
build under Wine) checks the same signatures.

Usage: make_fixtures.py MINISIGN OUT_DIR

OUT_DIR receives:
  first.pub/.key, second.pub/.key  two key pairs, without passwords
  message                          25 bytes, a zero among them
  message.minisig                  signed by first (the prehashed form)
  message.legacy.minisig           signed by first (the older form, -l)
  message.second.minisig           signed by second
  large                            a file of a little over three 64 KiB pieces
  large.minisig, large.legacy.minisig
  package.msi                      stand-in bytes for a Windows update
  package.msi.minisig              signed by first as the release tool signs
                                   version 0.3.0 for windows-x86_64
  package.msi.second.minisig       the same signed by second
  package.msi.linux.minisig        signed by first for linux-x86_64
  stamp                            written last
"""
import os
import subprocess
import sys

COMMENT = "timestamp:1700000000\tfile:package"


def main():
    minisign, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)

    def path(name):
        return os.path.join(out, name)

    def run(*args):
        subprocess.run([minisign, *args], check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL)

    def sign(file, key, sig, comment=COMMENT, legacy=False):
        run("-S", "-s", path(key + ".key"), "-m", path(file), "-x", path(sig), "-t", comment,
            *(["-l"] if legacy else []))

    for key in ("first", "second"):
        for suffix in (".pub", ".key"):
            if os.path.exists(path(key + suffix)):
                os.remove(path(key + suffix))
        run("-G", "-W", "-p", path(key + ".pub"), "-s", path(key + ".key"))

    with open(path("message"), "wb") as f:
        f.write(b"package bytes\0with a zero")
    sign("message", "first", "message.minisig")
    sign("message", "first", "message.legacy.minisig", legacy=True)
    sign("message", "second", "message.second.minisig")

    large = bytearray()
    i = 0
    while len(large) < (3 << 16) + 123:
        large += f"{i},".encode()
        i += 1
    with open(path("large"), "wb") as f:
        f.write(large)
    sign("large", "first", "large.minisig")
    sign("large", "first", "large.legacy.minisig", legacy=True)

    with open(path("package.msi"), "wb") as f:
        f.write(b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1 stand-in for an installer package\n" * 64)
    release = "Brindle 0.3.0 for windows-x86_64"
    sign("package.msi", "first", "package.msi.minisig", release)
    sign("package.msi", "second", "package.msi.second.minisig", release)
    sign("package.msi", "first", "package.msi.linux.minisig", "Brindle 0.3.0 for linux-x86_64")

    with open(path("stamp"), "w") as f:
        f.write("made\n")


if __name__ == "__main__":
    main()
