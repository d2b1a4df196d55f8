#!/usr/bin/python3
# Reads a compound document with olefile and writes each of its streams to a folder, so the
# tests can compare what a widely used reader finds with what was written.
import os
import sys

import olefile


def shown(name):
    return "".join("\\x%02x" % ord(c) if ord(c) < 32 else c for c in name)


def main():
    path, out = sys.argv[1], sys.argv[2]
    if not olefile.isOleFile(path):
        print("not a compound document")
        return 2
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    for n, entry in enumerate(ole.listdir(streams=True, storages=False)):
        name = "/".join(entry)
        data = ole.openstream(entry).read()
        if len(data) != ole.get_size(entry):
            print("short stream", shown(name))
            return 3
        with open(os.path.join(out, "%d.bin" % n), "wb") as f:
            f.write(data)
        print(n, shown(name), len(data))
    ole.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
