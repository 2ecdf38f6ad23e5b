/*
 * Checks the in-place edits and copying routines of the string engine on small literal texts,
 * comparing the resulting text and, where ownership matters, the number of blocks still alive.
 * Tables of cases drive most of it: simple edits run through expectEdits, while replacement and
 * path cases have loops of their own because several results are read from one input. Blocks held
 * by ownedBlock need no freeing in the tests, whereas plain strBlock records are freed by hand or
 * handed to a routine that consumes them. A liveBlocks object counts from the point where it is
 * created, so its place in a test decides which blocks its delta covers.
 */
#include "core/stringEdit.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "strBlocks.h"

namespace {

// One in-place edit: the text before and after.
struct editCase {
  const char16_t* before;
  // Takes the block by pointer, so a case can also check the status code inside the lambda, as the
  // strUnquote and strQuote cases do.
  std::function<void(strBlock*)> edit;
  const char16_t* after;
};

// Gives each case a fresh block, so a failed edit cannot disturb the next one. The case number is
// part of the message because the failing line is the same for the whole table.
void expectEdits(const std::vector<editCase>& cases) {
  for (size_t i = 0; i < cases.size(); ++i) {
    ownedBlock t(cases[i].before);
    cases[i].edit(&t.s);
    EXPECT_EQ(t.text(), cases[i].after) << "case " << i;
    EXPECT_TRUE(memDAHasData(&t.s)) << "case " << i;  // edits never give the buffer up
  }
}

TEST(Removing, EndsTrimsAndInside) {
  // The two paren cases show that '(' is trimmed at both ends before ')': "x()" ends with ')'
  // during the first pass, so its '(' stays, and the second pass leaves "x(". In strDeleteAt an
  // index of 7 lies beyond the 6 units and changes nothing, while 5 units asked for at index 5 are
  // cut down to the one that is left.
  expectEdits({
      {u"abc", [](strBlock* s) { strRemoveFirstChar(s); }, u"bc"},
      {u"abc", [](strBlock* s) { strRemoveFirst(s, 3); }, u""},
      {u"abc", [](strBlock* s) { strRemoveFirst(s, 4); }, u"abc"},
      {u"abc", [](strBlock* s) { strRemoveFirst(s, -1); }, u"abc"},
      {u"abc", [](strBlock* s) { strRemoveFirst(s, 0); }, u"abc"},
      {u"abc", [](strBlock* s) { strRemoveLast(s, 2); }, u"a"},
      {u"abc", [](strBlock* s) { strRemoveLast(s, 9); }, u""},
      {u"abc", [](strBlock* s) { strRemoveLast(s, -2); }, u"abc"},
      {u"xxxx", [](strBlock* s) { strTrimChar(s, u'x', true, true); }, u""},
      {u"xxaxx", [](strBlock* s) { strTrimChar(s, u'x', true, false); }, u"axx"},
      {u"xxaxx", [](strBlock* s) { strTrimChar(s, u'x', false, true); }, u"xxa"},
      {u"\r\n\r\ntext\r\n", [](strBlock* s) { strTrimCRLF(s); }, u"text"},
      {u"\n\rtext\r", [](strBlock* s) { strTrimCRLF(s); }, u"\n\rtext\r"},
      {u"((x))", [](strBlock* s) { strStripParens(s); }, u"x"},
      {u"x()", [](strBlock* s) { strStripParens(s); }, u"x("},
      {u"\"\"a\"b\"", [](strBlock* s) { EXPECT_EQ(strUnquote(s), 0); }, u"a\"b"},
      {u"abcdef", [](strBlock* s) { strDeleteAt(s, 5, 5); }, u"abcde"},
      {u"abcdef", [](strBlock* s) { strDeleteAt(s, 1, 2); }, u"adef"},
      {u"abcdef", [](strBlock* s) { strDeleteAt(s, 7, 1); }, u"abcdef"},
      {u"abcdef", [](strBlock* s) { strDeleteAt(s, 0x80000003u, 1); }, u"abcdef"},  // no 32-bit wrap of 2 × index
      {u"xxaxx", [](strBlock* s) { strRemoveChar(s, u'x', 0, false); }, u"a"},
      {u"xxaxx", [](strBlock* s) { strRemoveChar(s, u'x', 0, true); }, u"xaxx"},
      {u"xxaxx", [](strBlock* s) { strRemoveChar(s, u'x', 3, false); }, u"xxa"},
      {u"xxaxx", [](strBlock* s) { strRemoveChar(s, u'x', 5, false); }, u"xxaxx"},
      {u"xxaxx", [](strBlock* s) { strRemoveChar(s, u'x', -1, false); }, u"xxaxx"},
      {u"a\tb\x01\r\nc\x1F", [](strBlock* s) { strRemoveControlChars(s); }, u"ab\r\nc"},
  });
  // An unallocated block and a null pointer both end at the length check, and the edit must not
  // allocate a buffer on the way.
  strBlock none{};
  strRemoveFirstChar(&none);
  strTrimChar(&none, u'x', true, true);
  strRemoveLast(nullptr, 1);
  EXPECT_FALSE(memDAHasData(&none));
}

TEST(Removing, FrontRemovalsLeaveANulAndTheStatisticsBalance) {
  uint64_t usedBefore = memGetStatistics().usedBytes;
  strBlock s = strFromView(u"abcdef");
  strRemoveFirst(&s, 2);
  // The units "cdef" moved to the front of the old buffer, so without the written NUL unit 4 would
  // still hold the old 'e'.
  EXPECT_EQ(strChars(s)[4], 0);  // behind the new end
  strRemoveLast(&s, 1);
  strDeleteAt(&s, 0, 1);
  strRemoveChar(&s, u'd', 0, false);
  EXPECT_EQ(std::u16string(strView(s)), u"e");
  memFreeDA(&s);
  // The four removals release 4, 2, 2 and 2 of the 12 bytes, and the free meets a count of 2. An
  // edit that lowered the count without booking it would leave the totals apart.
  EXPECT_EQ(memGetStatistics().usedBytes, usedBefore);  // every removal was booked
}

TEST(Replacing, OccurrencesIgnoringCaseAndTheFreeRule) {
  struct {
    const char16_t *text, *find, *with;
    // Counted in units of the original text: from 1, "one two ONE" is first matched at 8.
    int32_t start;
    bool firstOnly;
    const char16_t* after;
  } cases[] = {
      {u"ab", u"ab", u"abab", 0, false, u"abab"},  // inserted text is not searched again
      {u"aAa", u"A", u"", 0, false, u""},
      {u"aAa", u"A", u"", 1, true, u"aa"},
      {u"one two ONE", u"one", u"1", 0, false, u"1 two 1"},
      {u"one two ONE", u"one", u"1", 1, false, u"one two 1"},
      {u"abc", u"c", u"x", 3, false, u"abc"},  // behind the last possible match
      {u"abc", u"b", u"x", -1, false, u"abc"},
      {u"abc", u"", u"x", 0, false, u"abc"},
      {u"Img9 IMG9 img10", u"img9", u"#", 0, false, u"# # img10"},
  };
  liveBlocks live;
  for (auto c : cases) {
    ownedBlock t(c.text);
    // Both blocks are marked as temporary, so strReplace frees them although the two flags are
    // false. That holds for the empty find text too, which skips the search but not the freeing.
    strReplace(&t.s, strFromView(c.find, true), strFromView(c.with, true), c.start, c.firstOnly, false, false);
    EXPECT_EQ(t.text(), c.after) << std::u16string_view(c.text).size() << c.start;
  }
  EXPECT_EQ(live.delta(), 0);  // both marked blocks freed, also when nothing matched

  ownedBlock t(u"a-b-c");
  strBlock dash = strFromView(u"-"), plus = strFromView(u"+");
  strReplace(&t.s, dash, plus, 0, false, false, true);
  EXPECT_EQ(t.text(), u"a+b+c");
  EXPECT_TRUE(memDAHasData(&dash));  // neither marked nor flagged
  // No '-' is left in the text, so this call only exercises the freeing. The records are passed by
  // value: dash still points at the freed buffer afterwards and must not be used again.
  strReplace(&t.s, dash, dash, 0, false, true, true);  // one block as both: freed once
  strReplace(nullptr, strFromView(u"x", true), strBlock{}, 0, false, false, false);
  // The one block left is the text t; dash, plus and the marked "x" given with a null target are
  // gone.
  EXPECT_EQ(live.delta(), 1);

  // The target handed in as its own find or replacement text is read as it
  // was and never freed, whatever its mark or the free flags say.
  strBlock self = strFromView(u"abcabc", true);
  // The whole text matches itself and becomes "x". The free flag is ignored because the find block
  // has the target's buffer, and inserting a non-empty replacement also clears the mark on self.
  strReplace(&self, self, strFromView(u"x", true), 0, false, true, false);
  EXPECT_EQ(strView(self), u"x");
  strReplace(&self, strFromView(u"X", true), self, 0, false, false, true);
  EXPECT_EQ(strView(self), u"x");
  strAppendWide(&self, u"yz");
  // The replacement is read as "xyz" before the target changes: 'x', then "xyz" for the 'y', then
  // 'z' gives "xxyzz".
  strReplace(&self, strFromView(u"y", true), self, 0, false, false, false);
  EXPECT_EQ(strView(self), u"xxyzz");
  memFreeDA(&self);
  EXPECT_EQ(live.delta(), 1);
}

TEST(Replacing, CopiesAndWrapping) {
  ownedBlock src(u"a.b.c");
  ownedBlock r(strWithCharReplaced(src.s, u'.', u'/'));
  EXPECT_EQ(r.text(), u"a/b/c");
  EXPECT_EQ(src.text(), u"a.b.c");
  // Replacing the dots by NUL gives a, NUL, b, NUL, c, and the copy stops at the first NUL.
  ownedBlock cut(strWithCharReplaced(src.s, u'.', 0));
  EXPECT_EQ(cut.text(), u"a");
  ownedBlock blanks(u"1  000 000");
  ownedBlock nb(strWithoutBlanks(blanks.s));
  EXPECT_EQ(nb.text(), u"1000000");
  ownedBlock none(strWithoutBlanks(strBlock{}));
  EXPECT_FALSE(memDAHasData(&none.s));
  strReplaceChar(&src.s, u'.', u'_');
  EXPECT_EQ(src.text(), u"a_b_c");

  // A lone '"' counts as both the opening and the closing quote, so strQuote adds nothing to it.
  expectEdits({
      {u"x", [](strBlock* s) { EXPECT_EQ(strQuote(s), 0); }, u"\"x\""},
      {u"\"", [](strBlock* s) { strQuote(s); }, u"\""},
      {u"\"x", [](strBlock* s) { strQuote(s); }, u"\"x\""},
      {u"", [](strBlock* s) { strQuote(s); }, u""},
      {u"x", [](strBlock* s) { EXPECT_EQ(strParenthesize(s), 0); }, u"(x)"},
      {u"", [](strBlock* s) { strParenthesize(s); }, u""},
  });
}

TEST(Paths, PartsWithSlashes) {
  struct {
    const char16_t* path;
    // name and folder come from feSplitPath, which passes over a '/' at the very end; cutFolder
    // and cutName come from the in-place cuts, which take the last '/' wherever it is. Hence
    // "/a/b/" splits into "/a/" and "b/" but is cut to "/a/b" and to an empty text. A dot in first
    // place, as in ".profile", starts no extension.
    const char16_t *ext, *withoutExt, *name, *folder, *cutFolder, *cutName;  // null: none / unchanged
  } cases[] = {
      {u"/home/u/archive.tar.gz", u".gz", u"/home/u/archive.tar", u"archive.tar.gz", u"/home/u/", u"/home/u",
       u"archive.tar.gz"},
      {u"/dir.d/file", nullptr, u"/dir.d/file", u"file", u"/dir.d/", u"/dir.d", u"file"},
      {u".profile", nullptr, u".profile", u".profile", nullptr, u".profile", u".profile"},
      {u"name.", u".", u"name", u"name.", nullptr, u"name.", u"name."},
      {u"/a/b/", nullptr, u"/a/b/", u"b/", u"/a/", u"/a/b", u""},
      {u"/", nullptr, u"/", u"/", nullptr, u"", u""},
      {u"/x", nullptr, u"/x", u"x", u"/", u"", u"x"},
  };
  for (auto c : cases) {
    ownedBlock p(c.path);
    std::u16string_view path = c.path;
    ownedBlock ext(strExtensionOf(p.s, false));
    EXPECT_EQ(memDAHasData(&ext.s), c.ext != nullptr) << std::string(path.begin(), path.end());
    if (c.ext) {
      EXPECT_EQ(ext.text(), c.ext);
    }
    ownedBlock w(strWithoutExtension(p.s));
    EXPECT_EQ(w.text(), c.withoutExt);
    ownedBlock name(strFileNameOf(p.s, false, true));
    EXPECT_EQ(name.text(), c.name);
    EXPECT_TRUE(strHasTempMark(name.s));
    ownedBlock folder(strFolderOf(p.s, false));
    EXPECT_EQ(memDAHasData(&folder.s), c.folder != nullptr);
    if (c.folder) {
      EXPECT_EQ(folder.text(), c.folder);
    }
    // The cuts work in place, so each needs its own copy; p has to stay intact for the comparison
    // at the end of the loop.
    ownedBlock a(c.path), b(c.path);
    EXPECT_EQ(strCutToFolder(&a.s), 0);
    EXPECT_EQ(a.text(), c.cutFolder);
    EXPECT_EQ(strCutToFileName(&b.s), 0);
    EXPECT_EQ(b.text(), c.cutName);
    EXPECT_EQ(p.text(), c.path);  // the copying routines leave the path alone
  }
  ownedBlock noExt(u"/dir.d/file");
  // Looking back from the end, the search meets the '/' before the dot of "dir.d" and gives up.
  EXPECT_EQ(feCutExtension(&noExt.s), -1);
  EXPECT_EQ(noExt.text(), u"/dir.d/file");
  ownedBlock gz(u"archive.tar.gz");
  EXPECT_EQ(feCutExtension(&gz.s), 0);
  EXPECT_EQ(gz.text(), u"archive.tar");

  strBlock none{};
  EXPECT_EQ(strCutToFolder(&none), -1);
  EXPECT_EQ(strCutToFileName(&none), -1);
  EXPECT_EQ(feCutExtension(&none), -1);
  // feSplitPath writes new blocks over the records without freeing the old ones, so name has to
  // start out unallocated.
  strBlock name{}, folder = strFromView(u"untouched");
  ownedBlock plain(u"name.txt");
  EXPECT_EQ(feSplitPath(plain.s, &name, &folder), 0);
  EXPECT_EQ(std::u16string(strView(name)), u"name.txt");
  EXPECT_EQ(std::u16string(strView(folder)), u"untouched");  // no folder to write
  memFreeDA(&name);
  memFreeDA(&folder);

  liveBlocks live;
  strBlock marked = strFromView(u"/a/b.c", true);
  ownedBlock e(strExtensionOf(marked, false));  // a marked path is consumed
  ownedBlock n(strFileNameOf(strFromView(u"/a/b.c"), true, false));
  EXPECT_EQ(e.text(), u".c");
  EXPECT_EQ(n.text(), u"b.c");
  // Only the two results remain: one path was consumed for its mark, the other for the free flag.
  EXPECT_EQ(live.delta(), 2);
}

TEST(Paths, LongPathsSanitizingAndRandomNames) {
  std::u16string longPath = u"/media";
  while (longPath.size() < 300) longPath += u"/folder";
  strBlock target = strFromView(u"");
  // Created after the target, so the delta shows only whether the marked path was freed.
  liveBlocks live;
  strAppendLongPath(&target, strFromView(longPath, true));
  EXPECT_EQ(std::u16string(strView(target)), longPath);  // no prefix on this platform
  EXPECT_EQ(live.delta(), 0);
  memFreeDA(&target);

  std::u16string bad = u"a\"*/:<>?\\|b";
  // Appended on its own, since a literal with a NUL inside would be taken as ending there.
  bad += char16_t(0);
  bad += u"\uF000\uF0FF\uF100";
  ownedBlock s(bad);
  strSanitizeFileName(&s.s);
  // Nine forbidden characters lie between a and b; the NUL, U+F000 and U+F0FF give three more '_',
  // and U+F100 is just outside the range.
  EXPECT_EQ(s.text(), u"a_________b___\uF100");

  const std::u16string alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::set<std::u16string> seen;
  for (int i = 0; i < 200; ++i) {
    ownedBlock r(strRandomName());
    ASSERT_EQ(r.text().size(), 8u);
    for (char16_t c : r.text()) EXPECT_NE(alphabet.find(c), std::u16string::npos);
    seen.insert(r.text());
  }
  // With 62 to the power of 8 possible names, a repeat among 200 is practically impossible by
  // chance.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(LineBreaks, Conversions) {
  // "\n\n" has to give two CRs: the test for a preceding CR must look at the original unit, or the
  // second LF would be taken for the tail of a CR LF. In the same way "\n\r" is two breaks, not
  // one.
  expectEdits({
      {u"\r\n\n", [](strBlock* s) { strNewlinesToCR(s); }, u"\r\r"},
      {u"\n\n", [](strBlock* s) { strNewlinesToCR(s); }, u"\r\r"},
      {u"a\r\nb\nc\r", [](strBlock* s) { strNewlinesToCR(s); }, u"a\rb\rc\r"},
      {u"\nx\r", [](strBlock* s) { strNormalizeNewlines(s); }, u"\r\nx\r\n"},
      {u"a\r\nb\u2028c\n\r", [](strBlock* s) { strNormalizeNewlines(s); }, u"a\r\nb\r\nc\r\n\r\n"},
      {u"\r\r\n", [](strBlock* s) { strNewlinesToLF(s); }, u"\n\n"},
      {u"a\u2028b\r", [](strBlock* s) { strNewlinesToLF(s); }, u"a\nb\n"},
  });
  // Doubling the text to 10000 units makes the buffer grow, which the short cases may not need.
  std::u16string many(5000, u'\n');
  ownedBlock grow(many);
  strNormalizeNewlines(&grow.s);
  EXPECT_EQ(strLength(grow.s), 10000u);
  ownedBlock with(u"a\rb"), without(u"ab");
  EXPECT_TRUE(strHasLineBreak(with.s));
  EXPECT_FALSE(strHasLineBreak(without.s));
  EXPECT_FALSE(strHasLineBreak(strBlock{}));
}

}  // namespace
