// ispInspector: the program-wide state of the inspector, one record of one
// object: the window's place and size, what is shown (token, the selected
// tokens of a multi-item selection), the editing and metadata flags, the
// shown sections with their rows, the control pool, the fifteen expanded
// flags and the working copy of the visible elements (option 478).
//
// It lives on the user-interface thread only; debug builds assert that every
// access comes from the thread that first used it.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/token.h"
#include "inspector/ispControlPool.h"
#include "inspector/ispRecords.h"
#include "views/tlvSelection.h"

// The empty shown token after a clear.
constexpr uint16_t ispShownCleared = 0xFFFF;

class ispInspector {
 public:
  ispInspector();
  ispInspector(const ispInspector&) = delete;
  ispInspector& operator=(const ispInspector&) = delete;

  // ---- the window
  bool windowExists = false;
  bool visible = false;
  bool docked = true;
  ispRect windowRect{930, 44, 1270, 404};  // screen coordinates
  int32_t windowWidth = 340;               // V of the layout
  int32_t windowHeight = 360;
  int32_t clientWidth = 323;               // C of the layout (the window less its scroll bar)
  int32_t clientHeight = 360;              // the height the content is seen in
  ispRect workArea{0, 0, 1920, 1080};      // of the monitor that holds the window
  // The height in pixels that a text needs in a box of the width: the view
  // passes its font's metrics; null: the estimate of 13 pixels a line of
  // width / 6.1 characters (strTextHeight).
  int32_t (*textHeight)(std::u16string_view text, int32_t width) = nullptr;
  // The width in pixels of a row label's text in the label font; null: the
  // label column is the width's share alone.
  int32_t (*labelWidth)(std::u16string_view text) = nullptr;
  int32_t labelColumn = 0;  // the layout's label column, set by ispLayout

  // ---- what is shown
  Token shown{ispShownCleared, 0, 0, 0, 0};  // kind 0 while several items are shown
  // The shown multi-item selection: the inspector's own copy of the list's
  // summary with its own token list. ispReevaluate recounts four of its
  // counts: withIptc, xmpCapable, xmpEditable (written now: option 433,
  // online) and online.
  tlvSelection selection;
  uint32_t selectionSource = 0;              // the list window it came from
  bool multiSelection = false;
  bool editing = true;  // the editing switch
  uint8_t readOnly = 0;
  bool metadataWritable = false;
  bool iptcPresent = false;
  bool hasAnnotations = false;
  bool toolTips = false;      // option 475, re-read at every build
  bool toolTipsEdit = false;  // option 476
  uint32_t lastBuild = 0;     // tick count of the last build
  uint32_t lastFocusedField = 0;

  // ---- content
  std::vector<ispSection> sections;  // in display order
  ispControlPool controls;
  std::array<uint8_t, ispSectionCount> expanded;  // by section id - 65222
  std::vector<uint32_t> visibleElements;          // element ids; empty: nothing visible
  uint32_t labelCounter = 24376;                  // the next label's control id
  uint32_t rememberedSection = ispSecInformation; // scrolled back to after a rebuild
  int32_t contentHeight = 0;                      // the scroll range
  int32_t scrollPos = 0;                          // the scrolled distance: minus the content's offset

  // ---- saving edits
  bool saving = false;             // saveEditedValues runs
  bool fileEdited = false;         // the last edit check found an edit that goes into the file
  bool annotationsEdited = false;  // ... an edited annotation row
  bool refreshAfterSave = false;   // a refresh asked for while saving
  int8_t releaseAfterSave = -1;    // a release asked for while saving: 0 keeping the rows, 1 full

  // True when the section id's expanded flag is set (ids outside: false).
  bool sectionExpanded(uint32_t sectionId) const;
  void setSectionExpanded(uint32_t sectionId, bool on);
};

// The one inspector.
ispInspector& isp();
// Back to the state at program start (tests; the rows and pool are emptied).
void ispResetState();

// Editing is active: the editing switch is on and what is shown is not read-only.
bool ispEditingActive();
