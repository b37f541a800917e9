#!/usr/bin/env python3
"""Prints a file that `reg export` wrote (UTF-16 with a byte-order mark) as
one line per value, "KEY|NAME|DATA", NAME "@" for a key's default value and
string data without its quotes and escapes, so that shell tests can compare
registry keys, Japanese data included.

Usage: reg-lines.py FILE.reg
"""
import re
import sys


def unescape(text):
    return re.sub(r"\\(.)", r"\1", text)


def main():
    key = None
    with open(sys.argv[1], encoding="utf-16") as f:
        for line in f.read().splitlines():
            if line.startswith("[") and line.endswith("]"):
                key = line[1:-1]
                continue
            m = re.match(r'^(@|"((?:[^"\\]|\\.)*)")=(.*)$', line)
            if key is None or not m:
                continue
            name = "@" if m.group(1) == "@" else unescape(m.group(2))
            data = m.group(3)
            if len(data) >= 2 and data.startswith('"') and data.endswith('"'):
                data = unescape(data[1:-1])
            print(f"{key}|{name}|{data}")


if __name__ == "__main__":
    main()
