#include "core/stringStores.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::u16string textOf(strBlock s) {
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}

const std::u16string unallocated = u"<unallocated>";

// The text, or <unallocated> for a block without buffer; frees the block.
std::u16string read(strBlock s) { return strIsEmpty(s) == -1 ? unallocated : textOf(s); }

// A store built entry by entry in the order given.
struct store {
  FDA f;
  store() { memInitFDA(&f, 0, false); }
  ~store() { memFreeFDA(&f); }
  store& add(uint32_t id, uint32_t type, std::string_view bytes) {
    EXPECT_EQ(memAFDae(&f, id, type, static_cast<uint32_t>(bytes.size()), bytes.data()), stOk);
    return *this;
  }
  // The buffer cut to exactly the used bytes: a read past the last entry is
  // then a read past the allocation.
  store& tight() {
    EXPECT_EQ(memResizeFDA(&f, f.used), stOk);
    return *this;
  }
  std::string bytes(uint32_t id, uint32_t type) {
    uint32_t n = 0;
    uint8_t* p = nullptr;
    if (memGetFDA(&f, id, type, &n, &p) != stOk) return "<none>";
    return std::string(reinterpret_cast<char*>(p), n);
  }
  // The texts of all entries in order, as UTF-8.
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    memWalkFDA(&f, &out, [](uint32_t, uint32_t, uint32_t n, const uint8_t* p, void* ctx) {
      static_cast<std::vector<std::string>*>(ctx)->emplace_back(reinterpret_cast<const char*>(p), n);
      return true;
    });
    return out;
  }
};

// Every string handed to the routines is freed exactly once (a double free
// is caught by the address sanitizer, one left over here). A string made by
// held() carries strTempMark and stays the test's: the routines leave a
// marked string alone unless their free flag is set, and the test frees it
// at its end.
class StringStores : public ::testing::Test {
 protected:
  void TearDown() override {
    for (strBlock& b : held_) memFreeDA(&b);
    EXPECT_EQ(memGetStatistics().liveArrays, live) << "strings left unfreed";
  }
  strBlock held(std::u16string_view t) {
    held_.push_back(strFromView(t, true));
    return held_.back();
  }
  uint32_t live = memGetStatistics().liveArrays;

 private:
  std::vector<strBlock> held_;
};

TEST_F(StringStores, GetStringFindsByIdTypeOrNumberAndCuts) {
  store s;
  s.add(1, 1, "abcdef").add(1, 2, "caf\xc3\xa9").add(2, 1, "").add(3, 0x10002, "\x01\x02").tight();
  struct {
    uint32_t id, type;
    int64_t entry;
    uint32_t max;
    std::u16string want;
  } cases[] = {
      {1, 1, -1, 0, u"abcdef"},
      {1, 1, -1, 3, u"abc"},
      {1, 1, -1, 100, u"abcdef"},
      {1, 1, -1, 0xFFFFFFFF, u"abcdef"},
      {1, 2, -1, 4, u"caf\uFFFD"},  // the cut sequence
      {1, fdaAnyType, -1, 0, u"abcdef"},
      {1, 1, 1, 0, u"abcdef"},  // a number counts only with the id fdaNoId
      {2, 1, -1, 0, unallocated},  // length 0
      {9, 1, -1, 0, unallocated},
      {1, 3, -1, 0, unallocated},
      {fdaNoId, 2, 1, 0, u"caf\u00e9"},
      {fdaNoId, 2, 1, 3, u"caf"},
      {fdaNoId, 1, 1, 0, unallocated},  // the entry has another type
      {fdaNoId, fdaAnyType, 3, 0, u"\x01\x02"},
      {fdaNoId, fdaAnyType, 4, 0, unallocated},
      {fdaNoId, fdaAnyType, -2, 0, unallocated},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read(fdaGetString(&s.f, c.id, c.type, c.entry, c.max)), c.want)
        << c.id << "/" << c.type << " #" << c.entry << " max " << c.max;

  store empty;
  EXPECT_EQ(read(fdaGetString(&empty.f, 1, 1)), unallocated);
  EXPECT_EQ(read(fdaGetString(nullptr, 1, 1)), unallocated);
  EXPECT_EQ(read(fdaGetWideString(nullptr, 1, 1)), unallocated);
  EXPECT_EQ(read(fdaGetAnsiString(&empty.f, 1, 1)), unallocated);
}

TEST_F(StringStores, WideAndAnsiEntriesEndAtTheirFirstNul) {
  store s;
  s.add(1, 1, std::string_view("H\0i\0!", 5))  // odd length: the last byte is no unit
      .add(1, 2, std::string_view("a\0\0\0b\0", 6))
      .add(1, 3, std::string_view("x", 1))
      .add(2, 1, std::string_view("\x80uro\0rest", 9))
      .add(2, 2, std::string_view("\0abc", 4))
      .add(2, 3, "end")  // no NUL before the end of the buffer
      .tight();
  EXPECT_EQ(read(fdaGetWideString(&s.f, 1, 1)), u"Hi");
  EXPECT_EQ(read(fdaGetWideString(&s.f, 1, 2)), u"a");
  EXPECT_EQ(read(fdaGetWideString(&s.f, 1, 3)), unallocated);  // not one whole unit
  EXPECT_EQ(read(fdaGetAnsiString(&s.f, 2, 1)), u"\u20acuro");
  EXPECT_EQ(read(fdaGetAnsiString(&s.f, 2, 1, 2)), u"\u20acu");
  EXPECT_EQ(read(fdaGetAnsiString(&s.f, 2, 1, 0xFFFFFFFF)), u"\u20acuro");
  EXPECT_EQ(read(fdaGetAnsiString(&s.f, 2, 2)), unallocated);
  EXPECT_EQ(read(fdaGetAnsiString(&s.f, 2, 3)), u"end");
}

TEST_F(StringStores, AnEntryRunningPastTheStoreIsNotRead) {
  // A store from a file whose last entry claims more bytes than there are.
  store s;
  s.add(1, 1, "ok").add(2, 1, "abcd").tight();
  uint32_t claimed = 4000;
  std::memcpy(s.f.data + 14 + 4, &claimed, 4);
  EXPECT_EQ(read(fdaGetString(&s.f, 2, 1)), unallocated);
  EXPECT_EQ(read(fdaGetString(&s.f, fdaNoId, fdaAnyType, 1)), unallocated);
  EXPECT_EQ(read(fdaGetWideString(&s.f, 2, 1)), unallocated);
  EXPECT_EQ(read(fdaGetAnsiString(&s.f, 2, 1)), unallocated);
  EXPECT_EQ(read(fdaGetString(&s.f, fdaNoId, fdaAnyType, 0)), u"ok");
  EXPECT_EQ(fdaRemoveString(held(u"abcd"), &s.f), stOk);
  EXPECT_EQ(s.f.used, 14u + 16);
}

TEST_F(StringStores, WritersStoreUtf8AndAnsiBytes) {
  store s;
  s.add(7, 1, "x");
  EXPECT_EQ(fdaAppendString(held(u"Gr\u00fc\u00dfe"), &s.f, 5, 1), stOk);
  EXPECT_EQ(s.texts(), (std::vector<std::string>{"x", "Gr\xc3\xbc\xc3\x9f" "e"}));  // behind the last entry
  EXPECT_EQ(fdaAppendString(strFromView(u"free me"), &s.f, 8, 1, true), stOk);
  EXPECT_EQ(fdaAppendString(held(u""), &s.f, 9, 1), stFail);
  EXPECT_EQ(fdaAppendString(strBlock{}, &s.f, 9, 1), stFail);
  EXPECT_EQ(fdaAppendString(strFromView(u""), &s.f, 9, 1, true), stFail);
  EXPECT_EQ(s.texts().size(), 3u);

  store t;
  t.add(1, 1, "one").add(2, 1, "two");
  EXPECT_EQ(fdaSetString(held(u"\u00e9t\u00e9"), &t.f, 2, 1), stOk);
  EXPECT_EQ(t.bytes(2, 1), "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(fdaSetString(held(u""), &t.f, 3, 1), stOk);  // an entry of length 0
  EXPECT_EQ(t.bytes(3, 1), "");
  EXPECT_EQ(fdaSetString(strBlock{}, &t.f, 4, 1), stFail);
  EXPECT_EQ(t.bytes(4, 1), "<none>");
  EXPECT_EQ(fdaSetString(strFromView(u"ONE"), &t.f, 0, 0, 0, 0, true), stOk);  // entry 0, data replaced
  EXPECT_EQ(fdaSetString(held(u"zero"), &t.f, 0, 1, 0, 1), stOk);           // inserted in front of it
  EXPECT_EQ(t.texts(), (std::vector<std::string>{"zero", "ONE", "\xc3\xa9t\xc3\xa9", ""}));
  EXPECT_EQ(fdaSetString(held(u"far"), &t.f, 0, 1, 9, 0), stNotFound);
  EXPECT_EQ(fdaSetString(held(u"x"), nullptr, 1, 1), stInvalid);

  EXPECT_EQ(fdaSetAnsiString(held(u"\u20acuro \u4e2d"), &t.f, 5, 2), stOk);
  EXPECT_EQ(t.bytes(5, 2), "\x80uro ?");
  EXPECT_EQ(fdaSetAnsiString(held(u""), &t.f, 6, 2), stFail);
  EXPECT_EQ(t.bytes(6, 2), "<none>");

  strBlock kept = strFromView(u"kept");  // unmarked and no free flag: the caller's
  EXPECT_EQ(fdaSetString(kept, &t.f, 7, 1), stOk);
  EXPECT_EQ(fdaAppendString(kept, &t.f, 8, 1), stOk);
  EXPECT_EQ(fdaSetAnsiString(kept, &t.f, 7, 2), stOk);
  EXPECT_EQ(strView(kept), u"kept");
  memFreeDA(&kept);
}

TEST_F(StringStores, OnlyTheFreeFlagGivesAStringAway) {
  store s;
  TLVBuffer list{};
  // A marked string without the flag is stored and stays the caller's.
  strBlock m = held(u"kept");
  EXPECT_EQ(fdaAppendString(m, &s.f, 1, 1), stOk);
  EXPECT_EQ(fdaSetString(m, &s.f, 2, 1), stOk);
  EXPECT_EQ(fdaSetAnsiString(m, &s.f, 3, 1), stOk);
  EXPECT_EQ(fdaExtendText(m, &s.f, 4), stOk);
  EXPECT_EQ(strAppendTLV(m, &list, 5), stOk);
  EXPECT_EQ(fdaAddTLVString(m, &s.f, 6, fdaTaggedValues, 5), stOk);
  EXPECT_EQ(strView(m), u"kept");
  EXPECT_EQ(fdaRemoveString(m, &s.f), stOk);
  EXPECT_EQ(strView(m), u"kept");
  EXPECT_EQ(s.texts().size(), 1u);  // the tagged values: every other entry held "kept"
  std::free(list.data);

  // With the flag the string is freed, marked or not, stored or refused.
  uint32_t before = memGetStatistics().liveArrays;
  EXPECT_EQ(fdaAppendString(strFromView(u"a"), &s.f, 7, 1, true), stOk);
  EXPECT_EQ(fdaSetString(strFromView(u"b", true), &s.f, 8, 1, -1, 0, true), stOk);
  EXPECT_EQ(fdaSetString(strFromView(u""), &s.f, 9, 1, -1, 0, true), stOk);
  EXPECT_EQ(fdaSetString(strFromView(u"c"), &s.f, 0, 1, 99, 0, true), stNotFound);
  EXPECT_EQ(fdaAppendString(strFromView(u"", true), &s.f, 7, 1, true), stFail);
  TLVBuffer other{};
  EXPECT_EQ(strAppendTLV(strFromView(std::u16string(65536, u'x')), &other, 1, true), stInvalid);
  EXPECT_EQ(memGetStatistics().liveArrays, before);
  EXPECT_EQ(s.bytes(8, 1), "b");
}

TEST_F(StringStores, ExtendTextPutsNewPartsInFront) {
  store s;
  s.add(3, 1, "name").add(5, 9, "");
  EXPECT_EQ(fdaExtendText(held(u"first"), &s.f, 3), stOk);
  EXPECT_EQ(s.bytes(3, 9), "first");
  EXPECT_EQ(fdaExtendText(held(u"second"), &s.f, 3), stOk);
  EXPECT_EQ(s.bytes(3, 9), "second\r\n\r\n --- \r\n\r\nfirst");
  EXPECT_EQ(s.bytes(3, 1), "name");
  EXPECT_EQ(fdaExtendText(held(u"only"), &s.f, 5), stOk);  // an empty old text gets no separator
  EXPECT_EQ(s.bytes(5, 9), "only");
  EXPECT_EQ(fdaExtendText(held(u""), &s.f, 3), stInvalid);
  EXPECT_EQ(fdaExtendText(strBlock{}, &s.f, 3), stInvalid);
  EXPECT_EQ(fdaExtendText(held(u"lost"), nullptr, 3), stInvalid);
  strBlock kept = strFromView(u"third");
  EXPECT_EQ(fdaExtendText(kept, &s.f, 3), stOk);
  EXPECT_EQ(strView(kept), u"third");
  memFreeDA(&kept);
  EXPECT_EQ(read(fdaGetString(&s.f, 3, 9)),
            u"third\r\n\r\n --- \r\n\r\nsecond\r\n\r\n --- \r\n\r\nfirst");
}

TEST_F(StringStores, RemoveStringTakesOutExactlyEqualEntries) {
  store s;
  for (std::string_view t : {"tag", "tag", "Tag", "img01", "", "t\xc3\xa4g", "tag", "tag"}) s.add(1, 1, t);
  strBlock tag = strFromView(u"tag");
  EXPECT_EQ(fdaRemoveString(tag, &s.f), stOk);
  memFreeDA(&tag);
  EXPECT_EQ(s.texts(), (std::vector<std::string>{"Tag", "img01", "", "t\xc3\xa4g"}));
  // A locale comparison would call these equal; the list keeps them.
  EXPECT_EQ(fdaRemoveString(held(u"img1"), &s.f), stOk);
  EXPECT_EQ(fdaRemoveString(held(u"ta\u0308g"), &s.f), stOk);
  EXPECT_EQ(s.texts().size(), 4u);
  EXPECT_EQ(fdaRemoveString(held(u""), &s.f), stOk);  // the empty entries
  EXPECT_EQ(s.texts(), (std::vector<std::string>{"Tag", "img01", "t\xc3\xa4g"}));
  EXPECT_EQ(fdaRemoveString(held(u"x"), nullptr), stOk);
}

TEST_F(StringStores, TaggedValueTexts) {
  TLVBuffer list{};
  EXPECT_EQ(strAppendTLV(held(u"\u00e9"), &list, 7), stOk);
  EXPECT_EQ(strAppendTLV(strFromView(u"ab"), &list, 8, true), stOk);
  EXPECT_EQ(strAppendTLV(held(u""), &list, 9), stFail);
  EXPECT_EQ(strAppendTLV(held(std::u16string(65536, u'x')), &list, 9), stInvalid);  // longer than an item holds
  EXPECT_EQ(std::string(reinterpret_cast<char*>(list.data), list.used),
            std::string("\x02\x00\x07\x00\xc3\xa9\x02\x00\x08\x00" "ab", 12));
  std::free(list.data);

  store s;
  s.add(4, 1, "name");
  EXPECT_EQ(fdaAddTLVString(held(u"one"), &s.f, 4, fdaTaggedValues, 3), stOk);
  EXPECT_EQ(fdaAddTLVString(held(u"two"), &s.f, 4, fdaTaggedValues, 3), stOk);  // the first item stays
  EXPECT_EQ(s.bytes(4, fdaTaggedValues), std::string("\x03\x00\x03\x00one\x03\x00\x03\x00two", 14));
  EXPECT_EQ(fdaAddTLVString(held(u""), &s.f, 4, fdaTaggedValues, 3), stFail);
  EXPECT_EQ(fdaAddTLVString(held(std::u16string(65536, u'x')), &s.f, 4, fdaTaggedValues, 5), stInvalid);
  EXPECT_EQ(s.bytes(4, fdaTaggedValues).size(), 14u);
  EXPECT_EQ(fdaAddTLVString(held(u"x"), nullptr, 4, fdaTaggedValues, 3), stInvalid);

  // A stored list ending in an item cut short (from a file): the new item
  // goes behind the last whole one, where it can be found.
  store t;
  t.add(2, fdaTaggedValues, std::string_view("\x02\x00\x01\x00ok\x08\x00\x07\x00zz", 12));
  EXPECT_EQ(fdaAddTLVString(held(u"hello"), &t.f, 2, fdaTaggedValues, 2), stOk);
  std::string stored = t.bytes(2, fdaTaggedValues);
  EXPECT_EQ(stored, std::string("\x02\x00\x01\x00ok\x05\x00\x02\x00hello", 15));
  const uint8_t* data = nullptr;
  uint16_t n = 0;
  EXPECT_EQ(memFindTLV(stored.data(), stored.size(), 2, &data, &n), stOk);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), n), "hello");
}

}  // namespace
