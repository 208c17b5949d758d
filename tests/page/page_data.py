#!/usr/bin/env python3
"""Reads the data that a page of `callsift -f html` embeds, without a browser.

    page_data.py lines PAGE          writes the -v lines the page holds
    page_data.py compare PAGE PAGE   exits 1 unless both pages hold the same
                                     lines, index and run data
    page_data.py compare-diff PAGE PAGE
                                     the same for two pages of callsift-diff:
                                     equal once each data element is inflated

The call list's records are chunks of two elements each: base64 of a gzip
member of the chunk's -v lines, then base64 of a gzip member of its index (six
LEB128 numbers a record). Two writers may compress differently, so pages are
compared by what their data inflates to, not by their bytes. Python's
standard library only.
"""

import base64
import gzip
import json
import re
import sys
import zlib

_CHUNK = re.compile(rb'<script\b[^>]*\bclass="callsift-(lines|index)"[^>]*>([^<]*)</script>')
_DIFF_DATA = re.compile(rb'(<script\b[^>]*\bclass="callsift-diff-(?:ops|lines)"[^>]*>)([^<]*)(</script>)')
_RUN = re.compile(rb'<script\b[^>]*\bid="callsift-run"[^>]*>([^<]*)</script>')
INDEX_FIELDS = 6


class PageDataError(Exception):
    pass


def leb128_numbers(data):
    """The unsigned LEB128 numbers in `data`, in order."""
    numbers = []
    value = shift = 0
    for byte in data:
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            numbers.append(value)
            value = shift = 0
    if shift:
        raise PageDataError("the index ends inside a number")
    return numbers


class PageData:
    """A page's inflated data: `lines` and `index` (bytes, all chunks joined),
    `chunks` (how many) and `run` (the parsed run JSON)."""

    def __init__(self, html):
        elements = _CHUNK.findall(html)
        if len(elements) % 2:
            raise PageDataError("a chunk's lines or index element is missing")
        lines = []
        index = []
        for number, at in enumerate(range(0, len(elements), 2)):
            (kind_a, text_a), (kind_b, text_b) = elements[at], elements[at + 1]
            if (kind_a, kind_b) != (b"lines", b"index"):
                raise PageDataError(f"chunk {number}: elements {kind_a!r}, {kind_b!r} out of order")
            chunk_lines = gzip.decompress(base64.b64decode(b"".join(text_a.split()), validate=True))
            chunk_index = gzip.decompress(base64.b64decode(b"".join(text_b.split()), validate=True))
            numbers = leb128_numbers(chunk_index)
            records = chunk_lines.count(b"\n")
            if len(numbers) != records * INDEX_FIELDS or (chunk_lines and not chunk_lines.endswith(b"\n")):
                raise PageDataError(f"chunk {number}: {records} lines but "
                                    f"{len(numbers) / INDEX_FIELDS:g} index records")
            lines.append(chunk_lines)
            index.append(chunk_index)
        self.chunks = len(elements) // 2
        self.lines = b"".join(lines)
        self.index = b"".join(index)
        run = _RUN.findall(html)
        if len(run) != 1:
            raise PageDataError(f"{len(run)} run data elements, not one")
        self.run = json.loads(run[0])

    @classmethod
    def read(cls, path):
        with open(path, "rb") as page:
            return cls(page.read())


def first_difference(a, b):
    """The 0-based number of the first line where `a` and `b` differ."""
    a_lines = a.split(b"\n")
    b_lines = b.split(b"\n")
    for number, (line_a, line_b) in enumerate(zip(a_lines, b_lines)):
        if line_a != line_b:
            return number
    return min(len(a_lines), len(b_lines))


def compare(path_a, path_b):
    """Messages on every way the two pages' data differ; empty when alike."""
    a = PageData.read(path_a)
    b = PageData.read(path_b)
    differences = []
    if a.lines != b.lines:
        differences.append(f"the lines differ from line {first_difference(a.lines, b.lines) + 1}")
    if a.index != b.index:
        at = next((i for i, (x, y) in enumerate(zip(a.index, b.index)) if x != y),
                  min(len(a.index), len(b.index)))
        differences.append(f"the index bytes differ from byte {at}")
    if a.run != b.run:
        keys = sorted(k for k in a.run.keys() | b.run.keys() if a.run.get(k) != b.run.get(k))
        differences.append("the run data differs in " + ", ".join(keys))
    return differences


def inflated_diff_page(path):
    """A callsift-diff page with each data element's base64 of a compressed
    stream replaced by the text it inflates to."""
    with open(path, "rb") as page:
        html = page.read()

    def inflate(match):
        data = base64.b64decode(b"".join(match.group(2).split()), validate=True)
        # gzip or zlib framing, whichever the writer chose.
        return match.group(1) + zlib.decompress(data, 47) + match.group(3)

    inflated, elements = _DIFF_DATA.subn(inflate, html)
    if elements == 0:
        raise PageDataError(f"{path}: no data elements of callsift-diff")
    return inflated


def compare_diff_pages(path_a, path_b):
    a = inflated_diff_page(path_a)
    b = inflated_diff_page(path_b)
    if a == b:
        return []
    return [f"the inflated pages differ from line {first_difference(a, b) + 1}"]


def main(argv):
    try:
        if len(argv) == 3 and argv[1] == "lines":
            sys.stdout.buffer.write(PageData.read(argv[2]).lines)
            return 0
        if len(argv) == 4 and argv[1] == "compare":
            differences = compare(argv[2], argv[3])
            for difference in differences:
                print(f"{argv[2]} and {argv[3]}: {difference}")
            return 1 if differences else 0
        if len(argv) == 4 and argv[1] == "compare-diff":
            differences = compare_diff_pages(argv[2], argv[3])
            for difference in differences:
                print(f"{argv[2]} and {argv[3]}: {difference}")
            return 1 if differences else 0
    except (OSError, ValueError, EOFError, zlib.error, PageDataError) as error:
        print(f"page_data.py: {error}", file=sys.stderr)
        return 1
    print("usage: page_data.py lines PAGE | compare PAGE PAGE | compare-diff PAGE PAGE", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
