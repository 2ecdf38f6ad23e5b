// The table of token kinds: one entry a kind, what the kind is (its facts:
// name, capabilities, the ids it compares, its list mask and menu mask) and
// how its owner answers (its operations: parent, text, path, values, labels,
// edits, children, drops, deletion). The token engine (tokenEngine.h) and
// the views ask the table instead of switching on the kind.
//
// Every kind of core/token.h has an entry; kind 0 and any invalid kind get
// the neutral entry (no capability, every operation its harmless answer).
// The entries of the database's own kinds (catalog folders, catalogs, items,
// found items) are filled here; the entries of the kinds owned above the
// database (collections, vocabularies, the duplicate finder, the inspector,
// the options pages) answer through those owners' hook tables of
// tokenEngine.h, which keep harmless defaults until the owner registers at
// start-up. A layer may also register operations of a kind of its own with
// tokenRegisterKindOps (core/serviceTable.h: null members keep what is in
// use). Lookups run on any thread; registering is for start-up and tests.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

// ---- facts ------------------------------------------------------------------------------

// What a kind allows.
enum : uint32_t {
  tokenCapHasFiles = 0x1,       // stands for files of a volume: catalog folder, catalog, item, found item
  tokenCapCollection = 0x2,     // an album, a smart folder or one of their groups
  tokenCapRename = 0x4,         // has an editable name (tokenNameField)
  tokenCapDelete = 0x8,         // deleteToken removes the object
  tokenCapLabel = 0x10,         // takes a colour label
  tokenCapMetadata = 0x20,      // takes ratings, recording dates, IPTC texts and tags (items, found items)
  tokenCapContainer = 0x40,     // tokenChildren may list something
  tokenCapDropTarget = 0x80,    // tokenDrop takes a drop onto it
  tokenCapVocabulary = 0x100,   // an entry of a global vocabulary or its root
  tokenCapDuplicates = 0x200,   // one of the duplicate finder's lists
  tokenCapSpecialRoot = 0x400,  // some of its tokens are special roots (tokenSpecial)
};

// The ids tokenCompare compares (and tokenHashKey hashes), in this order.
enum : uint8_t {
  tokenCmpId1 = 0x1,
  tokenCmpId2 = 0x2,
  tokenCmpId3 = 0x4,
  tokenCmpId4 = 0x8,
  tokenCmpOne = 0x10,    // one object of the kind exists: every two compare equal
  tokenCmpNever = 0x20,  // never equal, not even to itself
};

// The selection kinds of the menu rules (a selection's kind mask).
enum : uint16_t {
  tokenMenuCatFolder = 1,
  tokenMenuCatalog = 2,
  tokenMenuFolder = 4,  // a folder item (found items too)
  tokenMenuFile = 8,    // any other item
  tokenMenuAlbum = 16,
  tokenMenuSmartFolder = 32,
  tokenMenuGroup = 64,
};

struct tokenKindFacts {
  uint16_t kind;       // 0: the neutral entry
  const char* name;    // for logs and tests
  uint32_t caps;       // tokenCap*
  uint8_t compared;    // tokenCmp*
  uint32_t listMask;   // tokenMask* of tokenEngine.h; 0 none
  uint16_t menuMask;   // tokenMenu*; for items tokenMenuFile (a folder item asks tokenMenuFolder); 0 none
  uint32_t kindName;   // the string id of its kind name ("Catalog"); 0 none
  uint32_t fixedText;  // the string id of every field text of the kind; 0: its owner answers
  uint8_t nameField;   // the field of its editable name; 0 none
  // Its look (resources/iconIds.h). 0 where each object chooses by its data
  // (frame/tokenIcons.h: catalog folders, catalogs, items, found items).
  uint16_t icon;       // the single icon
  uint16_t imageIcon;  // the icon of its image in image lists; 0: the image of tokens without one
  uint16_t infoPicture;  // the info bar's picture; 0 the plain one
  uint16_t infoIcon;     // the info bar's image; 0 the plain one, tokenInfoOwnIcon the token's own
  int8_t infoToolbar;    // the info bar's toolbar; -1 none
  uint8_t menuImage;     // the image kind of the menu rules (a catalog folder at the root: 2)
};
constexpr uint16_t tokenInfoOwnIcon = 0xFFFF;

// ---- operations ---------------------------------------------------------------------------

// Each member is the kind's answer to one token engine routine of the same
// name there (tokenEngine.h, dbTokenPath.h, dbRename.h, dbTokenValues.h);
// a kind without one gives that routine's neutral answer.
struct tokenKindOps {
  Token (*make)(uint16_t kind, uint32_t a, uint32_t b);  // tokenMake
  uint32_t (*ownId)(const Token& t);                      // tokenOwnId
  Token (*parent)(const Token& t);                        // tokenParent
  bool (*hasParent)(const Token& t);                      // tokenHasParent
  // One step of tokenIsWithin asked of b's kind: 1 a lies within b, 0 not,
  // -1 climb to a's parent and ask again.
  int (*within)(const Token& a, const Token& b);
  Token (*normalize)(Token& t, bool resolve);  // tokenNormalize

  strBlock (*text)(const Token& t, uint32_t fieldId, uint32_t maxChars, int32_t option);  // field texts
  strBlock (*description)(const Token& t, uint16_t containerKind);                       // tokenDescription
  strBlock (*shortInfo)(const Token& t);                                                  // tokenShortInfo
  statusCode (*setText)(const Token& t, uint32_t fieldId, const strBlock& text);          // tokenSetText

  int64_t (*value64)(const Token& t, uint32_t fieldId);     // tokenValue64
  int64_t (*countValue)(const Token& t, uint32_t fieldId);  // tokenCountValue
  uint32_t (*duration)(const Token& t);                     // tokenDuration
  uint32_t (*getInt)(const Token& t, uint32_t fieldId);     // tokenGetInt
  uint32_t (*flags)(const Token& t);                        // tokenFlags
  uint32_t (*kindId)(const Token& t, uint32_t* typeCode);   // tokenKindId
  int32_t (*label)(const Token& t);                         // tokenGetLabel
  statusCode (*setLabel)(const Token& t, int32_t label);    // tokenSetLabel (label checked)
  statusCode (*setRating)(const Token& t, int32_t rating);  // tokenSetRating
  statusCode (*setRecordingDate)(const Token& t, uint32_t date);
  statusCode (*setIptcText)(const Token& t, uint32_t fieldId, const strBlock& text);  // text not freed

  bool (*readOnly)(const Token& t);               // tokenIsReadOnly
  bool (*audioCd)(const Token& t);                // tokenIsAudioCD
  DA (*children)(const Token& t, uint32_t fieldId);  // tokenChildren
  // tokenDrop asked of the target's kind.
  statusCode (*drop)(const Token& dragged, DA* draggedList, const Token& target, bool copy);
  statusCode (*remove)(const Token& t, bool withFiles, bool confirm);  // deleteToken

  strBlock (*path)(const Token& t, bool followShortcuts, bool folderOnly, bool noStartPath,
                   bool archiveBounded);                                                     // dbTokenPath
  statusCode (*rename)(const Token& t, uint32_t fieldId, const strBlock& text, bool persist);  // dbRenameItemFile
  uint32_t (*storedLabel)(const Token& t);                                   // dbTokenLabel
  statusCode (*setStoredLabel)(const Token& t, uint32_t label, bool persist);  // dbSetTokenValue
  strBlock (*storedText)(const Token& t, uint32_t fieldId, uint32_t maxLength, int32_t form);  // dbTokenText

  static constexpr auto members() {
    return std::tuple{&tokenKindOps::make,        &tokenKindOps::ownId,          &tokenKindOps::parent,
                      &tokenKindOps::hasParent,   &tokenKindOps::within,         &tokenKindOps::normalize,
                      &tokenKindOps::text,        &tokenKindOps::description,    &tokenKindOps::shortInfo,
                      &tokenKindOps::setText,     &tokenKindOps::value64,        &tokenKindOps::countValue,
                      &tokenKindOps::duration,    &tokenKindOps::getInt,         &tokenKindOps::flags,
                      &tokenKindOps::kindId,      &tokenKindOps::label,          &tokenKindOps::setLabel,
                      &tokenKindOps::setRating,   &tokenKindOps::setRecordingDate, &tokenKindOps::setIptcText,
                      &tokenKindOps::readOnly,    &tokenKindOps::audioCd,        &tokenKindOps::children,
                      &tokenKindOps::drop,        &tokenKindOps::remove,         &tokenKindOps::path,
                      &tokenKindOps::rename,      &tokenKindOps::storedLabel,    &tokenKindOps::setStoredLabel,
                      &tokenKindOps::storedText};
  }
};

// ---- the table --------------------------------------------------------------------------

// The facts of a kind; the neutral entry (kind 0) for kind 0 and invalid kinds.
const tokenKindFacts& tokenKindFactsOf(uint16_t kind);
inline const tokenKindFacts& tokenKindFactsOf(const Token& t) { return tokenKindFactsOf(t.kind); }
// The operations in use for a kind (the neutral ones for an invalid kind).
const tokenKindOps& tokenKindOpsOf(uint16_t kind);
// True when the kind has every capability asked.
inline bool tokenKindAllows(uint16_t kind, uint32_t caps) { return (tokenKindFactsOf(kind).caps & caps) == caps; }
inline bool tokenKindAllows(const Token& t, uint32_t caps) { return tokenKindAllows(t.kind, caps); }
// The selection kind of the token for the menu rules (tokenMenu*, a folder
// item as tokenMenuFolder); 0 for kinds the rules do not name.
uint16_t tokenMenuKind(const Token& t);
// The ids the token's kind compares as one number: two as high and low
// word, one as itself; 0 for kinds that compare none.
uint64_t tokenComparedKey(const Token& t);
// The ids the token's kind compares, in order, into ids: their count (0 to 2).
uint32_t tokenComparedIds(const Token& t, uint32_t ids[2]);
// Every valid kind's facts, in the order of their kinds.
std::span<const tokenKindFacts> tokenKindList();
// Registers operations of a valid kind over those in use (null members keep
// theirs); nullptr restores the table's own. false for an invalid kind.
bool tokenRegisterKindOps(uint16_t kind, const tokenKindOps* ops);

// ---- a layer's own columns ----------------------------------------------------------------

// Every kind number is below this.
constexpr uint16_t tokenKindLimit = 100;

// A layer above the database adds its own columns to the table: answers per
// kind that take the layer's own types (icons, menus, panes, export walks)
// and so cannot stand in the entries here. The layer writes them as one
// constant tokenKindColumns of a Row of its own, beside the code that asks
// them, one row for a kind or a few kinds that answer alike:
//
//   struct iconColumn { QIcon (*icon)(const Token& t, int32_t size); };
//   constexpr tokenKindColumns<iconColumn> kIcons{
//       {{tokenKindCatalog}, {catalogIcon}},
//       {{tokenKindItem, tokenKindFoundItem}, {itemIcon}},
//   };
//   ... kIcons.of(t).icon ...
//
// A kind the layer leaves out, kind 0 and an invalid kind get Row{}, the
// layer's neutral answer (a null function: the caller's default). A kind
// named twice, kind 0 or a kind number beyond the limit do not compile.
void tokenKindColumnsRefused();  // never defined: reached only by a table that does not compile

template <class Row>
class tokenKindColumns {
 public:
  struct entry {
    std::initializer_list<uint16_t> kinds;
    Row row;
  };
  consteval tokenKindColumns(std::initializer_list<entry> entries) {
    for (const entry& e : entries)
      for (const uint16_t kind : e.kinds) {
        if (kind == 0 || kind >= tokenKindLimit || named_[kind]) tokenKindColumnsRefused();
        rows_[kind] = e.row;
        named_[kind] = true;
      }
  }
  const Row& of(uint16_t kind) const { return rows_[kind < tokenKindLimit ? kind : 0]; }
  const Row& of(const Token& t) const { return of(t.kind); }
  // True when the layer gave the kind a row.
  bool names(uint16_t kind) const { return kind < tokenKindLimit && named_[kind]; }

 private:
  std::array<Row, tokenKindLimit> rows_{};
  std::array<bool, tokenKindLimit> named_{};
};
