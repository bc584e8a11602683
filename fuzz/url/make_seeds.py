#!/usr/bin/env python3
"""Writes seed corpora for the URL fuzz targets from the shared test data.

usage: make_seeds.py <shared dir> <output dir>   (creates <output>/url_parse and <output>/url_pattern)
"""
import json
import os
import re
import sys


def lone_surrogates_to_fffd(text):
    # The pattern data holds lone surrogate escapes that a JSON reader for UTF-8 refuses.
    return re.sub(r'\\u(d[89ab][0-9a-f]{2})(?!\\u[dD][c-fC-F])|(?<!\\u[dD][89abAB][0-9a-fA-F]{2})\\u(d[c-f][0-9a-f]{2})',
                  r'\\ufffd', text, flags=re.IGNORECASE)


def write(folder, index, data):
    with open(os.path.join(folder, "seed%04d" % index), "wb") as f:
        f.write(data)


def main():
    shared, out = sys.argv[1], sys.argv[2]
    parse_dir = os.path.join(out, "url_parse")
    pattern_dir = os.path.join(out, "url_pattern")
    os.makedirs(parse_dir, exist_ok=True)
    os.makedirs(pattern_dir, exist_ok=True)
    with open(os.path.join(shared, "testdata/wpt/url/urltestdata.json"), encoding="utf-8") as f:
        cases = [c for c in json.load(f) if isinstance(c, dict)]
    for i, c in enumerate(cases):
        data = c["input"].encode("utf-8", "replace")
        if c.get("base"):
            data += b"\0" + c["base"].encode("utf-8", "replace")
        write(parse_dir, i, data)
    with open(os.path.join(shared, "testdata/wpt/urlpattern/urlpatterntestdata.json"), encoding="utf-8") as f:
        entries = json.loads(lone_surrogates_to_fffd(f.read()))
    n = 0
    for e in entries:
        if not e["pattern"]:
            continue
        first = e["pattern"][0]
        inputs = e.get("inputs") or []
        match = inputs[0] if inputs and isinstance(inputs[0], str) else ""
        if isinstance(first, str):
            mode = 1 if len(e["pattern"]) > 1 and isinstance(e["pattern"][1], str) else 0
            write(pattern_dir, n, bytes([mode]) + first.encode("utf-8", "replace") + b"\0" + match.encode("utf-8", "replace"))
            n += 1
        else:
            for k, name in enumerate(["protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"]):
                if isinstance(first.get(name), str):
                    write(pattern_dir, n, bytes([8 + k if k < 2 else k]) + first[name].encode("utf-8", "replace"))
                    n += 1


if __name__ == "__main__":
    main()
