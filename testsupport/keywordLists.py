#!/usr/bin/env python3
"""Reads the two keyword list files as an outside program would and compares
their trees with the one the program's own readers gave.

Usage: keywordLists.py <list.xml> <list.txt> <expected tree>

The expected tree has one entry a line: its depth (1 at the top), a blank,
its text. The XML list has no root element: it is read with an added root
(xml.etree), and that rooted text must also pass `xmllint --noout` when
xmllint is installed. The tab list is read by hand: CR LF after every line,
one TAB per level. Exit 0 when everything agrees; otherwise the first
difference is printed and the exit code is 1.
"""
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def fail(message):
    print(message)
    sys.exit(1)


def xml_tree(raw):
    if b"\r" in raw:
        fail("xml: a CR in the file")
    lines = raw.split(b"\n")
    if lines[-1] != b"":
        fail("xml: the last line has no LF")
    if any(line[:1] in (b" ", b"\t") for line in lines):
        fail("xml: an indented line")
    declaration = b'<?xml version="1.0" encoding="UTF-8"?>'
    if lines[0] != declaration:
        fail("xml: line 1 is not the declaration")
    rooted = declaration + b"\n<root>" + b"\n".join(lines[1:]) + b"</root>\n"
    root = ET.fromstring(rooted)
    names = [child.tag for child in root]
    if names != ["program-id", "keywordVersion", "keywordDate", "keywordList"]:
        fail("xml: header elements %r" % names)
    if root.find("keywordVersion").text != "126289684":
        fail("xml: version")
    kwlist = root.find("keywordList")
    head = [child.tag for child in kwlist][:2]
    if head != ["keywordCount", "keywordChilds"]:
        fail("xml: keywordList starts with %r" % head)
    entries = []
    stack = [(child, 1) for child in reversed(list(kwlist)[2:])]
    while stack:
        element, depth = stack.pop()
        if element.tag == "kwd":
            entries.append((depth, element.text or ""))
        elif element.tag == "kwg%d" % depth:
            entries.append((depth, element.get("name")))
            stack.extend((child, depth + 1) for child in reversed(list(element)))
        else:
            fail("xml: element %s at depth %d" % (element.tag, depth))
    if int(kwlist.find("keywordCount").text) != len(entries):
        fail("xml: keywordCount %s for %d entries" % (kwlist.find("keywordCount").text, len(entries)))
    nested = sum(1 for depth, _ in entries if depth > 1)
    if int(kwlist.find("keywordChilds").text) != nested:
        fail("xml: keywordChilds %s for %d nested entries" % (kwlist.find("keywordChilds").text, nested))
    return entries, rooted


def text_tree(raw):
    if raw and not raw.endswith(b"\r\n"):
        fail("txt: the last line has no CR LF")
    entries = []
    for line in raw.split(b"\r\n")[:-1]:
        if b"\r" in line or b"\n" in line:
            fail("txt: a lone line break")
        text = line.lstrip(b"\t")
        entries.append((len(line) - len(text) + 1, text.decode("utf-8")))
    return entries


def main():
    xml_path, text_path, expected_path = sys.argv[1:4]
    with open(expected_path, "rb") as f:
        expected = []
        for line in f.read().decode("utf-8").split("\n")[:-1]:
            depth, _, text = line.partition(" ")
            expected.append((int(depth), text))
    with open(xml_path, "rb") as f:
        from_xml, rooted = xml_tree(f.read())
    with open(text_path, "rb") as f:
        from_text = text_tree(f.read())
    for name, got in (("xml", from_xml), ("txt", from_text)):
        if got != expected:
            for i, (a, b) in enumerate(zip(got, expected)):
                if a != b:
                    fail("%s: entry %d is %r, our readers gave %r" % (name, i, a, b))
            fail("%s: %d entries, our readers gave %d" % (name, len(got), len(expected)))
    if shutil.which("xmllint"):
        with tempfile.NamedTemporaryFile(suffix=".xml") as f:
            f.write(rooted)
            f.flush()
            if subprocess.run(["xmllint", "--noout", f.name]).returncode != 0:
                fail("xmllint refused the rooted list")
    print("%d entries agree" % len(expected))


if __name__ == "__main__":
    main()
