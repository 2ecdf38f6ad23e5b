/*
 * Checks the inspector's element catalogue: the table of section and field tokens, their labels
 * and sections, the id list stored in the options, and the dialog in which the user picks
 * elements. The tests share the state behind isp(), the stored option list and the hook tables, so
 * the fixture resets the state before a test and clears hooks and option after it. In the dialog
 * test a scripted chooser answers for the user, and the outcome is read back both from isp() and
 * from the option.
 */
#include "inspector/ispElements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "database/tokenEngine.h"
#include "inspector/ispHooks.h"
#include "inspector/ispInspector.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/uiServices.h"

namespace {

// All bits set. As id2 it marks a token that means a section or group itself rather than a field
// in it; as the answer of ispFieldSection it means the id belongs to none.
constexpr uint32_t M1 = 0xFFFFFFFFu;

// Copies the items, so a test can free the list before an ASSERT makes it return early.
std::vector<Token> tokens(const DA& list) {
  std::vector<Token> out;
  for (uint64_t i = 0; i < memCountDA(&list); ++i) out.push_back(*static_cast<const Token*>(memAtDA(&list, i)));
  return out;
}

std::vector<uint32_t> option478() {
  DA list{};
  optGetList(&list, prfInspectorVisibleElements);
  std::vector<uint32_t> out;
  for (uint64_t i = 0; i < memCountDA(&list); ++i) out.push_back(*static_cast<const uint32_t*>(memAtDA(&list, i)));
  memFreeDA(&list);
  return out;
}

void setOption478(const std::vector<uint32_t>& ids) {
  DA list{};
  // ids.size() + 1 keeps the requested size above zero for an empty list.
  memInitDAWith(&list, sizeof(uint32_t), ids.size() + 1, ids.data(), ids.size());
  optSetList(prfInspectorVisibleElements, list);
  memFreeDA(&list);
}

bool same(const Token& a, const Token& b) {
  return a.kind == b.kind && a.id1 == b.id1 && a.id2 == b.id2 && a.id3 == b.id3 && a.id4 == b.id4;
}

class Elements : public ::testing::Test {
 protected:
  void SetUp() override { ispResetState(); }
  void TearDown() override {
    setUiServices(nullptr);
    ispSetShowHooks(nullptr);
    tokenSetInspectorHooks(nullptr);
    setOption478({});
  }
};

TEST_F(Elements, CatalogueIsOneTable) {
  DA all = ispAllFieldTokens();
  const std::vector<Token> list = tokens(all);
  memFreeDA(&all);
  const std::vector<uint32_t> fieldOrder = {2127, 2000, 2141, 2142, 2002, 2001, 2003, 2004, 2007, 2008, 2124, 2009,
                                            2010, 2011, 2139, 2015, 2125, 2012, 2013, 2117, 2116, 2123, 2135, 164,
                                            64223, 2005, 2006, 2170, 2171, 2172, 2173, 2174, 2175, 2176, 2177};
  ASSERT_EQ(list.size(), 14u + 35u);
  for (uint32_t i = 0; i < 14; ++i) {
    // Sections run from 65222 to 65235 (i = 13). The expected label comes from the same lookup, so
    // the check for a nonzero id3 below is what rules out both sides being 0.
    EXPECT_TRUE(same(list[i], Token{97, 65222 + i, M1, ispFieldLabelId(&list[i]), 0})) << i;
    EXPECT_NE(list[i].id3, 0u);
  }
  for (size_t i = 0; i < fieldOrder.size(); ++i) {
    const Token& t = list[14 + i];
    EXPECT_EQ(t.id2, fieldOrder[i]) << i;
    EXPECT_EQ(t.id1, ispFieldSection(t.id2)) << i;
    EXPECT_EQ(t.id3, ispFieldLabelId(&t)) << i;
  }
  const std::vector<uint32_t> defaults = ispDefaultElements();
  ASSERT_EQ(defaults.size(), 49u);
  // A set drops repeats, so 49 here too means that no id occurs twice.
  EXPECT_EQ(std::set<uint32_t>(defaults.begin(), defaults.end()).size(), 49u);
  EXPECT_EQ(std::count(defaults.begin(), defaults.end(), 65236u), 0);
  EXPECT_EQ(defaults.front(), 65222u);
  EXPECT_EQ(defaults.back(), 2177u);
}

TEST_F(Elements, LabelsAndSections) {
  // 64223 is both a field of 65228 and a group with fields of its own, so either spelling gives
  // 9148. An unknown field, an unknown section and a kind other than 97 give 0.
  struct {
    Token t;
    uint32_t label;
  } labels[] = {
      {{97, 64223, M1, 0, 0}, 9148}, {{97, 65228, 64223, 0, 0}, 9148}, {{97, 64223, 2172, 0, 0}, 9153},
      {{97, 65228, 2000, 0, 0}, 8366}, {{97, 65228, 131, 0, 0}, 8374},  {{97, 65228, 138, 0, 0}, 16416},
      {{97, 65236, M1, 0, 0}, 16400},  {{97, 65231, M1, 0, 0}, 8},      {{97, 65228, 2999, 0, 0}, 0},
      {{97, 12, M1, 0, 0}, 0},         {{3, 65228, 2000, 0, 0}, 0},
  };
  for (const auto& c : labels) EXPECT_EQ(ispFieldLabelId(&c.t), c.label) << c.t.id1 << "/" << c.t.id2;
  EXPECT_EQ(ispFieldLabelId(nullptr), 0u);
  struct {
    uint32_t id, section;
  } sections[] = {{2005, 64223}, {2170, 64223}, {2177, 64223}, {131, 65228}, {138, 65228}, {64223, 65228},
                  {2127, 65228}, {65230, 65230}, {65236, 65236}, {7, M1},      {2178, M1}};
  // 2177 still belongs to group 64223; 2178, one further, already gives M1.
  for (const auto& c : sections) EXPECT_EQ(ispFieldSection(c.id), c.section) << c.id;
}

TEST_F(Elements, ElementTokensOfIds) {
  // Four ids give three tokens: M1 is left out and the order of the rest is kept.
  DA list = ispElementTokens(std::vector<uint32_t>{2000, 65231, M1, 64223});
  const std::vector<Token> got = tokens(list);
  memFreeDA(&list);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(same(got[0], Token{97, 65228, 2000, 8366, 0}));
  EXPECT_TRUE(same(got[1], Token{97, 65231, M1, 8, 0}));
  EXPECT_TRUE(same(got[2], Token{97, 65228, 64223, 9148, 0}));
  DA none = ispElementTokens(nullptr);
  EXPECT_EQ(memCountDA(&none), 0u);
  memFreeDA(&none);
}

TEST_F(Elements, TokenEngineParentsCarryTheGroupLabel) {
  ispRegisterTokenHooks();
  // The parent has to carry its own label, not the child's: 2172 with 9153 goes up to 64223 with
  // 9148.
  const Token creator = tokenParent(Token{97, 64223, 2172, 9153, 0});
  EXPECT_EQ(creator.id2, 64223u);
  EXPECT_EQ(creator.id3, 9148u);
  const Token caption = tokenParent(Token{97, 65228, 2000, 8366, 0});
  EXPECT_EQ(caption.id1, 65228u);
  EXPECT_EQ(caption.id3, 8364u);
}

TEST_F(Elements, VisibleElementsFromTheOption) {
  setOption478({});
  ispLoadVisibleElements();
  EXPECT_EQ(isp().visibleElements, ispDefaultElements());
  setOption478({65222, 2000});
  ispLoadVisibleElements();
  EXPECT_EQ(isp().visibleElements, (std::vector<uint32_t>{65222, 2000}));
}

// The scripted choice dialog: what it was offered, and what it answers.
struct chooser {
  static inline std::vector<Token> answer;
  static inline bool cancel = false;
  static inline std::vector<Token> offered, current;
  static inline uint32_t kind = 0, caption = 0, prompt = 0, calls = 0;
  static statusCode run(uint32_t k, const DA* all, DA* chosen, uint32_t cap, uint32_t pr) {
    ++calls;
    kind = k;
    caption = cap;
    prompt = pr;
    offered = tokens(*all);
    current = tokens(*chosen);
    // Returns after recording but before touching chosen, so a cancel leaves the caller's list as
    // it came.
    if (cancel) return -1;
    // chosen arrives holding the current elements; it is freed before it is set up again with the
    // answer.
    memFreeDA(chosen);
    memInitDAWith(chosen, sizeof(Token), answer.size() + 1, answer.data(), answer.size());
    return stOk;
  }
};
// At namespace scope because the refresh hook below is a lambda without captures.
std::vector<bool> g_refreshes;

TEST_F(Elements, ChooseElements) {
  uiServices ui{};
  ui.selectTokens = chooser::run;
  setUiServices(&ui);
  ispShowHooks show{};
  show.refresh = [](bool save) { g_refreshes.push_back(save); };
  ispSetShowHooks(&show);
  g_refreshes.clear();
  isp().visibleElements = {65222, 2000};

  // An empty choice leaves the Information section.
  chooser::answer = {};
  EXPECT_EQ(ispChooseElements(), stOk);
  EXPECT_EQ(chooser::kind, 97u);
  EXPECT_EQ(chooser::caption, 9225u);
  EXPECT_EQ(chooser::prompt, 9226u);
  EXPECT_EQ(chooser::offered.size(), 49u);
  ASSERT_EQ(chooser::current.size(), 2u);
  EXPECT_TRUE(same(chooser::current[1], Token{97, 65228, 2000, 8366, 0}));
  EXPECT_EQ(isp().visibleElements, (std::vector<uint32_t>{65222}));
  EXPECT_EQ(option478(), (std::vector<uint32_t>{65222}));
  EXPECT_EQ(g_refreshes, (std::vector<bool>{true}));

  // A choice is stored in its order, repeats kept.
  chooser::answer = {Token{97, 65228, 2000, 8366, 0}, Token{97, 65231, M1, 8, 0}, Token{97, 65228, 2000, 8366, 0}};
  // A field is stored by its id2; a section, whose id2 is M1, by its id1.
  ispChooseElements();
  const std::vector<uint32_t> chosen = {2000, 65231, 2000};
  EXPECT_EQ(isp().visibleElements, chosen);
  EXPECT_EQ(option478(), chosen);

  // Cancel changes nothing and refreshes nothing.
  chooser::cancel = true;
  g_refreshes.clear();
  // The dialog's -1 is not passed on: a cancel counts as success.
  EXPECT_EQ(ispChooseElements(), stOk);
  EXPECT_EQ(isp().visibleElements, chosen);
  EXPECT_EQ(option478(), chosen);
  EXPECT_TRUE(g_refreshes.empty());
  chooser::cancel = false;

  // Without a window side the dialog answers Cancel.
  setUiServices(nullptr);
  ispChooseElements();
  EXPECT_EQ(isp().visibleElements, chosen);
}

}  // namespace
