#!/usr/bin/env python3
"""Compares two catalog files block by block with the second reader of the
format (catalogReader.py), for the check that a scan of one folder gives the
same catalog before and after a change of the code.

Usage: catalogCompare.py <catalog file> <catalog file>

The two must agree in every header field, item record, item data entry,
BLOB and catalog text, except what a scan makes fresh each time: the
header's times of the catalog (created, modified, updated), the volume's
free space at the time of the scan, and the catalog texts that hold an id
of the scan (FRESH_TEXTS). Prints each
difference and exits with 1 when there is one, else prints "same catalog".
"""
import struct
import sys

import catalogReader as cr

# The header's times of the catalog, and the volume's free space as the scan
# found it (a shared disk's changes between two scans).
FRESH_HEADER = {"created", "modified", "updated", "freeBytes"}
# Catalog texts by kind that a scan makes fresh: the catalog's own id (31).
FRESH_TEXTS = {31}


def blocks(path):
    data = open(path, "rb").read()
    h = cr.read_header(data)
    items = h["headerSize"]
    item_data = items + h["itemInfoSize"] * h["itemCount"]
    blobs = item_data + h["inSize"]
    texts = blobs + h["blobZoneSize"]
    return {
        "header": h,
        "items": [data[items + i * 36:items + (i + 1) * 36] for i in range(h["itemCount"])],
        "entries": cr.walk_entries(data, item_data, h["inSize"], "item data"),
        "blobs": data[blobs:texts],
        "texts": cr.walk_entries(data, texts, h["ceSize"], "catalog texts"),
    }


def main(a, b):
    x, y = blocks(a), blocks(b)
    out = []
    for key in sorted(set(x["header"]) | set(y["header"])):
        if key not in FRESH_HEADER and x["header"].get(key) != y["header"].get(key):
            out.append("header %s: %s / %s" % (key, x["header"].get(key), y["header"].get(key)))
    if x["items"] != y["items"]:
        diff = [i for i, (p, q) in enumerate(zip(x["items"], y["items"])) if p != q]
        out.append("item records: %d / %d, %d differ (first %s)" % (len(x["items"]), len(y["items"]), len(diff),
                                                                    diff[:1]))
    if x["entries"] != y["entries"]:
        ex = {(i, k): v for i, k, v in x["entries"]}
        ey = {(i, k): v for i, k, v in y["entries"]}
        diff = sorted(k for k in set(ex) | set(ey) if ex.get(k) != ey.get(k))
        out.append("item data: %d entries differ (first %s)" % (len(diff), diff[:5]))
    if x["blobs"] != y["blobs"]:
        out.append("BLOB section: %d / %d bytes, not the same" % (len(x["blobs"]), len(y["blobs"])))
    tx = {k: v for _, k, v in x["texts"] if k not in FRESH_TEXTS}
    ty = {k: v for _, k, v in y["texts"] if k not in FRESH_TEXTS}
    for k in sorted(set(tx) | set(ty)):
        if tx.get(k) != ty.get(k):
            out.append("catalog text %d: %r / %r" % (k, tx.get(k, b"")[:80], ty.get(k, b"")[:80]))
    for line in out:
        print(line)
    if out:
        return 1
    print("same catalog: %d items, %d item data entries, %d BLOB bytes, %d catalog texts" %
          (len(x["items"]), len(x["entries"]), len(x["blobs"]), len(tx)))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1], sys.argv[2]))
    except (cr.FormatError, struct.error, IndexError) as e:
        print("error: %s" % e)
        sys.exit(1)
