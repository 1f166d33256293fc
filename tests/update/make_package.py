"""Writes a .tar.gz update package for the tests, including ones no release
would hold (names leaving the folder, links, devices).

Usage: make_package.py OUT ENTRY...
  f:NAME:MODE:TEXT   regular file (MODE octal)
  d:NAME             directory
  l:NAME:TARGET      symbolic link
  h:NAME:TARGET      hard link
  z:NAME:SIZE        regular file of SIZE zero bytes (a package that grows)
  n:PREFIX:COUNT     COUNT empty files PREFIX0, PREFIX1, ...
"""
import io
import sys
import tarfile


class Zeros:
    def __init__(self, size):
        self.left = size

    def read(self, n=-1):
        n = self.left if n < 0 else min(n, self.left)
        self.left -= n
        return bytes(n)


def main():
    out, entries = sys.argv[1], sys.argv[2:]
    # Level 1: the zero-filled files compress well enough and fast.
    with tarfile.open(out, "w:gz", format=tarfile.PAX_FORMAT, compresslevel=1) as tar:
        for entry in entries:
            kind, rest = entry.split(":", 1)
            if kind == "f":
                name, mode, text = rest.split(":", 2)
                data = text.encode()
                info = tarfile.TarInfo(name)
                info.size, info.mode = len(data), int(mode, 8)
                tar.addfile(info, io.BytesIO(data))
                continue
            if kind == "z":
                name, size = rest.split(":", 1)
                info = tarfile.TarInfo(name)
                info.size, info.mode = int(size), 0o644
                tar.addfile(info, Zeros(info.size))
                continue
            if kind == "n":
                prefix, count = rest.split(":", 1)
                for i in range(int(count)):
                    tar.addfile(tarfile.TarInfo(f"{prefix}{i}"), io.BytesIO())
                continue
            info = tarfile.TarInfo(rest.split(":", 1)[0])
            if kind == "d":
                info.type, info.mode = tarfile.DIRTYPE, 0o755
            elif kind in "lh":
                info.linkname = rest.split(":", 1)[1]
                info.type = tarfile.SYMTYPE if kind == "l" else tarfile.LNKTYPE
            tar.addfile(info)


if __name__ == "__main__":
    main()
