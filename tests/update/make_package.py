"""Writes a .tar.gz update package for the tests, including ones no release
would hold (names leaving the folder, links, devices).

Usage: make_package.py OUT ENTRY...
  f:NAME:MODE:TEXT   regular file (MODE octal)
  d:NAME             directory
  l:NAME:TARGET      symbolic link
  h:NAME:TARGET      hard link
"""
import io
import sys
import tarfile


def main():
    out, entries = sys.argv[1], sys.argv[2:]
    with tarfile.open(out, "w:gz", format=tarfile.PAX_FORMAT) as tar:
        for entry in entries:
            kind, rest = entry.split(":", 1)
            if kind == "f":
                name, mode, text = rest.split(":", 2)
                data = text.encode()
                info = tarfile.TarInfo(name)
                info.size, info.mode = len(data), int(mode, 8)
                tar.addfile(info, io.BytesIO(data))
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
