// File type engine: type codes, kind tests and kind descriptions.
#include "system/fileTypeEngine.h"

#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/mimeInfo.h"
#include "platform/sysInfo.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/rawEndings.h"
#include "core/lockLoop.h"

// Turns the end of a path, or the first bytes of a file, into a 32-bit type code and answers
// questions about that code from tables built at compile time. Codes go through one hash table
// whose bits say which kinds a code belongs to; a second table does the same for whole path
// endings, without going through a code. The Mac type look-ups answer only between ftInitTypeTable
// and ftRelease, because they check that the table below has rows. Kind descriptions come from the
// platform's MIME database and are kept in a cache under one lock until it is too old or released.
DA ftTypeTable{};

namespace {

// One row: an extension code with the Mac type and creator that belong to it. ftInitTypeTable
// hands rows to the array engine as raw elements of sizeof(ftTypeRow), so the layout must stay
// free of padding.
struct ftTypeRow {
  uint32_t ext;
  uint32_t macType;
  uint32_t creator;
};
static_assert(sizeof(ftTypeRow) == 12, "type table rows are 12 bytes");

// A remapped long extension: the one or two codes that the extension rule
// gives for it, the ending the path must have, and the two outcomes.
struct ftLongRow {
  // Both codes lead to the same row. "x.afdesign" is cut to its last four characters and arrives
  // as SIGN (code2), while AFDE (code1) is also the row's result. A code2 of 0 means there is no
  // second code.
  uint32_t code1;
  uint32_t code2;
  // Compared with the end of the whole path, so it may reach back past the last dot, as
  // "descript.ion" and ".d.ts" do. The rows' endings are ASCII.
  const char16_t* ending;
  // The result when the path has the ending. For ".d.ts" the sense is turned round: the ending
  // gives ftNoCode, and any other .TS path keeps its code.
  uint32_t whenEnding;
  uint32_t otherwise;
};

// ---- the tables, as designed ---------------------------------------------------------------------

constexpr ftTypeRow kTypeRows[57] = {
    {ftCode(".C"), ftCode("TEXT"), ftCode("CWIE")},
    {ftCode(".H"), ftCode("TEXT"), ftCode("CWIE")},
    {ftCode(".CDA"), ftCode("auCD"), ftCode("KRVZ")},
    {ftCode(".HLV"), ftCode("HLVN"), ftCode("KRVZ")},
    {ftCode(".MID"), ftCode("Midi"), ftCode("ttxt")},
    {ftCode(".AIF"), ftCode("AIFF"), ftCode("SNDM")},
    {ftCode(".WAV"), ftCode("WAV"), ftCode("SNDM")},
    {ftCode(".AU"), ftCode("ULAW"), ftCode("SNDM")},
    {ftCode(".MP3"), ftCode("MPG3"), ftCode("hook")},
    {ftCode(".M4A"), ftCode("M4A"), ftCode("hook")},
    {ftCode("MOOV"), ftCode("MooV"), ftCode("TVOD")},
    {ftCode(".MOV"), ftCode("MooV"), ftCode("TVOD")},
    {ftCode(".MP4"), ftCode("MooV"), ftCode("TVOD")},
    {ftCode(".M4V"), ftCode("MooV"), ftCode("TVOD")},
    {ftCode(".MPG"), ftCode("MPEG"), ftCode("TVOD")},
    {ftCode("MPEG"), ftCode("MPEG"), ftCode("TVOD")},
    {ftCode(".MPV"), ftCode("MPV"), ftCode("TVOD")},
    {ftCode(".M2V"), ftCode("MPEG"), ftCode("TVOD")},
    {ftCode("M2TS"), ftCode("MPEG"), ftCode("TVOD")},
    {ftCode(".TS"), ftCode("MPEG"), ftCode("TVOD")},
    {ftCode(".AVI"), ftCode("AVI"), ftCode("")},
    {ftCode(".FLV"), ftCode("FLV"), ftCode("")},
    {ftCode(".TXT"), ftCode("TEXT"), ftCode("ttxt")},
    {ftCode("HTML"), ftCode("TEXT"), ftCode("MOS!")},
    {ftCode(".HTM"), ftCode("TEXT"), ftCode("MOS!")},
    {ftCode(".XML"), ftCode("XML"), ftCode("")},
    {ftCode(".RTF"), ftCode("TEXT"), ftCode("MSWD")},
    {ftCode(".EPS"), ftCode("EPS"), ftCode("")},
    {ftCode(".PDF"), ftCode("PDF"), ftCode("CARO")},
    {ftCode(".DOC"), ftCode("W8BN"), ftCode("MSWD")},
    {ftCode(".PPT"), ftCode("SLD8"), ftCode("PPT3")},
    {ftCode(".XLS"), ftCode("XLS8"), ftCode("XCEL")},
    {ftCode(".BIN"), ftCode("BINA"), ftCode("MB2P")},
    {ftCode(".ZIP"), ftCode("ZIP"), ftCode("ZIP")},
    {ftCode(".TAR"), ftCode("TARF"), ftCode("TAR!")},
    {ftCode(".GZ"), ftCode("Gzip"), ftCode("Gzip")},
    {ftCode(".Z"), ftCode("ZIVM"), ftCode("LZIV")},
    {ftCode(".SEA"), ftCode("APPL"), ftCode("SITx")},
    {ftCode(".SIT"), ftCode("SIT!"), ftCode("SIT!")},
    {ftCode(".HQX"), ftCode("TEXT"), ftCode("SITx")},
    {ftCode(".RAR"), ftCode("RAR"), ftCode("RAR")},
    {ftCode(".ARJ"), ftCode("ARJ"), ftCode("ARJ")},
    {ftCode(".LHA"), ftCode("LHA"), ftCode("LHA")},
    {ftCode(".CAB"), ftCode("CAB"), ftCode("CAB")},
    {ftCode(".ISO"), ftCode("ISO"), ftCode("ISO")},
    {ftCode(".DMG"), ftCode("DMG"), ftCode("DMG")},
    {ftCode(".7Z"), ftCode("7z"), ftCode("7z")},
    {ftCode("TIFF"), ftCode("TIFF"), ftCode("GKON")},
    {ftCode(".TIF"), ftCode("TIFF"), ftCode("GKON")},
    {ftCode(".BMP"), ftCode("BMPp"), ftCode("GKON")},
    {ftCode(".PCT"), ftCode("PICT"), ftCode("ttxt")},
    {ftCode("PICT"), ftCode("PICT"), ftCode("ttxt")},
    {ftCode("JPEG"), ftCode("JPEG"), ftCode("GKON")},
    {ftCode(".JPG"), ftCode("JPEG"), ftCode("GKON")},
    {ftCode(".GIF"), ftCode("GIF"), ftCode("GKON")},
    {ftCode(".PNG"), ftCode("PNGf"), ftCode("GKON")},
    {ftCode(".PSD"), ftCode("PSD"), ftCode("GKON")},
};
// The sets may overlap, since makeKinds ORs their bits together: .TIF stands here and in kSetImage
// and ends up with both kinds. A code within a set needs to be listed once only.
constexpr uint32_t kSetRaw[37] = {ftCode(".3FR"), ftCode(".ARI"), ftCode(".ARW"), ftCode(".BAY"), ftCode(".CAP"), ftCode(".CR2"), ftCode(".CR3"), ftCode(".CRW"), ftCode(".DCR"), ftCode(".DCS"), ftCode(".DNG"), ftCode(".DRF"), ftCode(".ERF"), ftCode(".FFF"), ftCode(".IIQ"), ftCode(".K25"), ftCode(".KDC"), ftCode(".MEF"), ftCode(".MOS"), ftCode(".MRW"), ftCode(".NEF"), ftCode(".NRW"), ftCode(".ORF"), ftCode(".ORI"), ftCode(".PEF"), ftCode(".PTX"), ftCode(".PXN"), ftCode(".RAF"), ftCode(".RAW"), ftCode(".RW2"), ftCode(".RWL"), ftCode(".RWZ"), ftCode(".SR2"), ftCode(".SRF"), ftCode(".SRW"), ftCode(".TIF"), ftCode(".X3F")};
constexpr uint32_t kSetImage[37] = {ftCode(".BMP"), ftCode(".COF"), ftCode(".DCM"), ftCode(".EPS"), ftCode(".EXR"), ftCode(".GIF"), ftCode(".GPR"), ftCode(".HIF"), ftCode(".ICO"), ftCode(".J2K"), ftCode(".JP2"), ftCode(".JPF"), ftCode(".JPG"), ftCode(".JPM"), ftCode(".JPS"), ftCode(".JPX"), ftCode(".JXL"), ftCode(".MPO"), ftCode(".PCT"), ftCode(".PNG"), ftCode(".PPM"), ftCode(".PS"), ftCode(".PSB"), ftCode(".PSD"), ftCode(".TGA"), ftCode(".TIF"), ftCode("AFDE"), ftCode("AFPH"), ftCode("AFPU"), ftCode("AVIF"), ftCode("HEIC"), ftCode("HEIF"), ftCode("INSP"), ftCode("JPEG"), ftCode("PICT"), ftCode("TIFF"), ftCode("WEBP")};
constexpr uint32_t kSetVideo[28] = {ftCode(".3GP"), ftCode(".AVI"), ftCode(".CRM"), ftCode(".DV"), ftCode(".FLV"), ftCode(".M2V"), ftCode(".M4V"), ftCode(".MKV"), ftCode(".MOV"), ftCode(".MP4"), ftCode(".MPG"), ftCode(".MPV"), ftCode(".MTS"), ftCode(".MXF"), ftCode(".NEV"), ftCode(".QT"), ftCode(".R3D"), ftCode(".TS"), ftCode(".VOB"), ftCode(".WMV"), ftCode("BRAW"), ftCode("DIVX"), ftCode("GIFV"), ftCode("INSV"), ftCode("M2TS"), ftCode("MOOV"), ftCode("MPEG"), ftCode("WEBM")};
constexpr uint32_t kSetAudio[16] = {ftCode(".AAC"), ftCode(".AIF"), ftCode(".BWF"), ftCode(".CDA"), ftCode(".DFF"), ftCode(".DSF"), ftCode(".DSS"), ftCode(".M4A"), ftCode(".M4B"), ftCode(".M4P"), ftCode(".MP3"), ftCode(".OGG"), ftCode(".WAV"), ftCode(".WMA"), ftCode("AIFF"), ftCode("FLAC")};
constexpr uint32_t kSetAvMedia[21] = {ftCode(".3GP"), ftCode(".AAC"), ftCode(".AIF"), ftCode(".AU"), ftCode(".AVI"), ftCode(".DV"), ftCode(".M2V"), ftCode(".M4A"), ftCode(".M4B"), ftCode(".M4P"), ftCode(".M4V"), ftCode(".MOV"), ftCode(".MP3"), ftCode(".MP4"), ftCode(".MPG"), ftCode(".MPV"), ftCode(".QT"), ftCode(".WAV"), ftCode("AIFF"), ftCode("MOOV"), ftCode("MPEG")};
constexpr uint32_t kSetDocument[42] = {ftCode(".AI"), ftCode(".BAT"), ftCode(".C"), ftCode(".CPP"), ftCode(".CSS"), ftCode(".CSV"), ftCode(".DIZ"), ftCode(".DOC"), ftCode(".EIT"), ftCode(".EPS"), ftCode(".GPX"), ftCode(".H"), ftCode(".HPP"), ftCode(".HTM"), ftCode(".ION"), ftCode(".LOG"), ftCode(".MD"), ftCode(".ME"), ftCode(".NFO"), ftCode(".PDF"), ftCode(".PPT"), ftCode(".RC"), ftCode(".RMD"), ftCode(".RTF"), ftCode(".SHS"), ftCode(".SRT"), ftCode(".SVG"), ftCode(".TXT"), ftCode(".URL"), ftCode(".WMF"), ftCode(".XLS"), ftCode(".XML"), ftCode("ACBF"), ftCode("AFDE"), ftCode("AFPU"), ftCode("BLOC"), ftCode("DOCX"), ftCode("HTML"), ftCode("INDD"), ftCode("OLOC"), ftCode("PPTX"), ftCode("TEXT")};
constexpr uint32_t kSetBook[3] = {ftCode(".CB7"), ftCode(".CBR"), ftCode(".CBZ")};
constexpr uint32_t kSetArchive[23] = {ftCode(".7Z"), ftCode(".ARP"), ftCode(".BIN"), ftCode(".BZ2"), ftCode(".CAB"), ftCode(".CB7"), ftCode(".CBR"), ftCode(".CBZ"), ftCode(".CDR"), ftCode(".DMG"), ftCode(".GZ"), ftCode(".HQX"), ftCode(".ISO"), ftCode(".LHA"), ftCode(".LZH"), ftCode(".RAR"), ftCode(".SEA"), ftCode(".SIT"), ftCode(".TAR"), ftCode(".TOA"), ftCode(".Z"), ftCode(".ZAR"), ftCode(".ZIP")};
constexpr uint32_t kSetExecutable[4] = {ftCode(".COM"), ftCode(".DLL"), ftCode(".EXE"), ftCode(".SYS")};
constexpr uint32_t kSetModel3d[7] = {ftCode(".3DM"), ftCode(".FBX"), ftCode(".MAT"), ftCode(".MAX"), ftCode(".MTL"), ftCode(".OBJ"), ftCode("LEND")};
constexpr uint32_t kSetSystemFile[32] = {ftCode(".AL"), ftCode(".BAK"), ftCode(".BIN"), ftCode(".CHM"), ftCode(".COM"), ftCode(".CPL"), ftCode(".CS"), ftCode(".DAT"), ftCode(".DLL"), ftCode(".DMP"), ftCode(".EXE"), ftCode(".ICO"), ftCode(".IME"), ftCode(".MRC"), ftCode(".MSI"), ftCode(".MST"), ftCode(".NLR"), ftCode(".OCX"), ftCode(".OPC"), ftCode(".PDB"), ftCode(".PRX"), ftCode(".QR"), ftCode(".RDI"), ftCode(".SLN"), ftCode(".SUR"), ftCode(".SYS"), ftCode(".TLB"), ftCode(".UCE"), ftCode(".XMP"), ftCode("FEST"), ftCode("PROJ"), ftCode("RESX")};
constexpr uint32_t kSetExtraImage[11] = {ftCode(".DCM"), ftCode(".EPS"), ftCode(".EXR"), ftCode(".GPR"), ftCode(".HIF"), ftCode(".PSD"), ftCode(".SVG"), ftCode("AVIF"), ftCode("HEIC"), ftCode("HEIF"), ftCode("WEBP")};
// The digits in the names of these three lists are the flags 1, 2 and 3 that ftIsDocument reports.
// Documents in none of them report 0, 1, 0.
constexpr uint32_t kDocFlags111[2] = {ftCode(".PDF"), ftCode(".EPS")};
constexpr uint32_t kDocFlags101[7] = {ftCode(".AI"), ftCode(".SVG"), ftCode(".WMF"), ftCode("AFDE"), ftCode("AFPU"), ftCode("INDD"), ftCode("PPTX")};
constexpr uint32_t kDocFlags000[2] = {ftCode(".PPT"), ftCode(".XLS")};
constexpr ftLongRow kLongRows[11] = {
    {ftCode(".ION"), 0, u"descript.ion", ftCode(".ION"), ftNoCode},
    {ftCode(".TS"), 0, u".d.ts", ftNoCode, ftCode(".TS")},
    {ftCode("ORV7"), ftCode("STO7"), u".Orvisto7", ftCode("ORV7"), ftNoCode},
    {ftCode("KES7"), ftCode("UNE7"), u".kestrune7", ftCode("KES7"), ftNoCode},
    {ftCode("AFDE"), ftCode("SIGN"), u".afdesign", ftCode("AFDE"), ftNoCode},
    {ftCode("AFPH"), ftCode("HOTO"), u".afphoto", ftCode("AFPH"), ftNoCode},
    {ftCode("AFPU"), ftCode("FPUB"), u".afpub", ftCode("AFPU"), ftNoCode},
    {ftCode("BLOC"), 0, u".webloc", ftCode("BLOC"), ftNoCode},
    {ftCode("ENCE"), ftCode("WEQ7"), u".sequence", ftCode("WEQ7"), ftNoCode},
    {ftCode("OAST"), 0, u".toast", ftCode(".TOA"), ftNoCode},
    {ftCode("OLOC"), 0, u".mailtoloc", ftCode("OLOC"), ftNoCode},
};
constexpr const auto& kRawExt = ftRawEndings;
// The ending lists serve the tests on whole path endings and ftKindNumber, while the code sets
// above serve the tests on codes. They are separate data: adding a format to one does not add it
// to the other. Letter case is free here, because endingKey lowers it.
constexpr const char* kImageExt[24] = {".jpg", ".jpeg", ".JP2", ".J2K", ".JPF", ".JPX", ".JPM", ".tif", ".tiff", ".gif", ".png", ".eps", ".bmp", ".tga", ".ps", ".psd", ".pct", ".pict", ".ppm", ".heic", ".insp", ".webp", ".avif", ".afphoto"};
constexpr const char* kVideoExt[28] = {".avi", ".mov", ".moov", ".mp4", ".m4v", ".mpg", ".mpeg", ".mpv", ".m2v", ".mts", ".m2ts", ".ts", ".mkv", ".dv", ".wmv", ".vob", ".divx", ".flv", ".f4v", ".3gp", ".qt", ".mxf", ".webm", ".r3d", ".insv", ".braw", ".crm", ".gifv"};
constexpr const char* kMovieAudioExt[22] = {".mov", ".mp4", ".m4v", ".mpg", ".mpeg", ".m2v", ".mpv", ".3gp", ".avi", ".dv", ".m4a", ".m4b", ".m4p", ".mp3", ".caf", ".aiff", ".aif", ".au", ".sd2", ".wav", ".snd", ".amr"};
constexpr const char* kAudioExt[13] = {".wav", ".wave", ".mp3", ".aiff", ".m4a", ".m4b", ".m4p", ".aac", ".dss", ".flac", ".ogg", ".dsf", ".dff"};
constexpr const char* kKind8512[5] = {".txt", ".text", ".rtf", ".rtfd", ".log"};
constexpr const char* kKind8520[2] = {".url", ".webloc"};
constexpr const char* kKind8513[1] = {".ttf"};
constexpr const char* kKind8515[1] = {".mp3"};
constexpr const char* kKind8519[8] = {".zip", ".rar", ".sit", ".lha", ".arc", ".tar", ".jar", ".gz"};
constexpr const char* kKind8509[4] = {".exe", ".com", ".app", ".sh"};
constexpr const char* kKind8510[4] = {".doc", ".ppt", ".xls", ".mdb"};

// ---- tables built at compile time for the look-ups ------------------------------------------------

// Open addressing with linear probing over a power-of-two number of slots;
// key 0 marks an empty slot (0 is never a member).
template <class K, size_t Slots>
struct hashSet {
  // Slot i of key and slot i of mask belong together. Both start as zeros, which makes every slot
  // empty with no bits.
  std::array<K, Slots> key{};
  std::array<uint16_t, Slots> mask{};

  // Multiplicative hashing: the product's top bits become the slot. With 512 slots bitsOf is 9, so
  // a 32-bit key is shifted right by 23 and the result lies in 0 to 511.
  static constexpr size_t slotOf(K k) {
    if constexpr (sizeof(K) == 4) return (uint32_t(k) * 0x9E3779B1u) >> (32 - bitsOf());
    else return size_t((uint64_t(k) * 0x9E3779B97F4A7C15ull) >> (64 - bitsOf()));
  }
  static constexpr unsigned bitsOf() {
    // The smallest b with 2^b >= Slots, so 9 for 512. Slots must be a power of two, or both this
    // shift and the wrap-around mask in find would be wrong.
    unsigned b = 0;
    while ((size_t(1) << b) < Slots) ++b;
    return b;
  }
  // Gives the slot that holds k or, when k is absent, the empty slot where it would go; callers
  // compare the key to tell which. The loop ends for an absent key only because an empty slot
  // exists, which the half-full asserts below guarantee.
  constexpr size_t find(K k) const {
    size_t i = slotOf(k);
    while (key[i] != 0 && key[i] != k) i = (i + 1) & (Slots - 1);
    return i;
  }
  // Adds bits to those the key already has, so one key can be entered from several lists. The key
  // must not be 0, which would leave the slot looking empty.
  constexpr void set(K k, uint16_t bits) {
    size_t i = find(k);
    key[i] = k;
    mask[i] |= bits;
  }
  // Takes bits away but leaves the key in its slot. Emptying the slot would cut the probe chain of
  // keys stored behind it.
  constexpr void clear(K k, uint16_t bits) {
    size_t i = find(k);
    if (key[i] == k) mask[i] &= uint16_t(~bits);
  }
  constexpr uint16_t get(K k) const {
    if (k == 0) return 0;
    size_t i = find(k);
    return key[i] == k ? mask[i] : 0;
  }
  // Counts distinct keys, not list entries; the static asserts use it to bound the load.
  constexpr size_t used() const {
    size_t n = 0;
    for (K k : key) n += k != 0;
    return n;
  }
};

// Kinds of codes.
enum : uint16_t {
  // Each kind is one bit of the 16-bit mask, and all 16 are in use, so a further kind needs a
  // wider mask type in hashSet.
  kRaw = 1u << 0,
  kImage = 1u << 1,
  kVideo = 1u << 2,
  kAudio = 1u << 3,
  kAvMedia = 1u << 4,
  kDocument = 1u << 5,
  kBook = 1u << 6,
  kArchive = 1u << 7,
  kExecutable = 1u << 8,
  kModel3d = 1u << 9,
  kSystemFile = 1u << 10,
  kExtraImage = 1u << 11,
  kDocFlag13 = 1u << 12,  // first and third document flag
  kDocFlag2 = 1u << 13,   // second document flag
  kXmpAlso = 1u << 14,    // may carry XMP although of no such kind
  kMediaAlso = 1u << 15,  // counts with the media and documents
  // The kinds that count as recognised. An audio/video, 3D or extra-image bit alone is not enough:
  // .AU is only in kSetAvMedia and .OBJ only in kSetModel3d, so neither is known. Books and
  // executables pass because their codes are also in the archive and system file sets.
  kKnown = kImage | kRaw | kVideo | kAudio | kDocument | kArchive | kSystemFile,
};

// Kinds of path endings. An ending is a dot and up to eight further
// characters without a dot, so a path ends with it exactly when the text
// behind its last dot is the ending's; that text, lowered, packed into 64
// bits, is the key.
enum : uint16_t {
  kRawExtE = 1u << 0,
  kImageExtE = 1u << 1,
  kVideoExtE = 1u << 2,
  kMovieAudioExtE = 1u << 3,
  kAudioExtE = 1u << 4,
  kText8512 = 1u << 5,
  kLink8520 = 1u << 6,
  kFont8513 = 1u << 7,
  kMp3_8515 = 1u << 8,
  kArchive8519 = 1u << 9,
  kProgram8509 = 1u << 10,
  kOffice8510 = 1u << 11,
};

// Eight characters of eight bits fill the 64-bit key. A longer ending in a list would shift by 64,
// which is not a constant expression, so the table would fail to compile.
constexpr size_t kMaxEnding = 8;

// Only A to Z change, and the result keeps just the low eight bits of the character. That is why
// endingKindsOf turns away characters from 0x80 up before packing them.
constexpr char lowerAscii(char16_t c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// Skips the dot and puts the first character into the lowest byte: ".ts" gives 0x7374 ('t' is
// 0x74, 's' is 0x73). endingKindsOf packs in the same order, and the two must change together.
constexpr uint64_t endingKey(const char* ending) {  // ending with its dot
  uint64_t k = 0;
  for (size_t i = 1; ending[i]; ++i) k |= uint64_t(uint8_t(lowerAscii(char16_t(ending[i])))) << (8 * (i - 1));
  return k;
}

// The key of a table entry: a code is its own key, an ending is packed.
constexpr uint32_t keyOf(uint32_t code) { return code; }
constexpr uint64_t keyOf(const char* ending) { return endingKey(ending); }

// Enters a whole list under the given bits. The keyOf overloads let the same loop serve tables of
// codes and tables of endings.
template <class H, class T, size_t N>
constexpr void setAll(H& h, const T (&items)[N], uint16_t bits) {
  for (const T& item : items) h.set(keyOf(item), bits);
}

// Builds the code table. The order matters only for the document flags: kDocFlag2 is first given
// to every document and then taken from the exceptions, so the clearing has to come after the
// setting.
constexpr hashSet<uint32_t, 512> makeKinds() {
  hashSet<uint32_t, 512> h;
  setAll(h, kSetRaw, kRaw);
  setAll(h, kSetImage, kImage);
  setAll(h, kSetVideo, kVideo);
  setAll(h, kSetAudio, kAudio);
  setAll(h, kSetAvMedia, kAvMedia);
  setAll(h, kSetDocument, kDocument | kDocFlag2);
  setAll(h, kSetBook, kBook);
  setAll(h, kSetArchive, kArchive);
  setAll(h, kSetExecutable, kExecutable);
  setAll(h, kSetModel3d, kModel3d);
  setAll(h, kSetSystemFile, kSystemFile);
  setAll(h, kSetExtraImage, kExtraImage);
  setAll(h, kDocFlags111, kDocFlag13);
  setAll(h, kDocFlags101, kDocFlag13);
  // Worked through, flags 1, 2 and 3 become 0, 1, 0 for .TXT, 1, 1, 1 for .PDF, 1, 0, 1 for .SVG
  // and, with the next loop, 0, 0, 0 for .XLS.
  for (uint32_t c : kDocFlags101) h.clear(c, kDocFlag2);
  for (uint32_t c : kDocFlags000) h.clear(c, kDocFlag2);
  for (const char* c : {".BWF", ".DNG", ".PDF", ".WAV"}) h.set(ftCode(c), kXmpAlso);
  // .XMP is otherwise only a system file; this bit makes ftIsMediaOrDocument accept it without
  // making it an image, video or document elsewhere.
  h.set(ftCode(".XMP"), kMediaAlso);
  return h;
}
constexpr hashSet<uint32_t, 512> kKinds = makeKinds();
// Keeps probe chains short and leaves empty slots for find to stop at. When the lists outgrow 256
// different codes, the slot count has to be doubled here and in makeKinds.
static_assert(kKinds.used() <= 256, "the kind table stays at most half full");

// An ending on several lists collects all their bits: ".mp3" gets kMovieAudioExtE, kAudioExtE and
// kMp3_8515.
constexpr hashSet<uint64_t, 512> makeEndings() {
  hashSet<uint64_t, 512> h;
  setAll(h, kRawExt, kRawExtE);
  setAll(h, kImageExt, kImageExtE);
  setAll(h, kVideoExt, kVideoExtE);
  setAll(h, kMovieAudioExt, kMovieAudioExtE);
  setAll(h, kAudioExt, kAudioExtE);
  setAll(h, kKind8512, kText8512);
  setAll(h, kKind8520, kLink8520);
  setAll(h, kKind8513, kFont8513);
  setAll(h, kKind8515, kMp3_8515);
  setAll(h, kKind8519, kArchive8519);
  setAll(h, kKind8509, kProgram8509);
  setAll(h, kKind8510, kOffice8510);
  return h;
}
constexpr hashSet<uint64_t, 512> kEndings = makeEndings();
static_assert(kEndings.used() <= 256, "the ending table stays at most half full");

// The type table sorted by extension code, for the binary search.
constexpr std::array<ftTypeRow, 57> sortedTypeRows() {
  std::array<ftTypeRow, 57> r{};
  for (size_t i = 0; i < 57; ++i) r[i] = kTypeRows[i];
  // Insertion sort, which is ample for 57 rows at compile time. The count 57 is repeated in
  // kTypeRows, here and in ftInitTypeTable, so adding a row means changing it everywhere.
  for (size_t i = 1; i < 57; ++i)
    for (size_t j = i; j > 0 && r[j - 1].ext > r[j].ext; --j) {
      ftTypeRow t = r[j];
      r[j] = r[j - 1];
      r[j - 1] = t;
    }
  return r;
}
constexpr std::array<ftTypeRow, 57> kTypeSorted = sortedTypeRows();
// The rows are sorted, so equal codes would be neighbours and comparing each pair of neighbours is
// enough.
constexpr bool uniqueExtensions() {
  for (size_t i = 1; i < 57; ++i)
    if (kTypeSorted[i - 1].ext == kTypeSorted[i].ext) return false;
  return true;
}
// With every extension code once, the first matching row is the only one.
static_assert(uniqueExtensions(), "one row per extension code");

uint16_t kindsOf(uint32_t code) { return code == ftNoCode ? 0 : kKinds.get(code); }

// The kinds of the path's ending (0 when it has no ending of any list).
uint16_t endingKindsOf(std::u16string_view p) {
  size_t n = p.size();
  // Only the last nine characters are searched: the dot and up to eight behind it. For a path of
  // 20 characters stop is 11, and a dot at index 11 still has eight characters after it. This also
  // bounds the shift below to 56.
  size_t stop = n > kMaxEnding + 1 ? n - kMaxEnding - 1 : 0;
  for (size_t i = n; i-- > stop;) {
    // Only the last dot counts. A '/' gets no special treatment: "x.jpg/y" gives the text "jpg/y",
    // which is looked up like any other and is not ".jpg".
    if (p[i] != u'.') continue;
    // A path that ends in a dot has no ending.
    if (i + 1 == n) return 0;
    uint64_t k = 0;
    for (size_t j = i + 1; j < n; ++j) {
      char16_t c = p[j];
      // Packing keeps only one byte per character, so a wider character could otherwise pass for
      // an ASCII letter and match an ending by accident.
      if (c >= 0x80) return 0;
      k |= uint64_t(uint8_t(lowerAscii(c))) << (8 * (j - i - 1));
    }
    return kEndings.get(k);
  }
  return 0;
}

// True when the text ends with the ASCII ending, ignoring the case of ASCII letters.
template <class Ch>
bool endsWithNoCase(const Ch* text, size_t n, const char16_t* ending) {
  size_t m = std::char_traits<char16_t>::length(ending);
  if (m > n) return false;
  const Ch* t = text + (n - m);
  for (size_t i = 0; i < m; ++i) {
    // Plain char may be signed. Going through the unsigned type first widens a UTF-8 byte such as
    // 0xC3 to 0x00C3 rather than 0xFFC3.
    auto c = static_cast<char16_t>(static_cast<std::make_unsigned_t<Ch>>(t[i]));
    if (lowerAscii(c) != lowerAscii(ending[i])) return false;
  }
  return true;
}

// Settles a code that four characters leave ambiguous by looking at the path's real ending. SIGN
// becomes AFDE for "x.afdesign" but ftNoCode for "x.design"; OAST becomes .TOA for "x.toast". The
// first matching row decides, and a code without a row comes back unchanged.
template <class Ch>
uint32_t longExtension(uint32_t code, const Ch* text, size_t n) {
  for (const ftLongRow& r : kLongRows)
    if (code == r.code1 || (r.code2 && code == r.code2))
      return endsWithNoCase(text, n, r.ending) ? r.whenEnding : r.otherwise;
  return code;
}

// The code of up to four extension bytes: letters a to z upper-cased, packed
// first byte highest; a code of 0 becomes ftNoCode.
uint32_t packExtension(const uint8_t* b, size_t n) {
  uint32_t c = 0;
  for (size_t i = 0; i < 4; ++i) {
    // Short extensions are filled up with zero bytes at the low end: ".ts" becomes 0x2E545300 and
    // ".jpg" 0x2E4A5047.
    uint8_t x = i < n ? b[i] : 0;
    if (x >= 'a' && x <= 'z') x -= 32;
    c = (c << 8) | x;
  }
  return c ? c : ftNoCode;
}

// Index of the last '/' before position end, 0 when there is none.
size_t lastSeparator(std::u16string_view p, size_t end) {
  for (size_t i = end; i-- > 0;)
    if (p[i] == u'/') return i;
  return 0;
}

// Writes the code of the path's extension to *out. For names too short to judge, *out is left as
// it was, so callers must set it first; those here start from 0. A longer name without an
// extension gives ftNoCode.
void typeCodeOfView(std::u16string_view p, uint32_t* out) {
  size_t n = p.size();
  // Back to the last dot or separator: only the name's end is read.
  size_t i = n;
  while (i > 0 && p[i - 1] != u'.' && p[i - 1] != u'/') --i;
  if (i == 0 || p[i - 1] == u'/') {
    // No extension; too short a name is not judged at all.
    if (n - (i ? i - 1 : 0) > 2) *out = ftNoCode;
    return;
  }
  size_t dot = i - 1;
  // The name is too short only when it ends within two characters of the
  // last separator (or of the start), which the dot's place decides.
  if (n - dot <= 2 && n - lastSeparator(p, dot) <= 2) return;
  // The dot is part of the code only when it fits into four characters. ".jpg" stays whole,
  // ".jpeg" becomes JPEG and ".afdesign" becomes SIGN, which is why the tables hold codes both
  // with and without a dot.
  size_t from = n - dot <= 4 ? dot : n - 4;
  std::u16string_view ext = p.substr(from);
  uint8_t bytes[4] = {};
  size_t count = 0;
  bool ascii = true;
  for (char16_t c : ext) ascii = ascii && c < 0x80;
  if (ascii) {
    for (; count < ext.size() && count < 4; ++count) bytes[count] = uint8_t(ext[count]);
  } else {
    // Rare: the ANSI form of the few characters (composed first).
    std::string a = strViewToAnsi(ext);
    // The converted text may have another number of bytes than characters, so the count is taken
    // from it and limited to the four bytes there is room for.
    count = a.size() < 4 ? a.size() : 4;
    std::memcpy(bytes, a.data(), count);
  }
  uint32_t code = packExtension(bytes, count);
  // The whole path is passed on, not just the extension, because some endings reach back past the
  // last dot.
  if (ftNeedsLongExtension(code)) code = longExtension(code, p.data(), n);
  *out = code;
}

// A usable code wins and the path is not read. Otherwise the code is worked out from the path,
// starting at 0 so that a name too short to judge ends up with no kind.
uint32_t codeOf(uint32_t code, const strBlock* path) {
  if ((code == 0 || code == ftNoCode) && path) {
    code = 0;
    typeCodeOfView(strView(*path), &code);
  }
  return code;
}

// Each flag pointer is optional, so a caller may ask for just some of them.
void setFlags(uint8_t* f1, uint8_t* f2, uint8_t* f3, uint8_t v1, uint8_t v2, uint8_t v3) {
  if (f1) *f1 = v1;
  if (f2) *f2 = v2;
  if (f3) *f3 = v3;
}

}  // namespace

// ---- the type table --------------------------------------------------------------------------------

statusCode ftInitTypeTable() {
  // A table from an earlier call is freed first, so the function can be called again.
  if (ftTypeTable.data) memFreeDA(&ftTypeTable);
  statusCode st = memInitDA(&ftTypeTable, sizeof(ftTypeRow), 10, false);
  // Stops at the first failed append and returns its status; the rows added up to then stay in the
  // table.
  for (size_t i = 0; st == stOk && i < 57; ++i) st = memAppendDA(&ftTypeTable, &kTypeRows[i]);
  return st;
}

// Finds the row of an extension code. The outputs that were given are cleared before any test, so
// after a false answer they hold 0. Asking for neither output answers false.
bool ftMacTypeOfExt(uint32_t code, uint32_t* type, uint32_t* creator) {
  if (!type && !creator) return false;
  if (type) *type = 0;
  if (creator) *creator = 0;
  // Rows exist only while the table is built.
  if (code == 0 || memCountDA(&ftTypeTable) == 0) return false;
  // Binary search for the first row whose code is not below the wanted one. It runs on the sorted
  // compile-time copy, because ftTypeTable keeps the rows in the order they were written.
  size_t lo = 0, hi = kTypeSorted.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (kTypeSorted[mid].ext < code) lo = mid + 1;
    else hi = mid;
  }
  if (lo == kTypeSorted.size() || kTypeSorted[lo].ext != code) return false;
  // The bytes are turned round so that the first character lies lowest: TEXT, 0x54455854 in the
  // table, is returned as 0x54584554. In little-endian memory that reads T, E, X, T.
  if (type) *type = __builtin_bswap32(kTypeSorted[lo].macType);
  if (creator) *creator = __builtin_bswap32(kTypeSorted[lo].creator);
  return true;
}

// Answers 0 alike for a path without a usable extension, for an extension without a row and while
// the type table is not built.
uint32_t ftMacTypeOfPath(const strBlock& path) {
  uint32_t code = 0, type = 0;
  ftTypeCodeOfPath(path, &code);
  if (code == 0 || code == ftNoCode) return 0;
  ftMacTypeOfExt(code, &type, nullptr);
  return type;
}

// ---- codes of names ------------------------------------------------------------------------------------

void ftTypeCodeOfPath(const strBlock& path, uint32_t* out) {
  if (out) typeCodeOfView(strView(path), out);
}

// The variant for UTF-8 or other byte names; a negative length means the name ends at its zero
// byte. Unlike the path variant it leaves *out untouched when there is no dot behind the last '/',
// and it has no rule for short names: ".c" gives .C.
void ftTypeCodeOfName(const char* name, uint32_t* out, int64_t length) {
  if (!name || !out) return;
  size_t n = length < 0 ? std::strlen(name) : size_t(length);
  for (size_t i = n; i-- > 0;) {
    if (name[i] == '/') return;
    if (name[i] != '.') continue;
    size_t from = n - i <= 4 ? i : n - 4;
    uint32_t code = packExtension(reinterpret_cast<const uint8_t*>(name) + from, n - from);
    // The endings are ASCII, which UTF-8 keeps byte for byte, so the bytes
    // are compared without decoding them.
    if (ftNeedsLongExtension(code)) code = longExtension(code, name, n);
    *out = code;
    return;
  }
}

// Tells whether the code alone is ambiguous and the full ending must decide. The test of code2 for
// 0 keeps an input of 0 from matching the rows that have no second code.
bool ftNeedsLongExtension(uint32_t code) {
  for (const ftLongRow& r : kLongRows)
    if (code == r.code1 || (r.code2 && code == r.code2)) return true;
  return false;
}

// The way back from a code to an extension with its dot: AFDE gives ".afdesign", .TOA gives
// ".toast" and JPEG gives ".JPEG". The .ION row is passed over because its ending is a whole file
// name, so that code gives ".ION".
std::u16string ftTypeCodeExtension(uint32_t code) {
  if (code == 0 || code == ftNoCode) return {};
  for (const ftLongRow& r : kLongRows)
    if (r.whenEnding == code && r.ending[0] == u'.') return r.ending;
  std::u16string ext;
  for (int shift = 24; shift >= 0; shift -= 8)
    if (const auto c = char16_t((code >> shift) & 0xFF)) ext.push_back(c);
  if (!ext.empty() && ext.front() != u'.') ext.insert(ext.begin(), u'.');
  return ext;
}

uint32_t ftLongExtension(uint32_t code, strBlock path, bool freeFlag) {
  std::u16string_view p = strView(path);
  // The view points into the path's own memory, so the result has to be worked out before the path
  // may be freed.
  uint32_t result = longExtension(code, p.data(), p.size());
  strFreeIfTemp(&path, freeFlag);
  return result;
}

// ---- content sniffing -----------------------------------------------------------------------------------

uint32_t ftSniffMagic(const void* buffer, uint64_t length) {
  // 0 means there was nothing to look at, ftNoCode that the bytes match no known start.
  // ftTypeCodeOfFile and ftFileTypeCode rely on these two values.
  if (!buffer || length == 0) return 0;
  const auto* b = static_cast<const uint8_t*>(buffer);
  // The length is checked before comparing, so a buffer shorter than the pattern is never read
  // past its end.
  auto startsWith = [&](const char* s) {
    size_t m = std::strlen(s);
    return length >= m && std::memcmp(b, s, m) == 0;
  };
  auto at = [&](size_t off, const char* s) { return length >= off + 4 && std::memcmp(b + off, s, 4) == 0; };
  if (startsWith("%PDF-1")) return ftCode(".PDF");
  if (startsWith("MM")) return ftCode("TIFF");
  if (startsWith("BM")) return ftCode(".BMP");
  if (startsWith("8BPS")) return ftCode(".PSD");
  if (startsWith("%!PS-")) return ftCode(".EPS");
  if (startsWith("<HTML")) return ftCode("HTML");
  if (startsWith("<XML")) return ftCode(".XML");
  if (startsWith("FLV")) return ftCode(".FLV");
  if (startsWith("\xFF\xD8")) return ftCode(".JPG");
  if (startsWith("\x89PNG")) return ftCode(".PNG");
  // A QuickTime file begins with an atom whose four size bytes come before its type, hence offset
  // 4.
  if (at(4, "wide") || at(4, "moov")) return ftCode(".MOV");
  // In an IFF file "FORM" is followed by a four-byte size and then the form type, hence offset 8.
  if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) return ftCode("AIFF");
  return ftNoCode;
}

// Opens the file and judges its first bytes. An empty path, an empty file and a failure to open,
// measure or read all give 0; ftNoCode comes back only when bytes were read and not recognised.
uint32_t ftSniffFile(const strBlock& path) {
  if (strLength(path) == 0) return 0;
  fileHandle h = pf::noFile;
  if (feOpen(path, &h, false, 0, false) != stOk) return 0;
  // Whatever the file holds up to 256 bytes, so that a short file is sniffed
  // too.
  uint8_t buf[260] = {};
  int64_t size = 0;
  uint32_t code = 0;
  if (feHandleSize(h, &size) == stOk && size > 0) {
    uint64_t n = size < 256 ? uint64_t(size) : 256;
    if (readFile(h, 0, n, buf, false) == stOk) code = ftSniffMagic(buf, n);
  }
  // A failed close is only logged, since the code found is still good.
  if (feClose(h) != stOk) logErr(-1, LOGSRC, __LINE__);
  return code;
}

// An image or raw extension is taken at its word without opening the file. For others the content
// comes first: "a.txt" that begins with "%PDF-1" gives .PDF, while unrecognised content leaves
// .TXT. When neither says anything, the sniffed 0 or ftNoCode is returned.
uint32_t ftTypeCodeOfFile(const strBlock& path) {
  uint32_t ext = 0;
  ftTypeCodeOfPath(path, &ext);
  if (ftIsImage(ext, nullptr, true)) return ext;
  const uint32_t sniffed = ftSniffFile(path);
  const auto isCode = [](uint32_t c) { return c != 0 && c != ftNoCode; };
  return !isCode(sniffed) && isCode(ext) ? ext : sniffed;
}

// ---- kind tests -------------------------------------------------------------------------------------------

bool ftIsRaw(uint32_t code, const strBlock* path) { return kindsOf(codeOf(code, path)) & kRaw; }

// The image bit is tested before includeRaw is looked at, so .TIF, which is in both sets, is an
// image even when raw files are not wanted.
bool ftIsImage(uint32_t code, const strBlock* path, bool includeRaw, uint8_t* flag1, uint8_t* flag2,
               uint8_t* flag3) {
  uint16_t k = kindsOf(codeOf(code, path));
  if (k & kImage) {
    setFlags(flag1, flag2, flag3, 1, 1, 1);
    return true;
  }
  if (!includeRaw) return false;
  setFlags(flag1, flag2, flag3, 1, 1, 1);
  return k & kRaw;
}

bool ftIsVideo(uint32_t code, const strBlock* path) { return kindsOf(codeOf(code, path)) & kVideo; }
bool ftIsAvMedia(uint32_t code) { return kindsOf(code) & kAvMedia; }

// The flags are written only for documents, so a caller that reads them after a false answer must
// have set them beforehand. Flags 1 and 3 share one bit and are always equal.
bool ftIsDocument(uint32_t code, const strBlock* path, uint8_t* flag1, uint8_t* flag2, uint8_t* flag3) {
  uint16_t k = kindsOf(codeOf(code, path));
  if (!(k & kDocument)) return false;
  uint8_t f13 = (k & kDocFlag13) ? 1 : 0;
  setFlags(flag1, flag2, flag3, f13, (k & kDocFlag2) ? 1 : 0, f13);
  return true;
}

// The code is resolved from the path first because both tests need it. PDF is in no book set and
// counts only when the caller asks for it.
bool ftIsBook(uint32_t code, const strBlock* path, bool includePdf) {
  code = codeOf(code, path);
  if (includePdf && code == ftCode(".PDF")) return true;
  return kindsOf(code) & kBook;
}

bool ftIsArchive(uint32_t code, const strBlock* path) { return kindsOf(codeOf(code, path)) & kArchive; }
bool ftExecutableType(uint32_t code) { return kindsOf(code) & kExecutable; }
bool ftIs3DModel(uint32_t code) { return kindsOf(code) & kModel3d; }
bool ftIsSystemFile(uint32_t code) { return kindsOf(code) & kSystemFile; }
bool ftIsKnownKind(uint32_t code) { return kindsOf(code) & kKnown; }
bool ftIsMediaOrDocument(uint32_t code) {
  return kindsOf(code) & (kImage | kRaw | kVideo | kAudio | kDocument | kMediaAlso);
}
bool ftCanHaveXmp(uint32_t code) { return kindsOf(code) & (kImage | kRaw | kVideo | kModel3d | kXmpAlso); }
bool ftIsExtraImageKind(uint32_t code) { return kindsOf(code) & kExtraImage; }

bool ftIsRawExt(const strBlock& path) { return endingKindsOf(strView(path)) & kRawExtE; }
// Raw endings count as images here without a switch, unlike ftIsImage, which takes includeRaw.
bool ftIsImageExt(const strBlock& path) { return endingKindsOf(strView(path)) & (kImageExtE | kRawExtE); }
bool ftIsVideoExt(const strBlock& path) { return endingKindsOf(strView(path)) & kVideoExtE; }
bool ftIsMovieAudioExt(const strBlock& path) { return endingKindsOf(strView(path)) & kMovieAudioExtE; }
bool ftIsAudioExt(const strBlock& path) { return endingKindsOf(strView(path)) & kAudioExtE; }

// ---- codes of files, kind numbers, texts --------------------------------------------------------------------

uint32_t ftFileTypeCode(const strBlock& path, bool sniff, bool* noKind) {
  uint32_t code = 0;
  ftTypeCodeOfPath(path, &code);
  // The file is opened only when the extension says nothing useful. A known kind stands, whatever
  // the content is.
  if (sniff && (code == 0 || !ftIsKnownKind(code))) {
    uint32_t s = ftSniffFile(path);
    // Without any code the sniffed one is taken as it is. An unknown extension is kept when the
    // content is not recognised, so ".xyz" stays .XYZ; a sniff of 0, from an empty or unreadable
    // file, does replace it.
    if (code == 0 || s != ftNoCode) code = s;
  }
  // Judged on the final code, so a kind found by sniffing counts.
  if (noKind) *noKind = !ftIsKnownKind(code);
  return code;
}

// The first matching group gives the number, so the order of tests is part of the result. ".mp3"
// is on the audio list too, and only the earlier test makes it 8515 rather than 8514; ".wav" goes
// on to 8514.
int32_t ftKindNumber(const strBlock& path) {
  uint16_t k = endingKindsOf(strView(path));
  if (k & (kImageExtE | kRawExtE)) return 8517;
  if (k & kText8512) return 8512;
  if (k & kLink8520) return 8520;
  if (k & kFont8513) return 8513;
  if (k & kMp3_8515) return 8515;
  if (k & kAudioExtE) return 8514;
  if (k & kVideoExtE) return 8518;
  if (k & kArchive8519) return 8519;
  if (k & kProgram8509) return 8509;
  if (k & kOffice8510) return 8510;
  return 0;
}

namespace {

// The texts of codes whose characters are not their extension: the
// extension text for icons and the key of the description look-up.
struct codeText {
  uint32_t code;
  const char* text;
};
// Lists resolved codes as well as raw four-character ones such as SIGN, so both give the same
// text. An empty text is a real answer: WEQ7 yields no text at all instead of its characters.
constexpr codeText kIconTexts[] = {
    {ftCode(".TS"), ".ts"},          {ftCode("ORV7"), ".Orvisto7"}, {ftCode("STO7"), ".Orvisto7"},
    {ftCode("KES7"), ".kestrune7"},  {ftCode("UNE7"), ".kestrune7"}, {ftCode("AFDE"), ".afdesign"},
    {ftCode("SIGN"), ".afdesign"},   {ftCode("AFPH"), ".afphoto"},   {ftCode("HOTO"), ".afphoto"},
    {ftCode("AFPU"), ".afpub"},      {ftCode("FPUB"), ".afpub"},     {ftCode("BLOC"), ".webloc"},
    {ftCode("OAST"), ".toast"},      {ftCode("OLOC"), ".mailtoloc"}, {ftCode(".ION"), ""},
    {ftCode("ENCE"), ""},            {ftCode("WEQ7"), ""},
};
constexpr codeText kKindKeys[] = {
    {ftCode("AFPH"), ".AFPHOTO"}, {ftCode("AFDE"), ".AFDESIGN"}, {ftCode("AFPU"), ".AFPUB"},
    {ftCode("ORV7"), ".ORVISTO7"}, {ftCode("KES7"), ".KESTRUNE7"}, {ftCode("BLOC"), ".WEBLOC"},
    {ftCode("OLOC"), ".MAILTOLOC"},
};

// nullptr means the code has no entry, which callers must keep apart from an entry with an empty
// text.
template <size_t N>
const char* textOf(const codeText (&table)[N], uint32_t code) {
  for (const codeText& t : table)
    if (t.code == code) return t.text;
  return nullptr;
}

// The code's characters up to its first zero byte, with a dot in front when
// it has none; at most 5 bytes and the terminator.
size_t codeCharacters(uint32_t code, char* out) {
  size_t n = 0;
  // JPEG becomes ".JPEG", the longest case, with five characters and the terminator. The buffer
  // needs at least six bytes.
  if ((code >> 24) != '.') out[n++] = '.';
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = char((code >> shift) & 0xFF);
    if (!c) break;
    out[n++] = c;
  }
  out[n] = 0;
  return n;
}

}  // namespace

// The buffer must hold ftExtensionTextSize bytes. It is emptied before the other checks, so a code
// without an extension leaves an empty string.
void ftExtensionText(uint32_t code, char* buf) {
  if (!buf) return;
  buf[0] = 0;
  if (code == 0 || code == ftNoCode) return;
  if (const char* t = textOf(kIconTexts, code)) {
    std::strncpy(buf, t, ftExtensionTextSize - 1);
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand.
    buf[ftExtensionTextSize - 1] = 0;
    return;
  }
  codeCharacters(code, buf);
}

// ---- kind descriptions ----------------------------------------------------------------------------------------
//
// The cache is a flexible data array of entries {serial id, code as the
// type, the description in UTF-8}. One lock, made once for the run, guards
// the cache's existence, its entries, its creation time and the counters, so
// that no thread reads the entries while another appends (which may move
// them) or releases them.

namespace {

constexpr uint32_t kCacheBytes = 32000;
// 12 minutes, counted from the cache's creation and not from its last use.
constexpr uint32_t kCacheLifeMs = 720000;
constexpr uint32_t kFirstSerial = 2223;

struct wfsCache {
  bool live = false;     // a cache exists (even when its buffer could not be had)
  FDA store{};
  uint32_t created = 0;  // tick of its creation; 0 when there is none
  // For the whole run, across rebuilds.
  uint32_t nextSerial = kFirstSerial;
  // Both wfsLookup and wfsStore count a request. A kind missing from a young cache thus adds two
  // requests and one stored text, but no hit.
  uint32_t stored = 0, caches = 0, hits = 0, requests = 0;
};

// Built at first use, which makes it independent of the order in which static objects are set up.
// Callers must hold cacheLock while they use it.
wfsCache& cache() {
  static wfsCache c;
  return c;
}
// The language runs the initialiser of a local static once, even when several threads arrive
// together, so they all get the same mutex.
uHandle cacheLock() {
  static const uHandle m = pf::mutexCreate();
  return m;
}

std::atomic<uint32_t (*)()> g_tick{nullptr};
uint32_t tickNow() {
  // The pointer is loaded once, so the function tested is the one called even when it is exchanged
  // in between.
  uint32_t (*t)() = g_tick.load();
  return t ? t() : pf::tickCount();
}

// The stored text of the code, when there is one (the lock is held).
bool findEntry(wfsCache& c, uint32_t code, std::string* text) {
  // The walk takes a plain function and a context pointer, so the lambda can capture nothing; what
  // it needs and what it finds travel in this struct.
  struct search {
    uint32_t code;
    std::string* text;
    bool found;
  } s{code, text, false};
  memWalkFDA(&c.store, &s, [](uint32_t, uint32_t type, uint32_t length, const uint8_t* data, void* ctx) {
    auto* q = static_cast<search*>(ctx);
    if (type != q->code) return true;
    // A null text asks only whether the entry exists, as wfsStore does. The length is passed
    // along, so the stored bytes need no terminator.
    if (q->text) q->text->assign(reinterpret_cast<const char*>(data), length);
    q->found = true;
    return false;
  });
  return s.found;
}

// The caller must hold the lock, since this changes the counters and walks the entries.
bool wfsLookup(wfsCache& c, uint32_t code, std::string* text) {
  ++c.requests;
  bool found = findEntry(c, code, text);
  if (found) ++c.hits;
  return found;
}

// Takes the lock itself, so it is called only after ftKindString has let go of it. The cache is
// created here, with the first text to keep.
void wfsStore(uint32_t code, const std::string& text) {
  uMutexGuard g(cacheLock());
  wfsCache& c = cache();
  if (!c.live) {
    memInitFDA(&c.store, kCacheBytes, false);
    c.live = true;
    ++c.caches;
    c.created = tickNow();
  }
  ++c.requests;
  // Looked up again because another thread may have stored the same kind while this one was asking
  // the database.
  if (findEntry(c, code, nullptr)) {
    ++c.hits;
    return;
  }
  ++c.stored;
  memAFDae(&c.store, c.nextSerial++, code, uint32_t(text.size()), text.data());
}

// The caller must hold the lock. The run's counters and the serial number survive; only the
// entries, the creation tick and the live mark go, and the next wfsStore starts a new cache.
void wfsReleaseLocked(bool withStats) {
  wfsCache& c = cache();
  int64_t entries = 0;
  memWalkFDA(&c.store, &entries, [](uint32_t, uint32_t, uint32_t, const uint8_t*, void* ctx) {
    ++*static_cast<int64_t*>(ctx);
    return true;
  });
  // Logged before the reset below, so that the message still shows the creation tick.
  logMsg(logDetail, "releasing winFiletypeString cache...", entries, c.created, LOGSRC, __LINE__);
  if (withStats && logLevelWritten(logNormal)) {
    std::string line = strFormatAnsi("wfsStats: stored %lu ftStrings in %lu caches, %lu of %lu requests succesful.",
                                     c.stored, c.caches, c.hits, c.requests);
    logMsg(logNormal, line.c_str(), 0, 0, LOGSRC, __LINE__);
  }
  c.created = 0;
  c.live = false;
  memFreeFDA(&c.store);
}

// The extension whose kind the database describes.
std::string kindKey(uint32_t code) {
  // These keys are returned in capitals as listed; other codes are lowered, so JPEG gives ".jpeg".
  if (const char* t = textOf(kKindKeys, code)) return t;
  char buf[8];
  size_t n = codeCharacters(code, buf);
  for (size_t i = 0; i < n && i < 6; ++i)
    if (buf[i] >= 'A' && buf[i] <= 'Z') buf[i] += 32;
  return std::string(buf, n);
}

}  // namespace

// Answers from the cache when it can, else asks the MIME database and stores the answer. Code 0
// and a kind without a description give an empty block.
strBlock ftKindString(uint32_t code) {
  if (code == 0) return strBlock{};
  {
    // The guard's block ends before the database is asked. That keeps a slow query from holding up
    // other threads, and wfsStore can then take the lock itself.
    uMutexGuard g(cacheLock());
    wfsCache& c = cache();
    std::string text;
    // The unsigned difference stays right when the tick counter wraps: created at 0xFFFFFFF0 and
    // read at 0x10 gives 32 ms. Too old a cache is dropped whole, and the look-up is skipped
    // because nothing is left to find.
    if (c.live && uint32_t(tickNow() - c.created) > kCacheLifeMs) wfsReleaseLocked(false);
    else if (wfsLookup(c, code, &text)) return strFromUtf8(text);
  }
  // The database is asked without the lock; when two threads ask for the
  // same kind at once, the store keeps the first text.
  std::string text = pf::mimeDescriptionOfExtension(kindKey(code));
  // An empty answer is not stored, so the database is asked again the next time.
  if (text.empty()) return strBlock{};
  wfsStore(code, text);
  return strFromUtf8(text);
}

// The entry for callers that do not hold the lock. withStats adds the line with the counters, if
// the log level lets it through.
void wfsRelease(bool withStats) {
  uMutexGuard g(cacheLock());
  wfsReleaseLocked(withStats);
}

void ftRelease() {
  memFreeDA(&ftTypeTable);
  // Leaves an empty array, so ftMacTypeOfExt answers false from here on and a later
  // ftInitTypeTable finds nothing to free.
  ftTypeTable = DA{};
  wfsRelease(true);
}

// nullptr brings back the platform's tick count. A replaced clock lets a test age the cache
// without waiting.
void ftSetTickSourceForTests(uint32_t (*tick)()) { g_tick.store(tick); }
