/*
 * Checks the labels file in both directions: the exact text written for a record, and what a
 * record holds after text has been read into it. Most tests first clear the labels to a marker
 * colour, then write or read, then compare names through optGetLabelName and colours straight from
 * the record. The last two go through real files, once in the data folder and once at a path
 * delivered by a fake file chooser.
 */
#include "prefs/optionsLabelsFile.h"

#include <gtest/gtest.h>

#include <string>

#include "core/stringStores.h"
#include "platform/xdgFolders.h"
#include "prefs/optionsLabels.h"
#include "prefs/prefsEnv_test.h"
#include "system/stringFiles.h"

namespace {

void setName(optionsRecord* r, uint32_t n, const std::u16string& name) {
  if (!r->labels.data) memInitFDA(&r->labels, 1200, false);
  // An ASSERT in a helper leaves only the helper; the calling test goes on after a failure here.
  ASSERT_EQ(fdaSetString(strFromView(name), &r->labels, n - 1, optLabelType, -1, 0, true), 0);
}

void clearLabels(optionsRecord* r) {
  memFreeFDA(&r->labels);
  memInitFDA(&r->labels, 1200, false);
  // The marker 0x5A5A5A goes into each entry, including entry 0. No case reads or writes that
  // colour, so finding it later proves that the entry was not touched.
  for (uint32_t& c : r->prfLabelColors) c = 0x5A5A5A;
}

void readInto(optionsRecord* r, const std::u16string& xml) {
  strBlock t = strFromView(xml);
  optLabelsFromText(r, t);
  memFreeDA(&t);
}

std::u16string lbl(const std::u16string& inner) { return u"<lbl>\n" + inner + u"</lbl>\n"; }

using LabelsFile = prefsTest;

TEST_F(LabelsFile, WrittenInItsDesignedForm) {
  optionsRecord* r = optRecord();
  clearLabels(r);
  setName(r, 1, u"Red one");
  r->prfLabelColors[1] = 0x0000FF;
  const std::u16string doc = text(optLabelsDocument(r));
  // The expected head runs into the second label, which has no name, to show that an empty txt
  // element is still written for it. Colour 0x0000FF has its red in the low byte, hence "000000ff"
  // beside "255,0,0".
  const std::u16string head = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<labels>\n<lbl>\n<txt>Red one</txt>\n"
                              u"<clr>000000ff</clr>\n<rgb>255,0,0</rgb>\n</lbl>\n<lbl>\n<txt></txt>\n";
  EXPECT_EQ(doc.substr(0, head.size()), head);
  const std::u16string tail = u"</rgb>\n</lbl>\n</labels>\n";
  EXPECT_EQ(doc.substr(doc.size() - tail.size()), tail);
  size_t lbls = 0;
  for (size_t p = doc.find(u"<lbl>"); p != std::u16string::npos; p = doc.find(u"<lbl>", p + 1)) ++lbls;
  EXPECT_EQ(lbls, 15u);
  EXPECT_EQ(doc.find(u'\r'), std::u16string::npos);
}

// Names with markup in them come back as they were; so do all colours.
TEST_F(LabelsFile, NamesAndColoursRoundTrip) {
  optionsRecord* r = optRecord();
  clearLabels(r);
  // Each name is a trap for encoding: one contains the end tag of its own element, two have a
  // backslash before an ampersand, and "&amp;" must come back as these five characters and not as
  // a bare ampersand. Labels 9 to 15 get no name and must read as empty.
  const std::u16string names[] = {u"A & <B>", u"ends </txt> here", u"a\\&b", u"<x>first", u"",
                                  u"caf\u00E9 \u20AC", u"C:\\&x", u"&amp;"};
  for (uint32_t n = 1; n <= 15; ++n) {
    if (n <= std::size(names)) setName(r, n, names[n - 1]);
    // Gives each label its own colour with three different bytes, up to 0x0F1E2D for label 15, so
    // that swapped channels or shifted labels would show.
    r->prfLabelColors[n] = 0x010203u * n;
  }
  const std::string path = testenv::freshDir("labels") + "/labels.xml";
  strBlock p = strFromFileName(path);
  EXPECT_EQ(optWriteLabels(r, &p), 0);
  memFreeDA(&p);
  const std::string file = testenv::readFile(path);
  EXPECT_NE(file.find("<txt>A &amp; &lt;B&gt;</txt>"), std::string::npos);

  for (int round = 0; round < 3; ++round) {
    clearLabels(r);
    readInto(r, text(strFromUtf8(file)));
    for (uint32_t n = 1; n <= 15; ++n) {
      EXPECT_EQ(text(optGetLabelName(n)), n <= std::size(names) ? names[n - 1] : u"") << n;
      EXPECT_EQ(r->prfLabelColors[n], 0x010203u * n) << n;
    }
    EXPECT_EQ(r->prfLabelColors[0], 0x5A5A5Au) << "entry 0 belongs to no label";
  }
  EXPECT_EQ(optWriteLabels(nullptr, nullptr), -1);
}

// Files of earlier versions wrote names as they stood.
TEST_F(LabelsFile, OldUnencodedFilesStillRead) {
  optionsRecord* r = optRecord();
  clearLabels(r);
  // A bare ampersand and a percent sign must pass through the decoding unchanged. The second label
  // has no clr, so its colour comes from rgb: 1,2,3 becomes 0x030201.
  readInto(r, u"<labels>\n" + lbl(u"<txt>Tom & Jerry</txt>\n<clr>0000ff00</clr>\n") +
                  lbl(u"<txt>\u00C4rger 100%</txt>\n<rgb>1,2,3</rgb>\n") + u"</labels>\n");
  EXPECT_EQ(text(optGetLabelName(1)), u"Tom & Jerry");
  EXPECT_EQ(r->prfLabelColors[1], 0x00FF00u);
  EXPECT_EQ(text(optGetLabelName(2)), u"\u00C4rger 100%");
  EXPECT_EQ(r->prfLabelColors[2], 0x030201u);
}

TEST_F(LabelsFile, ColoursAndMissingParts) {
  struct Case {
    const char* what;
    std::u16string body;
    uint32_t colour;
  } cases[] = {
      {"clr is 0x00BBGGRR", u"<clr>ff0000</clr>", 0xFF0000},
      {"rgb cut to bytes", u"<rgb>300,0,0</rgb>", 44},
      {"rgb red alone", u"<rgb>255</rgb>", 0xFF},
      {"an empty rgb part is dropped", u"<rgb>255,,7</rgb>", 0x07FF},
      {"more rgb parts are ignored", u"<rgb>1,2,3,4</rgb>", 0x030201},
      {"clr before rgb", u"<rgb>1,2,3</rgb><clr>00abcdef</clr>", 0xABCDEF},
      {"clr without a hex digit", u"<clr>zz</clr><rgb>1,2,3</rgb>", 0},
      {"no colour at all", u"<txt>named</txt>", 0},
  };
  // The body is always put into the first lbl. Label 2 has none in the document and must keep the
  // marker colour, whatever happens to label 1.
  for (const Case& c : cases) {
    optionsRecord* r = optRecord();
    clearLabels(r);
    readInto(r, u"<labels>" + lbl(c.body) + u"</labels>");
    EXPECT_EQ(r->prfLabelColors[1], c.colour) << c.what;
    EXPECT_EQ(r->prfLabelColors[2], 0x5A5A5Au) << c.what;
  }
}

TEST_F(LabelsFile, OnlyTheLabelsThatAreThere) {
  optionsRecord* r = optRecord();
  clearLabels(r);
  setName(r, 3, u"keep");
  std::u16string few = u"<labels>";
  for (int i = 0; i < 2; ++i) few += lbl(u"<txt>n" + std::u16string(1, char16_t(u'1' + i)) + u"</txt>");
  few += u"<lbl></lbl></labels>";
  readInto(r, few);
  EXPECT_EQ(text(optGetLabelName(1)), u"n1");
  EXPECT_EQ(text(optGetLabelName(2)), u"n2");
  EXPECT_EQ(text(optGetLabelName(3)), u"keep") << "an empty lbl changes nothing";
  EXPECT_EQ(r->prfLabelColors[3], 0x5A5A5Au);

  std::u16string many = u"<labels>";
  // Seventeen elements for fifteen labels. The rgb has a single part, which is the red byte, so
  // the colour of label n is simply n.
  for (int i = 1; i <= 17; ++i) many += lbl(u"<txt>L" + u16(std::to_string(i)) + u"</txt><rgb>" + u16(std::to_string(i)) + u"</rgb>");
  readInto(r, many + u"</labels>");
  EXPECT_EQ(text(optGetLabelName(15)), u"L15");
  EXPECT_EQ(r->prfLabelColors[15], 15u);
  EXPECT_EQ(text(optGetLabelName(16)), u"") << "the sixteenth lbl is ignored";

  clearLabels(r);
  // Only the closing labels tag is missing here; the lbl inside is complete and is still not
  // taken.
  readInto(r, u"<labels>" + lbl(u"<txt>open</txt>"));
  EXPECT_EQ(text(optGetLabelName(1)), u"") << "labels without its end tag";
  EXPECT_EQ(r->prfLabelColors[1], 0x5A5A5Au);
}

TEST_F(LabelsFile, TheLastUsedCopyIsReplacedWhole) {
  const std::string path = pf::dataHome() + "/Orvisto/OrvistoLastUsedLabels.xml";
  // The old content is far longer than the new document, so a write that did not cut the file
  // would leave a run of x behind, which the search for eleven of them would find.
  testenv::writeFile(path, std::string(20000, 'x'));
  optSaveLabels();
  const std::string file = testenv::readFile(path);
  EXPECT_EQ(file.rfind("<?xml", 0), 0u);
  EXPECT_EQ(file.find('x' + std::string(10, 'x')), std::string::npos) << "no tail of the old file";
  EXPECT_NE(file.find("<txt>Movie</txt>"), std::string::npos);
}

// Without a path the user chooses one; headless, nothing is written or read.
TEST_F(LabelsFile, TheFileChooser) {
  optionsRecord* r = optRecord();
  EXPECT_EQ(optWriteLabels(r, nullptr), 0);
  EXPECT_EQ(optImportLabels(r), 0);
  EXPECT_EQ(text(optGetLabelName(1)), u"Movie");

  // Static because the chooser lambda captures nothing.
  static std::string chosen;
  chosen = testenv::freshDir("chooser") + "/picked.xml";
  uiServices ui{};
  // The fake ignores whether a file is to be opened or saved and hands out the same path, so the
  // import below reads exactly what the export wrote.
  ui.chooseFile = [](strBlock* out, const strBlock&, bool, uint32_t kind) {
    if (kind != uiFileKindXml) return false;
    *out = strFromFileName(chosen);
    return true;
  };
  setUiServices(&ui);
  setName(r, 1, u"Picked");
  EXPECT_EQ(optWriteLabels(r, nullptr), 0);
  EXPECT_NE(testenv::readFile(chosen).find("<txt>Picked</txt>"), std::string::npos);
  // Changed in the record only. The name "Picked" expected afterwards can therefore come only from
  // the file.
  setName(r, 1, u"Changed");
  EXPECT_EQ(optImportLabels(r), 0);
  EXPECT_EQ(text(optGetLabelName(1)), u"Picked");
}

}  // namespace
