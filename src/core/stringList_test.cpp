/*
 * Exercises substrings, splitting, joining, list handling and whole-text merging through tables of
 * inputs and expected texts, checking memory ownership alongside the results. The helpers build
 * lists from literals and copy results into std::u16string vectors, so comparisons outlive the
 * blocks they came from. Several tests start a liveBlocks count and compare its delta near the
 * end; the expected figure is the number of blocks still held by locals there, so adding an owned
 * local after the count starts changes it. Strings made with true as the last argument of
 * strFromView carry the temp mark and pass to the callee, which frees or keeps them.
 */
#include "core/stringList.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "logCapture.h"
#include "strBlocks.h"

namespace {

using texts = std::vector<std::u16string>;

// An unallocated element and an allocated empty one both come out as an empty text here, so tests
// that must tell them apart look at memDAHasData instead.
texts textsOf(const strList& l) {
  texts out;
  for (uint64_t i = 0; i < memCountDA(&l); ++i) out.emplace_back(strView(*static_cast<strBlock*>(memAtDA(&l, i))));
  return out;
}

// A list of the texts (an empty optional: an unallocated element).
strList listOf(std::initializer_list<std::optional<std::u16string_view>> items) {
  strList l{};
  // Without copy the list takes the fresh block itself, so nothing is left to free here. An empty
  // optional appends a zeroed record, which still counts as an element.
  for (const auto& t : items) strListAppend(&l, t ? strFromView(*t) : strBlock{}, false);
  return l;
}

// The texts of a split, the list freed.
texts split(std::u16string_view text, std::u16string_view sep) {
  ownedBlock t(text);
  // The separator is marked, so strSplit frees it; the text stays with t.
  strList l = strSplit(t.s, strFromView(sep, true));
  texts out = textsOf(l);
  strListFree(&l);
  return out;
}

std::u16string lines(std::u16string_view text, statusCode (*op)(strBlock*)) {
  strBlock s = strFromView(text);
  op(&s);
  // The text is copied out before the block is freed, because strView only points into it.
  std::u16string out(strView(s));
  memFreeDA(&s);
  return out;
}

// The two functions treat a trailing separator differently. For "/dir/sub/" the text before ends
// at the final slash, giving "/dir/sub", while the text after skips that slash and gives "sub". In
// "abc/" nothing is left to find once the slash is skipped, so the whole text comes back; in "a//"
// the slash at index 1 remains and an empty text follows it.
TEST(Substrings, AroundTheLastCharacter) {
  struct {
    const char16_t* text;
    char16_t c;
    const char16_t *before, *after;  // null: unallocated
  } cases[] = {
      {u"a/b/c", u'/', u"a/b", u"c"},
      {u"/abc", u'/', nullptr, u"/abc"},  // index 0 is never examined
      {u"/dir/sub/", u'/', u"/dir/sub", u"sub"},
      {u"/dir/sub", u'/', u"/dir", u"sub"},
      {u"abc/", u'/', u"abc", u"abc/"},
      {u"a//", u'/', u"a/", u""},
      {u"x", u'/', nullptr, u"x"},
  };
  for (auto c : cases) {
    ownedBlock t(c.text);
    ownedBlock b(strBeforeLastChar(t.s, c.c)), a(strAfterLastChar(t.s, c.c));
    EXPECT_EQ(memDAHasData(&b.s), c.before != nullptr) << std::u16string_view(c.text).size();
    if (c.before) {
      EXPECT_EQ(b.text(), c.before);
    }
    // The result is allocated even when it is empty, as for "a//"; only an unallocated input gives
    // an unallocated result.
    EXPECT_TRUE(memDAHasData(&a.s));
    EXPECT_EQ(a.text(), c.after);
  }
  ownedBlock none(strAfterLastChar(strBlock{}, u'/'));
  EXPECT_FALSE(memDAHasData(&none.s));
  ownedBlock t(u"ab");
  EXPECT_EQ(strWCharAt(t.s, 1), u'b');
  EXPECT_EQ(strWCharAt(t.s, 2), 0);
  EXPECT_EQ(strWCharAt(strBlock{}, 0), 0);
}

TEST(Splitting, PartsAndLines) {
  EXPECT_EQ(split(u"a,b,,c,", u","), (texts{u"a", u"b", u"c"}));
  EXPECT_EQ(split(u"a, b", u", "), (texts{u"a", u"b"}));  // on past the whole separator
  EXPECT_EQ(split(u"aac, 44100 Hz, stereo", u", "), (texts{u"aac", u"44100 Hz", u"stereo"}));
  EXPECT_EQ(split(u"one\r\ntwo\r\n", u"\r\n"), (texts{u"one", u"two"}));
  EXPECT_EQ(split(u"aXbxc", u"x"), (texts{u"a", u"b", u"c"}));  // the separator is found ignoring case
  EXPECT_EQ(split(u"a,b", u""), (texts{u"a,b"}));
  EXPECT_EQ(split(u",,,", u","), texts{});
  liveBlocks live;
  strList none = strSplit(strBlock{}, strFromView(u",", true));
  EXPECT_FALSE(memDAHasData(&none));
  EXPECT_EQ(live.delta(), 0);  // the marked separator was freed
  ownedBlock t(u"a,b");
  strList made = strSplit(t.s, strBlock{});
  EXPECT_NE(made.mutex, uHandle(0));  // lists carry their own mutex
  strListFree(&made);

  ownedBlock text(u"one\r\n\r\ntwo\none\rOne\n");
  strList all = strSplitLines(text.s, false), unique = strSplitLines(text.s, true);
  EXPECT_EQ(textsOf(all), (texts{u"one", u"two", u"one", u"One"}));
  EXPECT_EQ(textsOf(unique), (texts{u"one", u"two"}));
  strListFree(&all);
  strListFree(&unique);
  ownedBlock breaks(u"\r\n\n\r");
  strList empty = strSplitLines(breaks.s, false);
  EXPECT_FALSE(memDAHasData(&empty));
  ownedBlock spaced(u" a \n\tb");
  strList kept = strSplitLines(spaced.s, false);
  EXPECT_EQ(textsOf(kept), (texts{u" a ", u"\tb"}));  // untrimmed
  strListFree(&kept);
  // The four are t, text, breaks and spaced, still in scope; the lists have been freed or were
  // never allocated.
  EXPECT_EQ(live.delta(), 4);
}

TEST(Joining, CodesSortingAndFreeing) {
  struct {
    uint32_t code;
    const char16_t* joined;
  } cases[] = {
      {10, u"x\ny"},
      {13, u"x\ry"},
      {1310, u"x\r\ny"},
      {2320, u"x, y"},
      {2420, u"x; y"},
      {2922, u"x\r\n --- \r\ny"},
      {13102, u"x\r\n\r\ny"},
      {29222, u"x\r\n\r\n --- \r\n\r\ny"},
      {0, u"xy"},
      {2421, u"xy"},
  };
  // One list serves all the codes, since a join without freeList and sortFirst leaves it as it
  // was. The last two codes, 0 and 2421, are not join codes and put nothing between the elements.
  strList l = listOf({u"x", u"y"});
  for (auto c : cases) {
    ownedBlock j(strJoinList(&l, c.code, false, false));
    EXPECT_EQ(j.text(), c.joined) << c.code;
  }
  strListFree(&l);

  liveBlocks live;
  strList gap = listOf({u"x", std::nullopt, u"y"});
  // freeList hands gap to the join, so it must not be freed again below. Its unallocated middle
  // element still gets a separator on both sides.
  ownedBlock g(strJoinList(&gap, 2320, true, false));
  EXPECT_EQ(g.text(), u"x, , y");
  // The expected order puts img9 before img10, so digit runs compare by their value and not unit
  // by unit.
  strList unsorted = listOf({u"img10", u"b", u"img9", u"B"});
  ownedBlock s(strJoinList(&unsorted, 10, false, true));
  EXPECT_EQ(s.text(), u"b\nB\nimg9\nimg10");
  EXPECT_EQ(textsOf(unsorted), (texts{u"b", u"B", u"img9", u"img10"}));  // the list itself was sorted
  strListFree(&unsorted);
  strList nothing{};
  ownedBlock n(strJoinList(&nothing, 10, true, true));
  EXPECT_FALSE(memDAHasData(&n.s));
  // Only g and s remain: n is unallocated because the list had no elements.
  EXPECT_EQ(live.delta(), 2);

  // strSortLines knows fewer separators than strJoinList: 2420 writes ";" without a blank, and 10
  // writes nothing, so "b" and "a" become "ab". A text of line breaks alone has no lines and stays
  // unchanged.
  struct {
    const char16_t* text;
    uint32_t code;
    const char16_t* sorted;
  } sorts[] = {{u"b\r\na", 2420, u"a;b"}, {u"b\r\na", 10, u"ab"}, {u"b\na\nc", 13, u"a\rb\rc"}, {u"\r\n\r\n", 13, u"\r\n\r\n"}};
  for (auto c : sorts) {
    ownedBlock t(c.text);
    EXPECT_EQ(strSortLines(&t.s, c.code), 0);
    EXPECT_EQ(t.text(), c.sorted);
  }
}

TEST(Lists, AppendGetDeleteAndCompact) {
  liveBlocks live;
  strList l{};
  strBlock taken = strFromView(u"taken", true);
  EXPECT_EQ(strListAppend(&l, taken, false), 0);
  // Unmarked and appended as a copy, so this block stays with the test and is freed at its end.
  strBlock copied = strFromView(u"copied");
  EXPECT_EQ(strListAppend(&l, copied, true), 0);
  EXPECT_EQ(strListAppend(&l, strFromView(u"", true), false), 0);
  EXPECT_EQ(strListAppend(&l, strBlock{}, false), 0);
  EXPECT_EQ(l.capacity, 22u);
  EXPECT_FALSE(strHasTempMark(*static_cast<strBlock*>(memAtDA(&l, 0))));  // the list's own now
  // 5 units of "taken" plus 6 of "copied"; the empty and the unallocated element add nothing.
  EXPECT_EQ(strListTotalLength(l), 11u);
  ownedBlock got(strListGet(l, 1));
  EXPECT_EQ(got.text(), u"copied");
  EXPECT_NE(got.s.data, copied.data);
  ownedBlock past(strListGet(l, 9)), hole(strListGet(l, 3));
  EXPECT_FALSE(memDAHasData(&past.s));
  EXPECT_FALSE(memDAHasData(&hole.s));
  EXPECT_EQ(strListCompact(&l), 0);
  EXPECT_EQ(textsOf(l), (texts{u"taken", u"copied"}));
  EXPECT_EQ(strListDelete(&l, 0), 0);
  EXPECT_NE(strListDelete(&l, 5), 0);
  EXPECT_EQ(textsOf(l), (texts{u"copied"}));
  strListAppend(&l, strFromView(u"Project="), false);
  strListAppend(&l, strFromView(u"Owner=Y"), false);
  strListAppend(&l, strFromView(u"="), false);
  // "Project=" and "=" both go, the second being the ending and nothing else; "Owner=Y" stays
  // because its "=" is not at the end.
  strListRemoveEndingWith(&l, strFromView(u"=", true));
  EXPECT_EQ(textsOf(l), (texts{u"copied", u"Owner=Y"}));
  strListRemoveEndingWith(&l, strFromView(u"R=y", true));
  // An empty ending must remove nothing, although formally any text ends with it.
  strListRemoveEndingWith(&l, strFromView(u"", true));
  EXPECT_EQ(textsOf(l), (texts{u"copied"}));
  strListRemoveEqual(&l, strFromView(u"COPIED", true));
  EXPECT_EQ(memCountDA(&l), 0u);

  DA bytes{};
  memInitDA(&bytes, 4, 4, false);
  // The elements are not string records, so the append is refused. The list was to take the text,
  // so it is freed even then, which the final count confirms.
  EXPECT_EQ(strListAppend(static_cast<strList*>(&bytes), strFromView(u"x", true), false), stInvalid);
  EXPECT_EQ(bytes.count, 0u);
  memFreeDA(&bytes);
  EXPECT_EQ(strListFree(&l), 0);
  memFreeDA(&copied);
  EXPECT_EQ(live.delta(), 1);  // the copy from strListGet
}

TEST(Lists, FindModesAndTheNextLoop) {
  // The elements differ in case, in a trailing slash and in being empty, so that a wrong rule
  // lands on another index. For "/photos2019", mode 5 accepts element 0 as a prefix, while mode 6
  // refuses it because the next character is "2" and not "/".
  strList l = listOf({u"/photos", u"", u"/photos/2019", u"Photos", u"/Photos/"});
  struct {
    const char16_t* s;
    uint8_t caseFlag;
    uint32_t mode;
    int64_t index;
  } cases[] = {
      {u"photos", 0, 0, 3},          {u"photos", 1, 0, -1},         {u"PHOTOS", 0, 0, 3},
      {u"2019", 0, 1, 2},            {u"", 0, 1, -1},                {u"/photos2019", 0, 5, 0},
      {u"/photos2019", 0, 6, -1},    {u"/photos/2019/x", 0, 6, 0},  {u"/photos", 0, 6, 0},
      {u"/Photos/x", 1, 6, 4},        {u"", 0, 0, 1},                 {u"x", 0, 5, -1},
  };
  liveBlocks live;
  for (auto c : cases) {
    // 99 is no valid index here, so a miss has to write -1 for the check to pass.
    int64_t index = 99, next = 0;
    EXPECT_EQ(strListFind(l, strFromView(c.s, true), c.caseFlag, &index, c.mode, &next), c.index >= 0)
        << c.mode << " " << std::u16string_view(c.s).size();
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(next, c.index >= 0 ? c.index + 1 : 0);
  }
  EXPECT_EQ(live.delta(), 0);

  std::vector<int64_t> hits;
  int64_t index = 0, next = 0;
  // The string is passed again on each round, so it must be unmarked; a marked one would be freed
  // by the first call.
  ownedBlock p(u"/photos/2019/summer");
  while (strListFind(l, p.s, 0, &index, 5, &next)) hits.push_back(index);
  EXPECT_EQ(hits, (std::vector<int64_t>{0, 2, 4}));
  // After the hit at 4 the search resumes at 5, finds nothing and resets next to 0, ready for
  // another loop.
  EXPECT_EQ(next, 0);
  EXPECT_EQ(index, -1);
  strListFree(&l);
}

TEST(Lists, MergeCopyingMovingAndSkippingDuplicates) {
  liveBlocks live;
  strList dest = listOf({u"a", u"B"});
  strList src = listOf({u"b", u"", u"c", u"C", std::nullopt});
  EXPECT_EQ(strListMerge(&dest, &src, true, true, false), 0);
  // "b" is skipped for "B", and "C" for the "c" appended just before it: duplicates are checked
  // against the growing destination.
  EXPECT_EQ(textsOf(dest), (texts{u"a", u"B", u"c"}));
  EXPECT_EQ(textsOf(src), (texts{u"b", u"", u"c", u"C", u""}));  // copied: the source keeps its texts

  EXPECT_EQ(strListMerge(&dest, &src, false, false, false), 0);  // moved: texts change owner
  EXPECT_EQ(textsOf(dest), (texts{u"a", u"B", u"c", u"b", u"c", u"C"}));
  // Moving cleared the records of src, and the merge then dropped them with the empty ones. The
  // list itself still exists and is freed below.
  EXPECT_EQ(memCountDA(&src), 0u);

  strList more = listOf({u"A", u"d"});
  EXPECT_EQ(strListMerge(&dest, &more, true, false, true), 0);
  EXPECT_EQ(textsOf(dest), (texts{u"a", u"B", u"c", u"b", u"c", u"C", u"d"}));
  EXPECT_FALSE(memDAHasData(&more));
  strList fresh{};
  strList one = listOf({u"x"});
  strListMerge(&fresh, &one, true, true, true);  // the destination is made
  EXPECT_EQ(textsOf(fresh), texts{u"x"});
  strListFree(&fresh);
  strListFree(&dest);
  strListFree(&src);
  EXPECT_EQ(live.delta(), 0);
}

TEST(Lists, MovingIntoAListThatCannotGrowFreesEachTextOnce) {
  logCapture log;  // the failed growth is logged
  liveBlocks live;
  strList dest = listOf({u"a"});
  strList src = listOf({u"b", u"c"});
  // A full list whose next growth cannot be had: the append runs out of
  // memory without anything being allocated.
  const uint64_t count = dest.count, capacity = dest.capacity;
  dest.count = dest.capacity = uint64_t{1} << 60;
  // Duplicates are not skipped and freeSource is set, so the merge has no reason to compare with
  // or compact the destination, whose false count would lead far past its buffer.
  EXPECT_EQ(strListMerge(&dest, &src, false, false, true), stNoMemory);
  // The true figures must be back before textsOf and strListFree walk the elements.
  dest.count = count;
  dest.capacity = capacity;
  EXPECT_EQ(textsOf(dest), texts{u"a"});
  EXPECT_FALSE(memDAHasData(&src));
  strListFree(&dest);
  EXPECT_EQ(live.delta(), 0);  // the texts that found no room are freed, once
}

// Of lines equal ignoring case, strSortUniqueLines keeps the last, so "A" gives way to "a".
TEST(WholeTexts, UniqueMergedAndItems) {
  EXPECT_EQ(lines(u"b\r\nA\r\na", strSortUniqueLines), u"a\r\nb");  // the later a wins over A
  EXPECT_EQ(lines(u"img10\nimg9\nIMG9\n\n", strSortUniqueLines), u"IMG9\r\nimg10");
  strBlock empty = strFromView(u"\r\n");
  EXPECT_EQ(strSortUniqueLines(&empty), 0);
  EXPECT_FALSE(memDAHasData(&empty));
  EXPECT_EQ(strSortUniqueLines(nullptr), -1);

  // In mode 2 the second "z" is not added because it equals the line added just before. An empty
  // string takes the other lines in mode 2 but has nothing to remove in mode 4.
  struct {
    const char16_t *text, *other;
    uint32_t mode, code;
    const char16_t* merged;
  } cases[] = {
      {u"x\r\ny", u"Y\nz\nz", 2, 13, u"x\ry\rz"},
      {u"x\r\ny", u"X", 4, 13, u"y"},
      {u"x\r\nx\r\ny", u"X", 4, 10, u"x\ny"},  // one line of the string for each line of the other
      {u"x\r\ny", u"a\nb", 3, 2320, u"a, b"},
      {u"x\r\n\r\ny", u"a", 7, 10, u"x\ny"},  // other modes keep the lines, rejoined
      {u"", u"a\r\nb", 2, 10, u"a\nb"},
      {u"", u"a", 4, 10, u""},
  };
  for (auto c : cases) {
    ownedBlock t(c.text), o(c.other);
    EXPECT_EQ(strMergeLines(&t.s, o.s, c.mode, c.code), 0);
    EXPECT_EQ(t.text(), c.merged) << c.mode;
  }
  ownedBlock kept(u"kept");
  EXPECT_EQ(strMergeLines(&kept.s, strBlock{}, 2, 10), -1);
  EXPECT_EQ(kept.text(), u"kept");

  ownedBlock items(u"a|b\r\nB|c\r\nc");
  ownedBlock joined(static_cast<strBlock>(strSplitItems(items.s, false)));
  EXPECT_EQ(joined.text(), u"a\nb\nc\nc");  // B duplicates b; the plain line c is not checked
  // With returnList the DA is a strList that owns its texts, hence strListFree and not memFreeDA
  // at the end.
  DA asList = strSplitItems(items.s, true);
  EXPECT_EQ(asList.elementSize, sizeof(strBlock));
  EXPECT_EQ(textsOf(static_cast<strList&>(asList)), (texts{u"a", u"b", u"c", u"c"}));
  strListFree(static_cast<strList*>(&asList));
}

}  // namespace
