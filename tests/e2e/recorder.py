#!/usr/bin/env python3
"""Stands in for the default browser and mail client inside the sandbox: it only records.

The sandbox's mimeapps.list makes this the handler of http, https and mailto addresses; each
invocation appends its arguments (normally the one address, from %u) as one JSON line. A test may
make it the handler of a file type too (Sandbox.add_type_handler): for each argument that names a
local file it then also records the file's size and SHA-256 as they were when it was handed over,
since its owner may delete or change the file later.
"""

import argparse
import hashlib
import json
import sys
import time
from pathlib import Path
from urllib.parse import unquote, urlsplit


def local_file(arg):
    """The path that arg names (a path or a file: address), or None."""
    if arg.startswith("file://"):
        split = urlsplit(arg)
        if split.netloc not in ("", "localhost"):
            return None
        return Path(unquote(split.path))
    if arg.startswith("/"):
        return Path(arg)
    return None


def describe(path):
    try:
        data = path.read_bytes()
    except OSError as error:
        return {"path": str(path), "error": str(error)}
    return {"path": str(path), "size": len(data), "sha256": hashlib.sha256(data).hexdigest()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("args", nargs="*")
    args = parser.parse_args()
    record = {"time": time.time(), "args": args.args}
    files = [describe(p) for p in map(local_file, args.args) if p is not None]
    if files:
        record["files"] = files
    with open(args.out, "a", encoding="utf-8") as f:
        f.write(json.dumps(record, ensure_ascii=False) + "\n")
    # Shown on the demo's terminal; the tests read the file.
    print(f"recorder: {' '.join(args.args)}", file=sys.stderr)


if __name__ == "__main__":
    main()
