#!/usr/bin/env python3
"""Stands in for the default browser and mail client inside the sandbox: it only records.

The sandbox's mimeapps.list makes this the handler of http, https and mailto addresses; each
invocation appends its arguments (normally the one address, from %u) as one JSON line.
"""

import argparse
import json
import sys
import time


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("args", nargs="*")
    args = parser.parse_args()
    with open(args.out, "a", encoding="utf-8") as f:
        f.write(json.dumps({"time": time.time(), "args": args.args}, ensure_ascii=False) + "\n")
    # Shown on the demo's terminal; the tests read the file.
    print(f"recorder: {' '.join(args.args)}", file=sys.stderr)


if __name__ == "__main__":
    main()
