/*
 * Keeps the English texts in one constant array sorted by id and answers lookups with a binary
 * search. The array is built at compile time, and a check of its order runs there too, because the
 * search would miss entries in an unsorted array. Nothing here changes at run time, so lookups
 * need no lock and no set-up call. Some blocks are reached by arithmetic, a base id plus a code,
 * so their entries must keep their exact numbers when texts are added around them.
 */
#include "resources/stringTable.h"

#include <algorithm>
#include <iterator>

namespace {

struct entry {
  uint16_t id;
  // Views a string literal, which lives as long as the program, so a text handed out stays valid
  // and is not freed.
  std::u16string_view text;
};

// Ascending by id (checked at compile time below).
constexpr entry kTable[] = {
    {3, u"n.a."},
    {12, u"New Catalog"},
    // Medium kinds (id = kind + 16).
    {16, u"Local Disk"},
    {17, u"Floppy Disk"},
    {18, u"ZIP Disk"},
    {19, u"Jaz Disk"},
    {20, u"CD-ROM"},
    {21, u"Audio-CD"},
    {22, u"DVD-ROM"},
    {23, u"DVD-RAM"},
    {24, u"DVD Video"},
    {25, u"Server Disk"},
    {26, u"Removable Disk"},
    {27, u"Extended Audio CD"},
    {28, u"iPod"},
    {29, u"Disk Image"},
    {30, u"DVD-R/W"},
    {31, u"Flash Drive"},
    {32, u"DVD+R/W"},
    {33, u"DVD+R"},
    {34, u"MOD"},
    {35, u"BlueRay"},
    {36, u"HD-DVD"},
    {37, u"DVD+R DL"},
    {38, u"LTO Tape"},
    {39, u"BackBlaze B2"},
    {40, u"Amazon S3"},
    {41, u"Dropbox"},
    {42, u"Rezur Udoveraz Catalog"},
    {43, u"SD-Card"},
    {44, u"CF-Card"},
    {45, u"xD-Card"},
    {46, u"microSD-Card"},
    // File systems (id = 50 + file-system code).
    {50, u"HFS (Macintosh Standard)"},
    {51, u"HFS+ (Macintosh Extended)"},
    {52, u"ISO 9660"},
    {53, u"Joliet"},
    {54, u"NTFS (Windows NT4)"},
    {55, u"NTFS5 (Windows 2000)"},
    {56, u"FAT (16bit DOS/Windows)"},
    {57, u"FAT32 (32bit Windows)"},
    {58, u"UFS (Unix File System)"},
    {59, u"Network"},
    {60, u"UDF (Universal Disk Format, DVD)"},
    {61, u"CDFS (CD File System)"},
    {62, u"ProDOS (Apple II)"},
    {63, u"exFAT (extended FAT)"},
    {64, u"APFS (Apple File System, macOS)"},
    {65, u"LTFS (Linear Tape File System)"},
    // File systems of Linux (codes 16 to 21).
    {66, u"ext4 (Linux Fourth Extended File System)"},
    {67, u"ext3 (Linux Extended File System, ext2/ext3)"},
    {68, u"Btrfs (B-Tree File System, Linux)"},
    {69, u"XFS (Linux Journaling File System)"},
    {70, u"ZFS (OpenZFS)"},
    {71, u"Other (Linux or unknown file system)"},
    {72, u"Catalog"},
    // Archive formats.
    {80, u"StuffIt format"},
    {81, u"Compact Pro format"},
    {82, u"Apple Installer format"},
    {83, u"ZIP format"},
    {84, u"ARJ format"},
    {85, u"LHA format"},
    {86, u"Windows Installer Cabinet format"},
    {87, u"tar format"},
    {88, u"image file (ISO)"},
    {94, u"RAR format"},
    {95, u"StuffIt Deluxe format"},
    {8207, u"Items"},
    {8400, u"Copyright"},
    {8454, u" :"},
    // The retry question of the file layer and its verbs.
    {8623, u"When %s %s the following error occurred : %s"},
    {8624, u"copying"},
    {8625, u"moving"},
    {8730, u"various"},
    // Auto-update results.
    {8774, u"was completed successfully in %lu seconds."},
    {8775, u"failed (reason %lu). Consult error log for details."},
    {8776, u"failed. Medium/Disc was not available."},
    {8777, u"failed. Catalog is read-only."},
    {8792,
     u"The URL '%@' could not be found. Please check the URL and try again.\n"
     u"Or send us a logfile, so we can investigate further."},
    {8896, u"7-Zip (.7z)"},
    {8898, u"failed. User canceled."},
    {8917, u"failed. Insufficient free Temp disc space. (%lu)"},
    {8918, u"averted. Catalog is already being updated%@."},
    {8997, u"failed. A needed folder is read-only. (%lu)"},
    {9164, u"Creator"},
    {9210, u", edited or otherwise busy"},
    {9218, u"creating"},
    {9219, u" Do you want to cancel the operation, try again, or continue ?"},
    {9256, u"GNU zip (.gz)"},
    {9263, u"Publication Date"},
    {9264, u"Description"},
    {9304, u"modifying"},
};

// Equal ids fail as well as falling ones: 72 followed by 72 stops the build just as 72 followed by
// 71 does. Gaps, such as the one from 88 to 94, are fine.
constexpr bool ascending() {
  for (size_t i = 1; i < std::size(kTable); ++i)
    if (kTable[i - 1].id >= kTable[i].id) return false;
  return true;
}
static_assert(ascending(), "string table entries must be in ascending id order");

}  // namespace

std::u16string_view resStringText(uint16_t id) {
  auto it = std::lower_bound(std::begin(kTable), std::end(kTable), id,
                             [](const entry& e, uint16_t k) { return e.id < k; });
  // The search gives the first entry whose id is not below the one asked for, which need not be a
  // match. Id 89 stops at 94, so the ids differ and the view is empty. Id 9305 stops at the end,
  // so the end test has to come before it->id is read.
  return it != std::end(kTable) && it->id == id ? it->text : std::u16string_view();
}
