#include "app/handOver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string u32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}

TEST(HandOverCode, CmdBeforeFilesAndOnlyWholeArguments) {
  struct row {
    std::vector<std::string> args;
    uint32_t code;
  } rows[] = {
      {{"/cmd", "orvisto://find/file/&name=beach&begins"}, hoCodeUrlCommand},
      {{"/files", "a.album", "/cmd", "x"}, hoCodeUrlCommand},  // "/cmd" wins wherever it stands
      {{"/files", "/home/u/a.orvisto7"}, hoCodeFiles},
      {{"/home/u/a.orvisto7"}, hoCodeFiles},  // a file alone, as a file manager starts us
      {{"/x", "/home/u/Trip.hlv"}, hoCodeFiles},
      // A switch's value is the switch's: the find runs, nothing is imported.
      {{"/f", "/home/u/beach.query", "/efi:HTML", "/home/u/out.html"}, hoCodeNone},
      {{"/cf", "/home/u/cats", "/c", "/media/card/a.hlv"}, hoCodeNone},
      {{"/x", "/home/u/a.album", "/home/u/b.album"}, hoCodeFiles},
      {{"/home/u/notes.txt"}, hoCodeNone},
      {{"/home/u/a.ORVISTO7"}, hoCodeNone},  // endings with case
      {{"/x"}, hoCodeNone},
      {{"/cmdx", "/files2", "x/cmd"}, hoCodeNone},
      {{}, hoCodeNone},
  };
  for (const row& r : rows) EXPECT_EQ(hoCodeOf(r.args), r.code) << (r.args.empty() ? "" : r.args[0]);
}

TEST(HandOverReader, ReadsWhatWasWrittenInAnyCuts) {
  const std::vector<std::string> args = {"/cmd", "orvisto://find/file/&name=beach", "", std::string("\xff\0z", 3)};
  std::string bytes;
  ASSERT_TRUE(hoEncode(hoCodeUrlCommand, args, &bytes));
  for (size_t step : {size_t(1), size_t(3), size_t(7), bytes.size()}) {
    handOverReader r;
    handOverReader::state st = handOverReader::needMore;
    for (size_t i = 0; i < bytes.size(); i += step) {
      ASSERT_EQ(st, handOverReader::needMore) << step;
      st = r.feed(bytes.data() + i, std::min(step, bytes.size() - i));
    }
    ASSERT_EQ(st, handOverReader::whole) << step;
    EXPECT_EQ(r.code(), hoCodeUrlCommand);
    EXPECT_EQ(r.arguments(), args);
  }
}

TEST(HandOverReader, RefusesHostileAndOversizedMessages) {
  std::string good;
  ASSERT_TRUE(hoEncode(hoCodeFiles, {"/files", "a"}, &good));
  struct row {
    const char* what;
    std::string bytes;
    handOverReader::state end;
  } rows[] = {
      {"truncated header", good.substr(0, 5), handOverReader::needMore},
      {"truncated argument", good.substr(0, good.size() - 1), handOverReader::needMore},
      {"a byte behind the end", good + "x", handOverReader::refused},
      {"a count no message can hold", u32(hoCodeFiles) + u32(0x40000000), handOverReader::refused},
      {"a length past the cap", u32(hoCodeFiles) + u32(1) + u32(hoMaxMessage), handOverReader::refused},
      {"a length past what the other arguments leave",
       u32(hoCodeFiles) + u32(3) + u32(hoMaxMessage - 16), handOverReader::refused},
      {"no arguments", u32(hoCodeFiles) + u32(0), handOverReader::whole},
  };
  for (const row& r : rows) {
    handOverReader reader;
    EXPECT_EQ(reader.feed(r.bytes.data(), r.bytes.size()), r.end) << r.what;
  }
  // A message that grows past the cap piece by piece.
  handOverReader reader;
  std::string head = u32(hoCodeFiles) + u32(1) + u32(hoMaxMessage - 12);
  ASSERT_EQ(reader.feed(head.data(), head.size()), handOverReader::needMore);
  std::string chunk(64 * 1024, 'a');
  handOverReader::state st = handOverReader::needMore;
  for (uint32_t sent = 0; st == handOverReader::needMore && sent < 2 * hoMaxMessage; sent += uint32_t(chunk.size()))
    st = reader.feed(chunk.data(), chunk.size());
  EXPECT_EQ(st, handOverReader::refused);
}

TEST(HandOverEncode, RefusesWhatPassesTheCap) {
  std::string out;
  EXPECT_FALSE(hoEncode(hoCodeFiles, {"/files", std::string(hoMaxMessage, 'a')}, &out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(hoEncode(hoCodeFiles, {std::string(hoMaxMessage - 12, 'a')}, &out));
  EXPECT_EQ(out.size(), hoMaxMessage);
}

}  // namespace
