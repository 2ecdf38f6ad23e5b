#!/usr/bin/env python3
"""A second reader of album files, written from the file format's tables with
xml.etree: it prints every value of the file as one line "key=hex", the hex
being the value's UTF-8 bytes, so that names holding any character compare
exactly. Keys: albumName, numItems, albumLabel, savedItems (when present),
then per item: item, uuid, itemID, iName, iCrRWDate, iPFolder (those the
entry has). Exit code 2 when the file is no well-formed album."""
import sys
import xml.etree.ElementTree as ET


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf") or b"\r" in data or not data.endswith(b"\n"):
        print("layout: byte-order mark, CR or no final LF", file=sys.stderr)
        return 2
    if not data.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\n<VeskoraAlbum>\n'):
        print("layout: declaration or root line", file=sys.stderr)
        return 2
    try:
        root = ET.fromstring(data)
    except ET.ParseError as e:
        print("not well-formed: %s" % e, file=sys.stderr)
        return 2
    if root.tag != "VeskoraAlbum":
        return 2
    out = []

    def put(key, text):
        out.append("%s=%s" % (key, (text or "").encode("utf-8", "surrogatepass").hex()))

    head = [c.tag for c in root if c.tag != "item"]
    if head[:3] != ["albumName", "numItems", "albumLabel"]:
        print("head elements: %r" % head, file=sys.stderr)
        return 2
    for tag in ("albumName", "numItems", "albumLabel", "savedItems"):
        e = root.find(tag)
        if e is not None:
            put(tag, e.text)
    for item in root.findall("item"):
        out.append("item=")
        for e in item:
            put(e.tag, e.text)
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
