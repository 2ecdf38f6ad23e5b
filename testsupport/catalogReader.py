#!/usr/bin/env python3
"""A second reader of catalog files, written from the file format's tables
alone, for the tests of the catalog writer.

Usage: catalogReader.py <catalog file> [ID:TYPE ...]

Reads the header block of the 32-bit form (format 2, 144 bytes), its
big-endian twin (format 3) or the 64-bit form (format 4, 200 bytes), then
walks the five blocks: item records, item data, BLOB section, catalog texts.
Prints one "name=value" line per header field and per block fact, and exits
with 1 and a line "error: ..." at the first thing that breaks the format.
Each ID:TYPE asked for prints "entry.ID.TYPE=<hex of its data>" when the
item data holds that entry.
"""
import struct
import sys

GUARD = 0xA5A5A5A5


class FormatError(Exception):
    pass


def need(cond, what):
    if not cond:
        raise FormatError(what)


def read_header(data):
    """The header fields by the form's table, and the form."""
    h = {}
    if len(data) >= 84 and data[0:8] == b"2YELSNAT" and struct.unpack_from("<I", data, 80)[0] == GUARD:
        need(len(data) >= 200, "64-bit header shorter than 200 bytes")
        u32 = lambda o: struct.unpack_from("<I", data, o)[0]
        u64 = lambda o: struct.unpack_from("<Q", data, o)[0]
        h["format"] = 4
        h["formatRevision"] = u64(8)
        h["fileCount"] = u64(16)
        h["folderCount"] = u64(24)
        h["capacity"] = u64(32)
        h["freeBytes"] = u64(40)
        h["mediumKind"] = u32(48)
        h["fileSystem"] = u32(52)
        h["itemCount"] = u64(56)
        h["volumeCreated"] = u32(64)
        h["volumeModified"] = u32(68)
        h["created"] = u32(72)
        h["modified"] = u32(76)
        h["headerSize"] = u32(84)
        h["ceSize"] = u32(88)
        h["itemInfoSize"] = u32(92)
        h["inSize"] = u64(96)
        h["blobZoneSize"] = u64(104)
        h["flags"] = u32(128)
        h["createdBy"] = u32(132)
        h["modifiedBy"] = u32(136)
        h["catOptions"] = u32(140)
        h["fileWord2"] = u32(144)
        h["fileWord3"] = u32(148)
        h["updated"] = u32(152)
        h["updatedBy"] = u32(156)
        zeros = [(112, 128), (160, 200)]
        need(h["headerSize"] == 200, "64-bit header size is not 200")
        need(h["flags"] & 0x1000, "64-bit flags without bit 12")
        need(not h["flags"] & 0xD0000000, "64-bit flags with a legacy bit")
    else:
        need(len(data) >= 144, "no header block")
        need(struct.unpack_from("<I", data, 60)[0] == GUARD, "no guard word at 60")
        need(data[0:4] in (b"LSNT", b"TNSL"), "first magic")
        if data[4:8] == b"PVXO":
            e, h["format"] = "<", 2
        elif data[4:8] == b"VPOX":
            e, h["format"] = ">", 3
        else:
            raise FormatError("second magic")
        u32 = lambda o: struct.unpack_from(e + "I", data, o)[0]
        u64 = lambda o: struct.unpack_from(e + "Q", data, o)[0]
        h["fileCount"] = u32(8)
        h["folderCount"] = u32(12)
        h["capacity"] = u64(16)
        h["freeBytes"] = u64(24)
        h["itemCount"] = u32(32)
        h["volumeCreated"] = u32(36)
        h["volumeModified"] = u32(40)
        h["created"] = u32(44)
        h["modified"] = u32(48)
        h["mediumKind"] = u32(52)
        h["fileSystem"] = u32(56)
        h["headerSize"] = u32(64)
        h["ceSize"] = u32(68)
        h["itemInfoSize"] = u32(72)
        h["inSize"] = u32(76)
        h["blobZoneSize"] = u32(80)
        h["flags"] = u32(100)
        h["createdBy"] = u32(104)
        h["modifiedBy"] = u32(108)
        h["catOptions"] = u32(112)
        h["fileWord2"] = u32(116)
        h["formatRevision"] = u32(120)
        h["fileWord3"] = u32(124)
        zeros = [(84, 100), (128, 144)]
        need(h["headerSize"] == 144, "32-bit header size is not 144")
    for a, b in zeros:
        need(data[a:b] == bytes(b - a), "bytes %d to %d are not zero" % (a, b - 1))
    need(h["formatRevision"] == 2, "format revision is not 2")
    need(h["modifiedBy"] == 0x57070807, "not written by this version")
    need(h["catOptions"] & (1 << 29), "option bit 29 not set")
    return h


def walk_entries(data, start, length, what):
    """The entries {u32 id, u32 length, u32 type, data} of a block, tiling it."""
    entries = []
    off, end = start, start + length
    while off < end:
        need(end - off >= 12, what + ": an entry header cut off")
        ident, n, kind = struct.unpack_from("<III", data, off)
        need(off + 12 + n <= end, what + ": an entry runs past the block")
        need(kind <= 0x20000, what + ": entry type above 0x20000")
        if entries:
            need(ident >= entries[-1][0], what + ": ids not ascending")
            need(not (ident == entries[-1][0] and kind in [k for i, k, _ in entries if i == ident]),
                 what + ": a type twice for one id")
        entries.append((ident, kind, data[off + 12:off + 12 + n]))
        off += 12 + n
    return entries


def read_items(data, h):
    size, count = h["itemInfoSize"], h["itemCount"]
    need(size == 36, "item records are not 36 bytes")
    seen = {0}
    last = 0
    folders = 0
    for i in range(count):
        ident, parent, _size, flags = struct.unpack_from("<IIQI", data, h["headerSize"] + i * size)
        need(ident > last, "item ids not ascending")
        need(parent in seen, "an item ahead of its parent")
        seen.add(ident)
        last = ident
        folders += 1 if flags & 0x80000000 else 0
    return folders


def read_blobs(data, start, length):
    """The BLOB section: its header, gap, index header, index and data."""
    need(data[start:start + 4] == b"DAED" and data[start + 4:start + 8] == b"FEEB", "BLOB section magics")
    header, gap, count, total = struct.unpack_from("<IIIQ", data, start + 8)
    need(header == 32, "BLOB header size")
    need(data[start + 28:start + 32] == b"PVXO", "BLOB format tag")
    index = start + 32 + gap
    need(data[start + 32:index] == bytes(gap), "the BLOB gap is not zero")
    need(data[index:index + 8] == b"TAEMFAOL", "BLOB index magics")
    ih, icount, esize = struct.unpack_from("<III", data, index + 8)
    need(ih == 20 and icount == count and esize == 12, "BLOB index header")
    sizes, last = 0, 0
    for i in range(count):
        item, _kind, n = struct.unpack_from("<III", data, index + 20 + 12 * i)
        need(item >= last, "BLOB entries not in item order")
        last = item
        sizes += n
    need(sizes == total, "BLOB sizes do not add up to the total")
    need(index + 20 + 12 * count + total == start + length, "BLOB section length")
    return count, gap


def main(path, wanted=()):
    with open(path, "rb") as f:
        data = f.read()
    h = read_header(data)
    items = h["headerSize"]
    item_data = items + h["itemInfoSize"] * h["itemCount"]
    blobs = item_data + h["inSize"]
    texts = blobs + h["blobZoneSize"]
    end = texts + h["ceSize"]
    need(end == len(data), "the blocks do not end where the file does (%d, %d)" % (end, len(data)))
    if h["format"] == 2:
        need(len(data) <= 0xFFFFFFFF, "a 32-bit file beyond 4 GiB")
    folders = read_items(data, h)
    entries = walk_entries(data, item_data, h["inSize"], "item data")
    blob_count, gap = read_blobs(data, blobs, h["blobZoneSize"]) if h["blobZoneSize"] else (0, 0)
    ce = walk_entries(data, texts, h["ceSize"], "catalog texts")
    need(len({i for i, _, _ in ce}) <= 1, "catalog texts of more than one catalog")
    need(all(k != 41 for _, k, _ in ce), "the shortcut target stored in the file")
    for key, value in h.items():
        print("%s=%d" % (key, value))
    print("itemBlock=%d" % items)
    print("itemDataBlock=%d" % item_data)
    print("blobSection=%d" % blobs)
    print("textBlock=%d" % texts)
    print("fileSize=%d" % len(data))
    print("folderRecords=%d" % folders)
    print("itemEntries=%d" % len(entries))
    print("blobs=%d" % blob_count)
    print("blobGap=%d" % gap)
    print("textEntries=%d" % len(ce))
    for _, kind, value in ce:
        if kind == 5:
            print("fileName=%s" % value.decode("utf-8", "replace"))
    if wanted:
        asked = {tuple(int(x) for x in w.split(":")) for w in wanted}
        for ident, kind, value in entries:
            if (ident, kind) in asked:
                print("entry.%d.%d=%s" % (ident, kind, value.hex()))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1], sys.argv[2:]))
    except FormatError as e:
        print("error: %s" % e)
        sys.exit(1)
    except (IndexError, struct.error) as e:
        print("error: cut short (%s)" % e)
        sys.exit(1)
