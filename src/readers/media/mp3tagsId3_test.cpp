/*
 * Builds ID3 tags as byte strings, writes them to files and checks what the tag reader puts into
 * an audioTagHolder. Frames are joined into the body of a tag, the tag usually gets some sound
 * behind it, and the parsed helper opens the result and runs id3ReadTag over it at once. Tags of
 * the ID3v1 kind take the same path through v1Tag, v1Read and id3ReadV1. A few cases call
 * id3ParseTrack, id3ReadPicture or id3ReadV1 directly, to pass in offsets, lengths or a holder
 * that already has content. Holders start zeroed, so an untouched field reads as empty or 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "readers/media/mp3tags.h"
#include "strBlocks.h"
#include "testEnv.h"

namespace {

// ---- building tags ---------------------------------------------------------------------

std::string bytesOf(uint32_t v, int n, int bits) {
  std::string s(n, '\0');
  // Fills from the last byte backwards, so the result is big-endian, with the low bits of each
  // byte in use. 201 in four bytes is 00 00 00 C9 with 8 bits and 00 00 01 49 with 7, as 201 = 1 ×
  // 128 + 73. Higher bits that don't fit into n bytes are dropped.
  for (int i = n - 1; i >= 0; --i, v >>= bits) s[i] = char(v & ((1u << bits) - 1));
  return s;
}
std::string plainSize(uint32_t v, int n) { return bytesOf(v, n, 8); }
std::string safeSize(uint32_t v, int n) { return bytesOf(v, n, 7); }

// Native leaves the choice to the version; the other two force a form, to imitate writers that use
// the wrong one.
enum class sizeForm { native, plain, synchsafe };

// A frame of the version: 6-byte headers for 2.2, 10-byte ones otherwise,
// the size in the version's own form unless another is asked for.
std::string frame(int version, const std::string& id, const std::string& data, sizeForm form = sizeForm::native) {
  uint32_t n = uint32_t(data.size());
  // Version 2 ignores the form asked for: its three size bytes are plain and no flag bytes follow.
  if (version == 2) return id + plainSize(n, 3) + data;
  bool safe = form == sizeForm::synchsafe || (form == sizeForm::native && version == 4);
  return id + (safe ? safeSize(n, 4) : plainSize(n, 4)) + std::string(2, '\0') + data;
}

// The size field covers the body and the padding but not the ten header bytes, and it is synchsafe
// whatever the version. A size form passed to frame() therefore never affects the tag header.
std::string tag(int version, const std::string& body, uint8_t flags = 0, size_t padding = 0) {
  std::string b = body + std::string(padding, '\0');
  return std::string("ID3") + char(version) + '\0' + char(flags) + safeSize(uint32_t(b.size()), 4) + b;
}

// A literal with the NULs inside it.
template <size_t N>
std::string lit(const char (&a)[N]) {
  // The length is passed because a string made from the bare pointer would end at the first NUL; N
  // - 1 leaves out only the terminator the compiler adds.
  return std::string(a, N - 1);
}

// Some bytes of a JPEG file (its start and filler), as pictures are kept verbatim.
std::string jpegBytes(size_t n) {
  // The start is 11 bytes long, so a smaller n still gives 11. The filler depends on the position
  // alone, which lets a test call this again with the same n to get the expected picture.
  std::string j = lit("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00");
  for (size_t i = 0; j.size() < n; ++i) j += char(i * 31 + 7);
  return j;
}
std::string pngBytes(size_t n) {
  std::string p = lit("\x89PNG\r\n\x1A\n");
  while (p.size() < n) p += 'p';
  return p;
}

// ---- reading them ---------------------------------------------------------------------------

struct readerOn {
  // If rbOpen fails without having taken the handle, the file is closed here; otherwise closing is
  // left to rbClose in the destructor.
  explicit readerOn(const std::string& bytes) {
    path = testenv::writeFile(testenv::freshDir("id3") + "/f.mp3", bytes);
    if (pf::openFile(path.c_str(), pf::openRead, &fd) == 0 && rbOpen(&r, fd, 65536) != stOk && !r.handle)
      pf::closeFile(fd);
  }
  ~readerOn() { rbClose(&r); }
  // A copy would run rbClose a second time on the same reader.
  readerOn(const readerOn&) = delete;
  std::string path;
  pf::fileHandle fd = pf::noFile;
  rbReader r{};
};

// Reads the tag during construction. The members are initialised in the order of their
// declaration, so the file is open and the holder zeroed before id3ReadTag runs. On destruction
// the holder is freed first and the reader closed after it.
struct parsed {
  explicit parsed(const std::string& file, uint64_t at = 0) : f(file), offset(at) {
    st = id3ReadTag(&h, &offset, &f.r);
  }
  ~parsed() { audioTagHolderFree(&h); }
  std::u16string text(const strBlock& b) const { return std::u16string(strView(b)); }
  // Goes by the stored length, as picture data contains NULs; without a picture the result is an
  // empty string.
  std::string picture() const { return h.picture ? std::string(reinterpret_cast<char*>(h.picture), h.pictureLength) : ""; }
  readerOn f;
  uint64_t offset;
  audioTagHolder h{};
  statusCode st;
};

// A header that mp3ParseHeader accepts (MPEG-1 Layer III, 128 kbit/s, 44100 Hz) and filler, 404
// bytes in all. It gives a misread frame size real bytes to run into behind the tag.
std::string audioAfter() { return lit("\xFF\xFB\x90\x64") + std::string(400, '\xAA'); }

// ---- text frames -----------------------------------------------------------------------------

TEST(Id3Text, DecodedByTheEncodingByteOrGuessed) {
  // The literals are split after a hex escape wherever the next character is a hex digit: "\x03Bj"
  // in one piece would start with the single byte 0x3B.
  const struct {
    std::string data;
    std::u16string text;
  } cases[] = {
      {lit("\x03" "Bj\xC3\xB6rk\0"), u"Björk"},                             // UTF-8, as ffmpeg writes ID3v2.4
      {lit("\x00" "Bj\xF6rk"), u"Björk"},                                   // Windows-1252
      {lit("\x00" "\x80 5"), u"€ 5"},
      {lit("\x01\xFF\xFE" "B\0j\0\xF6\0r\0k\0\0\0"), u"Björk"},            // UTF-16, either order
      {lit("\x01\xFE\xFF" "\0B\0j\0\xF6\0r\0k"), u"Björk"},
      {lit("\x02" "\0B\0j\0\xF6\0r\0k"), u"Björk"},                        // UTF-16BE
      {lit("\x03" "Bj\xF6rk"), u"Björk"},                                   // not UTF-8 after all
      {lit("Bj\xF6rk"), u"Björk"},                                          // no encoding byte
      {lit("\x00\xFF\xFE" "B\0" "e\0"), u"Be"},                             // UTF-16 behind a wrong byte
      {lit("\x00" "A\x01" "B\tC\r\nD"), u"ABC\r\nD"},                       // control characters go
      {lit("\x03"), u""},
      {lit("\x00" "iTunNORM 000"), u""},
      {lit("\x00" "itunsmpb x"), u""},
  };
  for (const auto& c : cases) {
    parsed p(tag(4, frame(4, "TIT2", c.data)));
    EXPECT_EQ(p.text(p.h.title), c.text) << testing::PrintToString(c.data);
  }
}

TEST(Id3Text, RepeatedFramesJoinWithABlank) {
  parsed p(tag(3, frame(3, "TIT2", lit("\0A")) + frame(3, "TIT2", lit("\0B"))));
  EXPECT_EQ(p.text(p.h.title), u"A B");
  EXPECT_EQ(p.h.tagKind, audioTagId3v23);
}

// The data is an encoding byte, three language letters, a description with its terminator, then
// the text. "engNote\0Hello" thus gives "Hello". In UTF-16 the terminator is two NULs, and the
// byte order mark may stand before both parts or only before the description. Entries named
// iTunSMPB or iTunNORM leave the comment empty, whether the name is in the description or in the
// text.
TEST(Id3Text, CommentsSkipLanguageAndDescription) {
  const struct {
    int version;
    std::string data;
    std::u16string text;
  } cases[] = {
      {3, lit("\x00" "eng\0Nice"), u"Nice"},
      {3, lit("\x00" "engNote\0Hello"), u"Hello"},
      {3, lit("\x00" "engiTunSMPB\0 00000000 00000210"), u""},
      {3, lit("\x00" "eng\0iTunNORM 0000"), u""},
      {3, lit("\x01" "eng\xFF\xFE\0\0\xFF\xFEH\0i\0\0\0"), u"Hi"},
      {3, lit("\x01" "eng\xFF\xFEN\0o\0\0\0H\0i\0"), u"Hi"},               // the text in the description's order
      {4, lit("\x03" "engd\xC3\xA9sc\0Gr\xC3\xBC\xC3\x9F"), u"Grüß"},
      {3, lit("\x00" "eng\xFF\xFE\0\0\xFF\xFEH\0i\0"), u"Hi"},               // UTF-16 under encoding 0: guessed
      {2, lit("\x00" "eng\0Nice"), u"Nice"},
  };
  for (const auto& c : cases) {
    parsed p(tag(c.version, frame(c.version, c.version == 2 ? "COM" : "COMM", c.data)));
    EXPECT_EQ(p.text(p.h.comment), c.text) << c.version << " " << testing::PrintToString(c.data);
  }
  parsed lyrics(tag(4, frame(4, "USLT", lit("\x03" "eng\0la la"))));
  EXPECT_EQ(lyrics.text(lyrics.h.lyrics), u"la la");
}

// A number in brackets becomes its name, and "(17)Rock" must not give the name twice. "(0)" stays
// as written, while 255 gives no text.
TEST(Id3Text, GenreReferences) {
  const struct {
    std::string genre;
    std::u16string text;
  } cases[] = {
      {"(17)", u"Rock"}, {"(17)Rock", u"Rock"}, {"(9)", u"Metal"}, {"(125)", u"Dance Hall"},
      {"(0)", u"(0)"},   {"(255)", u""},        {"Rock", u"Rock"}, {"(RX)", u"(RX)"},
  };
  for (const auto& c : cases) {
    // The NUL in front is the encoding byte.
    parsed p(tag(3, frame(3, "TCON", '\0' + c.genre)));
    EXPECT_EQ(p.text(p.h.genre), c.text) << c.genre;
  }
  // ID3v2.4 also refers to a genre by its bare number.
  const struct {
    int version;
    std::string genre;
    std::u16string text;
  } bare[] = {{4, "35", u"House"}, {4, "0", u"Blues"}, {4, "1980", u"1980"}, {3, "35", u"35"}};
  // Only version 4 resolves bare numbers: "35" is House there and stays "35" in version 3. 1980 is
  // no genre number and is kept as text.
  for (const auto& c : bare) {
    parsed p(tag(c.version, frame(c.version, "TCON", '\0' + c.genre)));
    EXPECT_EQ(p.text(p.h.genre), c.text) << c.version << " " << c.genre;
  }
}

TEST(Id3Text, NumbersAndIsrc) {
  // The literals are split after "\0" because an octal escape takes up to three digits: "\03"
  // would be one byte. The date yields only its year, and the brackets and quotes around 120 are
  // skipped.
  parsed p(tag(4, frame(4, "TRCK", lit("\0" "3/12")) + frame(4, "TDRC", lit("\0" "2004-05-06")) +
                      frame(4, "TBPM", lit("\0" "(\"120\")")) + frame(4, "TSRC", lit("\0" "USRC17607839"))));
  EXPECT_EQ(p.h.track, 3);
  EXPECT_EQ(p.h.trackCount, 12);
  EXPECT_EQ(p.h.year, 2004);
  EXPECT_EQ(p.h.bpm, 120);
  EXPECT_EQ(p.text(p.h.isrc), u"USRC17607839");

  parsed v22(tag(2, frame(2, "TRK", lit("\0" "7")) + frame(2, "TYE", lit("\0" "1999")) +
                        frame(2, "TBP", lit("\0" " 98 "))));
  EXPECT_EQ(v22.h.track, 7);
  EXPECT_EQ(v22.h.trackCount, 0);
  EXPECT_EQ(v22.h.year, 1999);
  EXPECT_EQ(v22.h.bpm, 98);
  EXPECT_EQ(v22.h.tagKind, audioTagId3v22);

  // Either side of the slash may be missing and counts as 0. 99999 is limited to 65535, the
  // largest value of the field, and "4 of 9" has no slash and so no count.
  const struct {
    std::u16string text;
    uint16_t track, count;
  } tracks[] = {{u"", 0, 0}, {u"12/", 12, 0}, {u"/5", 0, 5}, {u"99999", 65535, 0}, {u"4 of 9", 4, 0}};
  for (const auto& t : tracks) {
    ownedBlock b(t.text);
    // Starting at 1 shows that the parser writes both results even when they are 0.
    uint16_t track = 1, count = 1;
    id3ParseTrack(b.s, &track, &count);
    EXPECT_EQ(track, t.track);
    EXPECT_EQ(count, t.count);
  }
}

// ---- the frame walk -------------------------------------------------------------------------

TEST(Id3Tag, SizesWrittenInTheOtherForm) {
  // With the encoding byte the frame holds 201 bytes: C9 in plain form, 01 49 in synchsafe form.
  // Read as plain, the latter would be 329 and lead past the next frame, so finding the album
  // shows that the walk took the right size.
  const std::string title(200, 't');  // sizes above 127 differ in the two forms
  parsed v23(tag(3, frame(3, "TIT2", '\0' + title, sizeForm::synchsafe) + frame(3, "TALB", lit("\0" "Album"))) +
             audioAfter());
  EXPECT_EQ(v23.text(v23.h.title), std::u16string(title.begin(), title.end()));
  EXPECT_EQ(v23.text(v23.h.album), u"Album");

  parsed v24(tag(4, frame(4, "TIT2", '\0' + title, sizeForm::plain) + frame(4, "TALB", lit("\0" "Album"))) +
             audioAfter());
  EXPECT_EQ(v24.text(v24.h.album), u"Album");

  // A long last frame of ID3v2.4 before the padding, and one that ends the tag.
  const std::string pic = lit("\0image/jpeg\0\0\0") + jpegBytes(300);
  // The picture frame has 314 bytes, written 02 3A; read as plain that would be 570. No further
  // frame confirms the size here: behind it come NULs in one round and the sound in the other.
  for (size_t padding : {0, 10}) {
    parsed last(tag(4, frame(4, "TIT2", lit("\0T")) + frame(4, "APIC", pic), 0, padding) + audioAfter());
    EXPECT_EQ(last.picture(), jpegBytes(300)) << padding;
  }
}

TEST(Id3Tag, FrameOneByteLateAndExtendedHeaders) {
  // A stray NUL between two frames could pass for the start of the padding; the album must still
  // be found one byte further on.
  parsed late(tag(3, frame(3, "TIT2", lit("\0A")) + '\0' + frame(3, "TALB", lit("\0B"))));
  EXPECT_EQ(late.text(late.h.album), u"B");

  // ID3v2.3 counts the extended header's size without its own four bytes,
  // ID3v2.4 with them (and synchsafe).
  parsed ext3(tag(3, plainSize(6, 4) + std::string(6, '\0') + frame(3, "TIT2", lit("\0A")), 0x40));
  EXPECT_EQ(ext3.text(ext3.h.title), u"A");
  // The 6 here covers the four size bytes and the two after them, whereas in the tag above six
  // more bytes follow the size. Flag 0x40 announces the extended header.
  parsed ext4(tag(4, safeSize(6, 4) + lit("\x01\0") + frame(4, "TIT2", lit("\0A")), 0x40));
  EXPECT_EQ(ext4.text(ext4.h.title), u"A");
}

TEST(Id3Tag, OffsetsAndStatus) {
  const std::string body = frame(3, "TIT2", lit("\0A"));
  // Version 1 is not read but skipped as a whole, with success: 10 header bytes, 12 of the frame
  // and 20 of padding move the offset to 42.
  parsed v1(tag(1, body, 0, 20) + audioAfter());
  EXPECT_EQ(v1.st, stOk);
  EXPECT_EQ(v1.offset, 10 + body.size() + 20);
  EXPECT_EQ(strLength(v1.h.title), 0u);
  EXPECT_EQ(v1.h.tagKind, audioTagNone);

  // The offset counts from the start of the file, not of the tag, and ends behind the padding: 100
  // + 10 + 12 + 30 = 152.
  std::string file = std::string(100, 'x') + tag(4, frame(4, "TIT2", lit("\0A")), 0, 30);
  parsed at(file, 100);
  EXPECT_EQ(at.offset, file.size());
  EXPECT_EQ(at.text(at.h.title), u"A");

  // Four bytes are less than a tag header, so the offset stays where it was.
  parsed shortHeader("ID3\x03");
  EXPECT_EQ(shortHeader.st, stFail);
  EXPECT_EQ(shortHeader.offset, 0u);

  // The tag claims more than the file holds: what was read stays, the
  // failing frame header's status comes back and the offset moves anyway.
  std::string cut = tag(3, frame(3, "TCON", lit("\0(17)")) + frame(3, "TALB", lit("\0B")), 0, 100);
  // The full tag has 137 bytes: 10 of header, 27 of frames, 100 of padding. Cutting 95 leaves 42,
  // so both frames are whole and only five bytes remain where the next ten-byte frame header is
  // read.
  cut.resize(cut.size() - 95);
  parsed truncated(cut);
  EXPECT_EQ(truncated.st, stFail);
  EXPECT_EQ(truncated.text(truncated.h.album), u"B");
  EXPECT_EQ(truncated.text(truncated.h.genre), u"Rock");
  EXPECT_EQ(truncated.offset, cut.size() + 95);
}

TEST(Id3Tag, HostileSizesReadNothingBeyondTheFile) {
  // Sizes far beyond the file, in both forms, a text frame above the cap, and
  // a frame header that is all 0xFF.
  std::string huge = "TIT2" + lit("\x7F\x7F\x7F\x7F\0\0") + "A";
  parsed p(tag(3, huge + std::string(10, '\xFF'), 0, 10));
  EXPECT_EQ(strLength(p.h.title), 0u);

  // One byte above the limit, with the encoding byte counted in. The frame is passed over, not cut
  // short, and the walk goes on to the album.
  std::string big(id3MaxTextFrame + 1, 'a');
  big[0] = '\0';
  parsed capped(tag(4, frame(4, "TIT2", big) + frame(4, "TALB", lit("\0B"))));
  EXPECT_EQ(strLength(capped.h.title), 0u);
  EXPECT_EQ(capped.text(capped.h.album), u"B");
}

// ---- pictures ---------------------------------------------------------------------------------

TEST(Id3Picture, LayoutsAndGuesses) {
  const std::string jpeg = jpegBytes(300), png = pngBytes(300);
  // Version 2 has three format letters where the later ones have a MIME type with a NUL. The
  // expected kind follows the picture's own first bytes, not the label, and data with no known
  // start gives no picture and kind 0.
  const struct {
    int version;
    std::string data;
    std::string picture;
    uint32_t kind;
  } cases[] = {
      {3, lit("\0image/jpeg\0\x03\0") + jpeg, jpeg, audioPictureJpeg},
      {3, lit("\0image/jpg\0\x03\0") + jpeg, jpeg, audioPictureJpeg},
      {4, lit("\x03image/png\0\x03" "cover\0") + png, png, audioPicturePng},
      {3, lit("\x01image/jpeg\0\x00\xFF\xFE" "F\0r\0o\0n\0t\0\0\0") + jpeg, jpeg, audioPictureJpeg},
      {3, lit("\x00image/jpeg\0\x03\0") + png, png, audioPicturePng},              // labelled wrongly
      {2, lit("\0JPG\x03\0") + jpeg, jpeg, audioPictureJpeg},
      {2, lit("\x01PNG\x00\xFF\xFE" "a\0\0\0") + png, png, audioPicturePng},
      {3, lit("\0\0\0\x20" "data\0\0\0\x0D\0\0\0\0") + jpeg, jpeg, audioPictureJpeg},  // a cover atom
      {3, std::string(300, 'z'), "", 0},
  };
  for (const auto& c : cases) {
    parsed p(tag(c.version, frame(c.version, c.version == 2 ? "PIC" : "APIC", c.data)));
    EXPECT_EQ(p.picture(), c.picture) << testing::PrintToString(c.data.substr(0, 24));
    EXPECT_EQ(p.h.pictureKind, c.kind);
  }
}

TEST(Id3Picture, ShortFramesAndSecondPicturesAreIgnored) {
  // 14 bytes: the encoding, ten letters of MIME type and their NUL, the picture type, and an empty
  // description.
  const std::string head = lit("\0image/jpeg\0\x03\0");
  parsed tiny(tag(3, frame(3, "APIC", head + jpegBytes(99 - head.size()))));
  EXPECT_EQ(tiny.h.picture, nullptr);

  // The second picture is a PNG so that a replacement or a mix of the two would show.
  parsed two(tag(3, frame(3, "APIC", head + jpegBytes(200)) + frame(3, "APIC", head + pngBytes(200))));
  EXPECT_EQ(two.picture(), jpegBytes(200));

  // The file holds the bare frame data without a tag, so the data starts at offset 0 and is 14 +
  // 200 = 214 bytes long. The failing calls come first and must leave the holder without a
  // picture, or the call after them would have nothing to store.
  readerOn f(head + jpegBytes(200));
  audioTagHolder h{};
  EXPECT_EQ(id3ReadPicture(&h, 0, 99, &f.r), stFail);
  EXPECT_EQ(id3ReadPicture(&h, 0, 2000, &f.r), -2);  // past the end of the file
  EXPECT_EQ(id3ReadPicture(&h, 0, 214, &f.r), stOk);
  EXPECT_EQ(id3ReadPicture(&h, 0, 214, &f.r), stOk);  // has one already
  audioTagHolderFree(&h);
}

// ---- ID3v1 ---------------------------------------------------------------------------------------

std::string v1Tag(const std::string& title, const std::string& artist, const std::string& comment30,
                  const char* year, uint8_t genre) {
  // Pads a short value with NULs and cuts a long one, so that the fields behind it keep their
  // places.
  auto field = [](std::string v, size_t n) {
    v.resize(n, '\0');
    return v;
  };
  // 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128 bytes, the fixed size of an ID3v1 tag. The year must point
  // to at least four characters. The blanks behind "Album" are there to be trimmed.
  return "TAG" + field(title, 30) + field(artist, 30) + field("Album  ", 30) + std::string(year, 4) +
         field(comment30, 30) + char(genre);
}

struct v1Read {
  // The tag goes behind the sound because ID3v1 takes the last 128 bytes of a file.
  explicit v1Read(const std::string& tagBytes) : f(audioAfter() + tagBytes) { st = id3ReadV1(&h, &f.r); }
  ~v1Read() { audioTagHolderFree(&h); }
  std::u16string text(const strBlock& b) const { return std::u16string(strView(b)); }
  readerOn f;
  audioTagHolder h{};
  statusCode st;
};

TEST(Id3v1, FieldsTrackAndGenre) {
  // 28 characters, a NUL and the track number fill the 30 bytes of the comment; the NUL in the
  // 29th place marks the last byte as a track. 200 also checks that the byte is read as unsigned.
  std::string comment = "twenty-eight bytes of commen";
  v1Read v11(v1Tag("Title \0", "Caf\xE9", comment + '\0' + char(200), "2001", 17));
  ASSERT_EQ(v11.st, stOk);
  EXPECT_EQ(v11.h.tagKind, audioTagId3v1);
  EXPECT_EQ(v11.text(v11.h.title), u"Title");
  EXPECT_EQ(v11.text(v11.h.artist), u"Café");
  EXPECT_EQ(v11.text(v11.h.album), u"Album");
  EXPECT_EQ(v11.text(v11.h.comment), u"twenty-eight bytes of commen");
  EXPECT_EQ(v11.h.track, 200);
  EXPECT_EQ(v11.h.year, 2001);
  EXPECT_EQ(v11.h.genreNumber, 17);
  EXPECT_EQ(v11.text(v11.h.genre), u"Rock");

  // Thirty letters leave no NUL in the 29th place, so the last one belongs to the comment and
  // there is no track. Genre 255 keeps its number but has no name.
  v1Read v10(v1Tag("T", "", std::string(30, 'c'), " 99x", 255));
  EXPECT_EQ(v10.h.track, 0);
  EXPECT_EQ(v10.text(v10.h.comment), std::u16string(30, u'c'));
  EXPECT_EQ(v10.h.year, 99);
  EXPECT_EQ(v10.h.genreNumber, 255);
  EXPECT_EQ(strLength(v10.h.genre), 0u);
  EXPECT_EQ(strLength(v10.h.artist), 0u);

  // Long enough for a tag but without "TAG" in front: not found, as distinct from the failure for
  // a file that is too short.
  v1Read none(std::string(128, 'x'));
  EXPECT_EQ(none.st, stNotFound);
  EXPECT_EQ(none.h.tagKind, audioTagNone);
}

// mp3Scan runs id3ReadV1 on the holder that id3ReadTag has already filled, so an empty field must
// not wipe out what is there. Genre 0 is not empty: it is Blues.
TEST(Id3v1, EmptyFieldsKeepWhatTheHolderHas) {
  readerOn f(audioAfter() + v1Tag("", "", "", "0000", 0));
  audioTagHolder h{};
  h.artist = strFromView(u"kept");
  ASSERT_EQ(id3ReadV1(&h, &f.r), stOk);
  EXPECT_EQ(std::u16string(strView(h.artist)), u"kept");
  EXPECT_EQ(std::u16string(strView(h.genre)), u"Blues");
  audioTagHolderFree(&h);

  readerOn tiny("TAG");
  audioTagHolder t{};
  EXPECT_EQ(id3ReadV1(&t, &tiny.r), stFail);
}

}  // namespace
