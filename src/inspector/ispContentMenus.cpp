/*
 * Builds the context menus of the inspector's content view as plain lists of entries: it decides
 * text, command, checkmark and greying, and leaves showing the menu and running the command to the
 * caller. For a click on a row, a short-lived builder object reads the row's windows and the
 * inspector state, then lets one step after another add its group if the row's label, field or
 * section fits. The content menu grows from a menu resource at both ends and after "Copy", while
 * the edit-field menu grows upward only, so the order of the steps is the order of the menu.
 * Without a row only the settings entries come back. Many find entries carry the searched value in
 * their text only, so text and command number belong together.
 */
#include "inspector/ispContentMenus.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/conversion.h"
#include "core/stringEdit.h"
#include "core/stringEngine.h"
#include "core/stringMarkup.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/dbItemValues.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "inspector/ispInspector.h"
#include "inspector/ispLookups.h"
#include "inspector/ispRowServices.h"
#include "inspector/ispXmpRecord.h"
#include "prefs/optionIds.h"
#include "system/fileTypeEngine.h"
#include "prefs/options.h"
#include "resources/commandIds.h"
#include "resources/stringTable.h"

namespace {

constexpr uint16_t strSelectVisibleElements = 9224, strShowTooltips = 9207, strShowEditTooltips = 9208,
                   strPreserveModificationDate = 9209, strConfirmMultiItemEdits = 9129, strSetDateTo = 9178;
constexpr uint16_t strCreationDate = 8194, strModificationDate = 8319, strExifRecordingDate = 8470,
                   strXmpRecordingDate = 8388;

std::u16string text(uint16_t id) { return std::u16string(resStringText(id)); }

ispMenuEntry item(uint32_t command, std::u16string t, bool checked = false, bool grey = false) {
  ispMenuEntry e;
  e.command = command;
  e.text = std::move(t);
  e.checked = checked;
  e.grey = grey;
  return e;
}
ispMenuEntry separator() {
  ispMenuEntry e;
  e.kind = menuEntryKind::separator;
  return e;
}

// Every "@@" and "@d@" of string 9178 replaced.
std::u16string setText(const std::u16string& target, const std::u16string& source) {
  std::u16string t = text(strSetDateTo);
  if (size_t at = t.find(u"@@"); at != std::u16string::npos) t.replace(at, 2, target);
  if (size_t at = t.find(u"@d@"); at != std::u16string::npos) t.replace(at, 3, source);
  return t;
}

}  // namespace

std::vector<ispMenuEntry> ispSettingsMenu() {
  // The entry for the edit tooltips depends on this option: with tooltips off it is greyed, but it
  // still shows its own checkmark, so the stored choice stays visible.
  const bool tips = optGetBool(prfInspectorShowTooltips) != 0;
  return {item(ispCmdSelectVisibleElements, text(strSelectVisibleElements)),
          separator(),
          item(ispCmdShowTooltips, text(strShowTooltips), tips),
          item(ispCmdShowEditTooltips, text(strShowEditTooltips), optGetBool(prfInspectorShowTooltipsEdit) != 0, !tips),
          separator(),
          item(ispCmdPreserveModificationDate, text(strPreserveModificationDate),
               optGetBool(prfPreserveModificationDate) != 0),
          separator(),
          item(ispCmdConfirmMultiItemEdits, text(strConfirmMultiItemEdits), optGetBool(prfConfirmMultiItemEdits) != 0)};
}

// The menu for several selected items, with phrases that name kinds of dates and no values. The
// entries above the separator set the modification date, those below it set the XMP recording
// date.
std::vector<ispMenuEntry> ispDateChangeMenu() {
  const std::u16string created = text(strCreationDate), modified = text(strModificationDate);
  const std::u16string exifRecorded = u"EXIF " + text(strExifRecordingDate);
  const std::u16string exifModified = u"EXIF " + modified;
  const std::u16string xmpRecorded = u"XMP " + text(strXmpRecordingDate);
  // The last digit of a file-date command names its source.
  const uint32_t m = amFileDateModifiedFirst;
  // The offsets are not contiguous: 0 stands for the creation date, 2 for the EXIF recording date,
  // 3 for the EXIF modification date and 4 for the XMP recording date. fileDates() uses the same
  // offsets for the same sources, so both places must change together.
  return {item(m + 0, setText(modified, created)),
          item(m + 2, setText(modified, exifRecorded)),
          item(m + 3, setText(modified, exifModified)),
          item(m + 4, setText(modified, xmpRecorded)),
          separator(),
          item(amDateFromExif, setText(xmpRecorded, exifRecorded)),
          item(amDateFromModified, setText(xmpRecorded, modified)),
          item(amDateFromCreated, setText(xmpRecorded, created))};
}

namespace {

constexpr uint16_t strSettings = 9206, strChangeItemDates = 9180, strVarious = 8730, strMetadataPresets = 9075,
                   strEditPresets = 9076, strUseAsPreset = 9077, strKbps = 8247;
constexpr uint16_t strVideos = 14034, strPhotos = 14035, strSongs = 14033, strBooks = 14036;
constexpr uint32_t iconSettings = 889, iconEditValues = 900;

// A popup has no command of its own; what can be chosen is in its submenu.
ispMenuEntry popup(uint16_t textId, std::vector<ispMenuEntry> sub) {
  ispMenuEntry e;
  e.kind = menuEntryKind::popup;
  e.text = text(textId);
  e.submenu = std::move(sub);
  return e;
}

// "Metadata Presets" with the presets of the context.
ispMenuEntry presetsPopup(const ispMenuContext& c, bool greyNew = false) {
  // Works on a copy of the context's presets, so the greying below does not reach the caller's
  // list.
  ispMenuEntry e = popup(strMetadataPresets, c.presets);
  // Without presets from the caller the popup still offers editing the presets and using the
  // current values as a new one.
  if (e.submenu.empty())
    e.submenu = {item(ispCmdEditPresets, text(strEditPresets)), separator(), item(ispCmdUseAsPreset, text(strUseAsPreset))};
  // An entry that is grey already stays grey; greyNew can only add greying. Just the popup's
  // direct entries are looked at.
  for (ispMenuEntry& s : e.submenu)
    if (s.command == ispCmdUseAsPreset) s.grey = s.grey || greyNew;
  return e;
}

// A menu under construction: appended entries, or inserted right after
// "Copy" or at a place counted from the top.
struct menuBuilder {
  std::vector<ispMenuEntry> entries;
  void append(ispMenuEntry e) { entries.push_back(std::move(e)); }
  // A place beyond the end is cut down to the end: place 1 in an empty list inserts at 0. The
  // iterator arithmetic would be undefined without that.
  void at(size_t place, ispMenuEntry e) {
    entries.insert(entries.begin() + std::min(place, entries.size()), std::move(e));
  }
  // The entries in their order from the top.
  void atTop(std::vector<ispMenuEntry> group) { entries.insert(entries.begin(), group.begin(), group.end()); }
  // The group lands directly behind "Copy", so a later call pushes an earlier group down. On a row
  // labelled 8604 with several items, multiItemDates() runs first and byteSize() second, which
  // gives Copy, the size in bytes, a separator, then the date popup. Without a "Copy" entry the
  // group goes to the end.
  void afterCopy(std::vector<ispMenuEntry> group) {
    auto it = std::find_if(entries.begin(), entries.end(), [](const ispMenuEntry& e) { return e.command == ispCmdCopy; });
    entries.insert(it == entries.end() ? it : it + 1, group.begin(), group.end());
  }
};

// The first occurrence of the placeholder replaced.
std::u16string replaced(std::u16string t, std::u16string_view placeholder, std::u16string_view value) {
  // A phrase without the placeholder comes back unchanged, so the value is then missing from the
  // entry's text but the entry itself remains.
  if (size_t at = t.find(placeholder); at != std::u16string::npos) t.replace(at, placeholder.size(), value);
  return t;
}
std::u16string quoted(std::u16string_view v) { return u"\"" + std::u16string(v) + u"\""; }
bool endsWith(std::u16string_view t, std::u16string_view tail) {
  return t.size() >= tail.size() && t.substr(t.size() - tail.size()) == tail;
}

// Rows may lack a value or label window; a null handle gives an empty text, which the callers
// treat like an empty value.
std::u16string windowText(ispHandle h) { return h ? isp().controls.port().text(h) : std::u16string(); }
// Asks the token that is shown, not the clicked row, so a row can offer finds for values that
// belong to other rows, such as the height on the width's row.
std::u16string tokenText(uint32_t field) { return strTake(tokenGetText(isp().shown, field)); }
// Null when the field has no row at present. fileDates() relies on this: a date whose row is not
// shown is not offered as a source.
const ispRow* shownRow(uint32_t field) {
  ispRow* r = nullptr;
  return ispFindField(field, &r) == stOk ? r : nullptr;
}

// The item's capture date: its tagged recording date, else its field 4058.
rwTime captureDate(const Token& t) {
  // Zero means that there is no tagged date. Otherwise the 64 bits are the packed date fields,
  // copied with memcpy because reading them through a cast pointer would break the aliasing rules.
  // A date that converts to 0 falls through to field 4058 as well.
  if (const uint64_t packed = dbItemSub20(&t)) {
    packedDate p{};
    std::memcpy(&p, &packed, sizeof p);
    dateRecord r{p.year, p.month, 0, p.day, p.hour, p.minute, p.second, 0};
    if (const rwTime v = cnvSystemTime2RwTime(&r)) return v;
  }
  // All bits set marks a missing value here. It is turned into 0, so that callers have just one
  // value to test for "no date".
  const uint32_t v = dbTokenInt(t, 4058);
  return v == 0xFFFFFFFFu ? 0 : rwTime(v);
}

// Builds the menu for a click on a content row. The steps called by build() each test the row
// themselves and add nothing when it is not theirs, so build() can call them without knowing the
// kinds of rows. The object keeps references to the row and the context and must not outlive the
// call that made it.
class contentMenu {
 public:
  contentMenu(const ispRow& row, uint32_t sectionId, const ispMenuContext& c)
      : row_(row), section_(sectionId), c_(c), st_(isp()) {
    // The texts are read from the windows once, so all groups of one menu speak of the same value
    // and label.
    value_ = windowText(row.valueWindow);
    label_ = windowText(row.labelWindow);
  }

  // The order of the calls is the layout. Groups that are appended follow in call order, while
  // those put at the top end up in reverse call order, the last one highest. A new step therefore
  // has to be placed with the way it inserts in mind.
  std::vector<ispMenuEntry> build(uint16_t viewKind, bool list, bool persons, bool iptc) {
    // Without the menu resource there is no menu at all, not even the settings popup.
    const menuResource* res = menuResourceById(menuInspectorContentTools);
    if (!res) return {};
    // Takes only the plain items of the resource; its separators and popups are left out, since
    // the groups bring their own. An entry's literal text wins over its string number.
    for (size_t i = 0; i < res->count; ++i)
      if (res->entries[i].kind == menuEntryKind::item)
        m_.append(item(res->entries[i].command,
                       res->entries[i].text ? std::u16string(res->entries[i].text) : text(res->entries[i].textId)));
    ispMenuEntry settings = popup(strSettings, ispSettingsMenu());
    settings.iconId = iconSettings;
    // Placed at the top before the other steps run, so the find entries that later steps insert at
    // the top stand above the settings popup.
    m_.atTop({settings, separator()});
    editing(viewKind);
    multiItemDates();
    fileDates();
    byteSize();
    if (list) keywordTools();
    if (persons) peopleTools();
    if (ispIsAnnotationRow(row_)) annotationTools();
    if (iptc) iptcTools();
    emptyAndNonEmpty();
    exifFinds();
    dateFinds();
    iptcFinds();
    byLabel();
    audioTags();
    extendedCatalogs();
    // Done after the groups are in place, because editing() adds these commands at the end and the
    // resource might hold them too. The entries stay in the menu, greyed, when the shown content
    // is read-only.
    if (st_.readOnly)
      for (ispMenuEntry& e : m_.entries)
        if (e.command == ispCmdEditValues || e.command == ispCmdSaveChanges) e.grey = true;
    if (viewKind == ispKindPicture) {
      m_.append(separator());
      m_.append(item(40100, text(8862)));
      m_.append(item(40015, text(8863)));
    }
    // The entries are moved out of the builder, so build() can be called just once for each
    // object.
    return std::move(m_.entries);
  }

 private:
  // The context can supply its own wording for the find phrases; the string table is used when it
  // supplies none.
  std::u16string find(uint16_t id) const { return c_.findLabel ? c_.findLabel(id) : text(id); }
  bool several() const { return st_.multiSelection; }
  bool videoSection() const { return section_ == ispSecVideo; }
  // Goes by the section of the clicked row: width, height and aspect ratio speak of videos only
  // when the row itself is in the video section.
  std::u16string widthKind() const { return text(videoSection() ? strVideos : strPhotos); }
  // Goes by whether a video section is shown at all, not by the clicked row's section. A row in
  // another section of a film thus still speaks of videos, not of songs.
  std::u16string durationKind() const { return text(ispHasSection(ispSecVideo) ? strVideos : strSongs); }

  // The same command, ispCmdEditValues, has a different text in each state: string 8781 with an
  // icon outside editing, string 8960 beside "save" during it. A thumbnail can be pasted only
  // during editing, on a picture, and with a bitmap in the clipboard.
  void editing(uint16_t viewKind) {
    if (st_.editing) {
      if (viewKind == ispKindPicture && c_.clipboardHasBitmap) m_.append(item(ispCmdPasteThumbnail, text(9109)));
      m_.append(separator());
      m_.append(item(ispCmdSaveChanges, text(8959)));
      m_.append(item(ispCmdEditValues, text(8960)));
    } else {
      m_.append(separator());
      ispMenuEntry e = item(ispCmdEditValues, text(8781));
      e.iconId = iconEditValues;
      m_.append(e);
    }
  }

  void multiItemDates() {
    // Needs several selected items of which at least one is writable, and a click on the row
    // labelled 8207 or 8604. Otherwise changing the dates is not offered.
    if (!several() || st_.selection.writable == 0 || (row_.labelId != 8207 && row_.labelId != 8604)) return;
    m_.afterCopy({separator(), popup(strChangeItemDates, ispDateChangeMenu())});
  }

  // The file dates may be set for a catalogued item only: a catalog's,
  // folder's or album's dates are the catalog's own. A file's creation time
  // cannot be set here, so the "Created" row offers the XMP date items alone.
  void fileDates() {
    const bool modified = row_.labelId == 8461;
    if (!modified && row_.labelId != 8460) return;
    Token t = st_.shown;
    // The kind is tested on the normalized token, not on the shown token as it stands. Several
    // selected items are excluded because multiItemDates() serves them.
    if (several() || tokenNormalize(t, false).kind != tokenKindItem) return;
    const std::u16string own = text(modified ? strModificationDate : strCreationDate);
    bool first = true;
    // Puts a separator before the first entry in any case and before a later one only when sep is
    // set. With both true there is still a single separator, so callers need not know whether
    // something was added before.
    auto add = [&](uint32_t command, const std::u16string& target, const std::u16string& source, bool sep) {
      if (sep || first) m_.append(separator());
      first = false;
      m_.append(item(command, replaced(replaced(text(strSetDateTo), u"@@", target), u"@d@", source)));
    };
    if (modified) {
      // Each source is offered only if its row is shown, and its text is the row's own date
      // followed by the name of the source, so the user sees the date that would be set.
      if (const ispRow* r = shownRow(116))
        add(amFileDateCreatedFirst, own, windowText(r->valueWindow) + u" (" + text(strCreationDate) + u")", false);
      if (const ispRow* r = shownRow(3106))
        add(amFileDateCreatedFirst + 2, own,
            windowText(r->valueWindow) + u" (EXIF " + text(strExifRecordingDate) + u")", false);
      if (const ispRow* r = shownRow(3105))
        add(amFileDateCreatedFirst + 3, own, windowText(r->valueWindow) + u" (EXIF " + text(strModificationDate) + u")",
            false);
      if (const ispRow* r = shownRow(2117)) {
        // The pickers hold the date while they are shown, else the row's number.
        const rwTime d = st_.metadataWritable && st_.editing ? ispGetRowDate(*r) : rwTime(uint32_t(r->number));
        // Both 0 and all bits set mean "no date". A row number of -1, for example, becomes
        // 0xFFFFFFFF through the 32-bit cast and is skipped here.
        if (d != 0 && d != rwTime(0xFFFFFFFFu))
          add(amFileDateCreatedFirst + 4, own,
              strTake(strFromRwTime(d, 2894, false)) + u" (XMP " + text(strXmpRecordingDate) + u")", false);
      }
    }
    // The entries below write the XMP recording date into the metadata, so they need writable
    // metadata; the ones above do not.
    if (!st_.metadataWritable) return;
    const std::u16string xmp = u"XMP " + text(strXmpRecordingDate);
    // One EXIF source is offered, the first that has a row, in the order 3106, 3105, 3107. All of
    // them share one command, and the label in the text tells the user which date was found.
    const ispRow* exif = shownRow(3106);
    if (!exif) exif = shownRow(3105);
    if (!exif) exif = shownRow(3107);
    if (exif)
      add(amDateFromExif, xmp, windowText(exif->valueWindow) + u" (EXIF " + windowText(exif->labelWindow) + u")", true);
    // The separator falls to this entry only if no EXIF entry has already opened the group.
    if (const ispRow* r = shownRow(116))
      add(amDateFromCreated, xmp, windowText(r->valueWindow) + u" (" + text(strCreationDate) + u")", !exif);
    if (const ispRow* r = shownRow(118))
      add(amDateFromModified, xmp, windowText(r->valueWindow) + u" (" + text(strModificationDate) + u")", false);
  }

  void byteSize() {
    static constexpr uint16_t labels[] = {8192, 8604, 8341, 8467, 8757};
    const uint32_t f = row_.fieldId;
    // A row qualifies by its label or by its field: one of the labels above, a field from 105 to
    // 108, or field 114. Fields 106 and 107 therefore qualify under any label.
    if (std::find(std::begin(labels), std::end(labels), row_.labelId) == std::end(labels) &&
        !(f >= 105 && f <= 108) && f != 114)
      return;
    m_.afterCopy({item(ispCmdCopySizeInBytes, text(9254))});
    // For field 114 a second form of the size is shown as a greyed entry at the top. It is there
    // to be read, not chosen, and uses the field number as its command.
    if (f == 114)
      m_.atTop({item(114, strTake(strFromSize(dbTokenValue(st_.shown, 114), 2)), false, true), separator()});
  }

  // "Find #tag on Instagram" for the value (or its selection) run together.
  void tagItem() {
    // A value of several lines gives no tag. Otherwise its spaces are dropped, so "new york"
    // becomes "newyork". The mark for differing values and the row number -2 give no entry, since
    // there is no single value to look for.
    if (value_.find_first_of(u"\r\n") != std::u16string::npos) return;
    std::u16string tag;
    for (char16_t ch : value_)
      if (ch != u' ') tag += ch;
    if (tag.empty() || tag.starts_with(u"<" + text(strVarious) + u">") || row_.number == -2) return;
    m_.append(item(40138, replaced(text(9021), u"@@", tag)));
  }

  void keywordTools() {
    m_.append(item(40119, text(8939), c_.keywordPaneShown));
    // Adding needs a value and a keyword list that can be changed; finding, in the next entry,
    // needs only the value.
    m_.append(item(40120, text(8940), false, value_.empty() || c_.keywordsReadOnly));
    m_.append(item(40133, text(9004), false, value_.empty()));
    tagItem();
    m_.append(separator());
  }

  void peopleTools() {
    m_.append(item(40142, text(9060), c_.peoplePaneShown));
    m_.append(item(40141, text(9059), false, value_.empty() || c_.peopleReadOnly));
    m_.append(item(40140, text(9058), false, value_.empty()));
    if (!value_.empty()) tagItem();
    m_.append(separator());
  }

  void annotationTools() {
    m_.append(item(40154, text(9130), c_.annotationsPaneShown));
    // Copying is greyed only if both signs are missing: the state's flag for annotations and any
    // value in the annotation rows.
    m_.append(item(ispCmdCopyAnnotationsRecord, text(9146), false, !st_.hasAnnotations && !ispAnnotationsHaveValues()));
    m_.append(separator());
  }

  void iptcTools() {
    m_.append(presetsPopup(c_));
    m_.append(item(ispCmdCopyXmpRecord, text(9014)));
    if (ispRowIsCreatorField(row_)) m_.append(item(ispCmdCopyContactRecord, text(9159)));
    // The entry for editing tags appears just when the metadata cannot be edited in place: it is
    // not writable, the item is offline, or IPTC editing is switched off. It also needs a text
    // from the context and something that can hold XMP.
    const bool tagsOff = !st_.metadataWritable || optGetBool(prfIsOffline) || !optGetBool(prfAllowEditIPTC);
    if (tagsOff && !c_.editTagsText.empty() && (st_.selection.xmpCapable != 0 || c_.shownKindHasXmp))
      m_.append(item(ispCmdEditTags, c_.editTagsText));
    m_.append(separator());
  }

  void emptyAndNonEmpty() {
    // A searchable row is named by the string of its label number, an annotation row by the text
    // of its label window, and a row that is both counts as searchable. Other rows get nothing,
    // not even a separator.
    if (ispRowIsSearchable(row_)) {
      const std::u16string name = text(row_.labelId);
      m_.append(item(ispCmdFindNonEmpty, text(9072) + name));
      // Fields 160 and 141 offer only the find for non-empty values.
      if (row_.fieldId != 160 && row_.fieldId != 141) m_.append(item(ispCmdFindEmpty, text(9071) + name));
      m_.append(separator());
    } else if (ispIsAnnotationRow(row_)) {
      m_.append(item(40166, replaced(text(9177), u"@@", value_)));
      m_.append(item(40173, replaced(replaced(text(9243), u"@%@", label_), u"@@", value_)));
      m_.append(item(ispCmdFindNonEmpty, text(9072) + label_));
      m_.append(item(ispCmdFindEmpty, text(9071) + label_));
      m_.append(separator());
    }
  }

  // Puts the label into the phrase, then appends the value and the closing apostrophe. The value
  // has to come last, because nothing of the phrase can follow it.
  std::u16string withValue(uint16_t phrase) const { return replaced(find(phrase), u"@@", label_) + value_ + u"'"; }

  // The listed text fields share command 45165, while fields 3100 to 3103 have one command each:
  // 3102 gives 45166 + 2 = 45168. The two sets of fields do not overlap, so at most one entry is
  // added.
  void exifFinds() {
    static constexpr uint32_t texts[] = {160, 3001, 3002, 3003, 3006, 3007};
    const uint32_t f = row_.fieldId;
    if (std::find(std::begin(texts), std::end(texts), f) != std::end(texts))
      m_.at(0, item(45165, withValue(14049)));
    else if (f >= 3100 && f <= 3103)
      m_.at(0, item(45166 + (f - 3100), withValue(14049)));
  }

  void dateFinds() {
    const uint32_t f = row_.fieldId;
    // Field 1711 under label 9263 speaks of books: it searches by the row's value and by one
    // further text of the token, and returns before the capture date is looked at.
    if (f == 1711 && row_.labelId == 9263) {
      const std::u16string books = text(strBooks);
      m_.at(0, item(45171, replaced(find(14056), u"@@", books) + value_));
      m_.at(1, item(45172, replaced(find(14057), u"@@", books) + strTake(dbTokenSubText20(&st_.shown, 2903))));
      return;
    }
    if (f != 1711 && f != 3105 && f != 3106) return;
    // The finds use the item's capture date even when another date row was clicked. Without such a
    // date the group is left out, because every phrase in it contains a part of the date.
    const rwTime d = captureDate(st_.shown);
    if (d == 0) return;
    const std::u16string kind = text(ispFindSection(ispSecVideo) == stOk ? strVideos : strPhotos);
    auto phrase = [&](uint16_t id) { return replaced(find(id), u"@@", kind); };
    auto date = [&](uint32_t code) { return strTake(strFromRwTime(d, code, false)); };
    m_.atTop({item(45173, replaced(replaced(phrase(14017), u"@1@", date(3)), u"@2@", date(9))),
              item(45171, phrase(14014) + date(3)), item(45174, phrase(14018) + date(0)),
              item(45175, phrase(14015) + date(1)), item(45176, phrase(14015) + date(2)),
              item(45172, phrase(14016) + strTake(dbTokenSubText20(&st_.shown, 2903))), separator()});
  }

  // The same field numbers are tested in editFieldMenu::iptcTools(), so that a value can be
  // searched from both menus; a field added here has to be added there too.
  void iptcFinds() {
    const uint32_t f = row_.fieldId;
    if (f == 2001 || f == 2002 || f == 2003 || (f >= 2005 && f <= 2011) || f == 2124)
      m_.at(0, item(45170, withValue(14055)));
  }

  // Chooses the finds by the label of the clicked row. Most values are asked of the shown token
  // and an empty one drops its entry; a group left empty adds no separator.
  void byLabel() {
    const uint16_t l = row_.labelId;
    const std::u16string& v = row_.valueText;
    if (l == 8409) fileName();
    // The width row and the height row offer both finds, so either one leads to both.
    if (l == 8410 || l == 8506) {
      std::vector<ispMenuEntry> g;
      if (const std::u16string w = tokenText(1701); !w.empty())
        g.push_back(item(45155, replaced(find(14039), u"@@", widthKind()) + w + u" px"));
      if (const std::u16string h = tokenText(1702); !h.empty())
        g.push_back(item(45156, replaced(find(14038), u"@@", widthKind()) + h + u" px"));
      // The aspect ratio stands below the width and height.
      if (const std::u16string a = tokenText(1705); l == 8506 && !a.empty())
        g.push_back(item(45152, replaced(find(14031), u"@@", widthKind()) + quoted(a)));
      appendGroup(std::move(g));
    }
    if (l == 8507 && !v.empty()) appendGroup({item(45151, find(14030) + quoted(v))});
    if (l == 8505 || l == 8250)
      if (const std::u16string d = tokenText(1704); !d.empty())
        appendGroup({item(45154, replaced(find(14037), u"@@", durationKind()) + d)});
    if (l == 9139 || l == 8444) {
      // The bit rate stands in a different field for each section: 1761 for video, 2569 for ID3
      // and 1708 otherwise.
      std::u16string b = tokenText(videoSection() ? 1761 : section_ == ispSecId3 ? 2569 : 1708);
      if (!b.empty()) {
        // The unit is added only where the text does not already end with it, so a source that
        // formats the rate with its unit does not show it twice.
        if (!endsWith(b, text(strKbps))) b += text(strKbps);
        appendGroup({item(videoSection() ? 45158 : 45105, replaced(find(14042), u"@@", durationKind()) + b)});
      }
    }
    if (l == 9012)
      if (const std::u16string r = tokenText(1706); !r.empty())
        appendGroup({item(45157, replaced(find(14041), u"@@", r))});
    if (l == 9104) appendGroup({item(45159, find(14043))});
    if (l == 8629 && videoSection()) {
      std::vector<ispMenuEntry> g{item(45161, find(14045)), item(45162, find(14046)), item(45163, find(14047)),
                                  item(45164, find(14048))};
      // Only the part before the first ", " is searched: "a, b, c" gives "a". A value without that
      // separator, or one that begins with it, adds no such entry.
      if (size_t at = v.find(u", "); at != std::u16string::npos && at > 0)
        g.push_back(item(45160, find(14044) + quoted(v.substr(0, at))));
      appendGroup(std::move(g));
    }
    if (l == 8892)
      if (const std::u16string a = tokenText(1705); !a.empty())
        m_.atTop({item(45152, replaced(find(14031), u"@@", widthKind()) + quoted(a)), separator()});
    if (l == 9220 && !v.empty()) appendGroup({item(45153, replaced(find(14032), u"@@", widthKind()) + quoted(v))});
  }

  void fileName() {
    const std::u16string& v = row_.valueText;
    strBlock path = strFromView(v);
    // The extension decides the group: a video gets finds for its cleaned title, any other file
    // gets finds for its name and, if it has one, its extension. The title is made in a string of
    // its own, because the calls below change it through the pointer.
    if (ftIsVideoExt(path)) {
      strBlock title = strFromView(v);
      feCutExtension(&title);
      strCleanMovieTitle(&title, true);
      const std::u16string t = quoted(strTake(title)) + u" ";
      appendGroup({item(40161, replaced(text(9174), u"@@", t)), item(40160, replaced(text(9172), u"@@", t)),
                   item(40162, replaced(text(9176), u"@@", t))});
    }
    std::vector<ispMenuEntry> g{item(45001, find(14000) + quoted(v))};
    if (const std::u16string ext = strTake(strExtensionOf(path, true)); !ext.empty())
      g.push_back(item(45003, find(14040) + quoted(ext)));
    appendGroup(std::move(g));
  }

  // Limited to the ID3 section, because labels such as 8286 also occur in other sections, where a
  // find for songs would not fit.
  void audioTags() {
    if (section_ != ispSecId3) return;
    const uint16_t l = row_.labelId;
    const std::u16string& v = row_.valueText;
    if (l == 8286) appendGroup({item(45106, replaced(find(14054), u"@@", durationKind()) + v)});
    // Each line ties a row label to its phrase and its command. The commands do not follow the
    // order of the labels, so they cannot be computed from them as in exifFinds().
    static constexpr struct {
      uint16_t label, phrase;
      uint32_t command;
    } songs[] = {{8445, 14006, 45103}, {8446, 14004, 45101}, {8447, 14007, 45104}, {8448, 14005, 45102}};
    for (const auto& s : songs)
      if (l == s.label)
        m_.atTop({item(s.command, find(s.phrase) + quoted(v)), item(40159, replaced(text(9170), u"@@", v)),
                  separator()});
    if (l == 8703) m_.at(0, item(45107, find(14008) + quoted(v)));
  }

  void extendedCatalogs() {
    if (row_.labelId != 8701) return;
    Token t = st_.shown;
    const Token n = tokenNormalize(t, false);
    // For a catalog as well as for an item, id2 is the catalog's number. The switch for writing
    // extended catalogs is offered only for format 4, and its checkmark shows the present setting.
    if ((n.kind != tokenKindCatalog && n.kind != tokenKindItem) || dbCatFormat(n.id2) != 4) return;
    m_.atTop({item(40139, text(9031), optGetBool(prfWriteExtendedCatalogs) != 0), separator()});
  }

  // A separator, then the group; nothing for an empty group.
  void appendGroup(std::vector<ispMenuEntry> g) {
    if (g.empty()) return;
    m_.append(separator());
    for (ispMenuEntry& e : g) m_.append(std::move(e));
  }

  const ispRow& row_;
  const uint32_t section_;
  const ispMenuContext& c_;
  const ispInspector& st_;
  // These are window texts, while several groups use row_.valueText, the text kept in the row
  // itself. The two need not agree while a field is being edited.
  std::u16string value_, label_;
  menuBuilder m_;
};

}  // namespace

std::vector<ispMenuEntry> ispContentMenu(uint16_t viewKind, bool list, bool persons, bool iptc, const ispRow* row,
                                         uint32_t sectionId, const ispMenuContext& context) {
  // A click beside the rows gets the settings entries directly, not wrapped in the popup that a
  // row's menu uses.
  if (!row) return ispSettingsMenu();
  return contentMenu(*row, sectionId, context).build(viewKind, list, persons, iptc);
}

// Drops the spaces first, then strips "#" from both ends, then "@". For example "# @new york #"
// becomes "#@newyork#", then "@newyork", then "newyork". Signs inside the word stay.
std::u16string ispTagText(std::u16string_view text) {
  std::u16string tag;
  for (char16_t ch : text)
    if (ch != u' ') tag += ch;
  for (char16_t strip : {u'#', u'@'}) {
    const size_t first = tag.find_first_not_of(strip);
    // Nothing is left but the stripped sign, or the text was empty: the result is empty and
    // callers offer no tag entry.
    if (first == std::u16string::npos) return {};
    tag = tag.substr(first, tag.find_last_not_of(strip) - first + 1);
  }
  return tag;
}

namespace {

// The edit-field menu's blocks, each put above those before it.
class editFieldMenu {
 public:
  editFieldMenu(const ispRow& row, const ispMenuContext& c) : row_(row), c_(c), st_(isp()) {
    value_ = windowText(row.valueWindow);
    label_ = windowText(row.labelWindow);
  }

  // Each group goes above the earlier ones, so the menu reads in reverse call order: saving and
  // ending the edit first, then the finds and record commands, the settings popup last. The list
  // ends with a separator, which divides it from whatever the caller puts below.
  std::vector<ispMenuEntry> build(bool keywords, bool iptc) {
    ispMenuEntry settings = popup(strSettings, ispSettingsMenu());
    settings.iconId = iconSettings;
    top({settings, separator()});
    const bool persons = row_.fieldId == ispFieldPersons;
    const bool annotation = ispIsAnnotationRow(row_);
    if (keywords)
      vocabularyTools({item(ispCmdShowKeywords, text(8939), c_.keywordPaneShown),
                       item(ispCmdAddKeywords, text(8940), false, value_.empty() || c_.keywordsReadOnly),
                       item(ispCmdFindKeywords, text(9004), false, value_.empty())});
    if (persons)
      vocabularyTools({item(ispCmdShowPeople, text(9060), c_.peoplePaneShown),
                       item(ispCmdAddPeople, text(9059), false, value_.empty() || c_.peopleReadOnly),
                       item(ispCmdFindPeople, text(9058), false, value_.empty())});
    if (annotation)
      top({item(ispCmdShowAnnotations, text(9130), c_.annotationsPaneShown),
           item(ispCmdPasteAnnotationsRecord, text(9147), false, !st_.metadataWritable || !c_.clipboardHasText),
           item(ispCmdCopyAnnotationsRecord, text(9146), false, !ispAnnotationsHaveValues()), separator()});
    if (iptc) iptcTools();
    if (annotation) {
      std::vector<ispMenuEntry> g;
      // An empty value leaves out the finds that contain it; finding empty and non-empty
      // annotations needs only the label.
      if (!value_.empty())
        g = {item(ispCmdFindAnyAnnotation, replaced(text(9177), u"@@", value_)),
             item(ispCmdFindAnnotation, replaced(replaced(text(9243), u"@%@", label_), u"@@", value_))};
      g.push_back(item(ispCmdFindNonEmpty, text(9072) + label_));
      g.push_back(item(ispCmdFindEmpty, text(9071) + label_));
      g.push_back(separator());
      top(std::move(g));
    }
    top({item(ispCmdSaveChanges, text(8959)), item(ispCmdEditValues, text(8960)), separator()});
    return std::move(entries_);
  }

 private:
  // The group, in its order from the top, above what stands already.
  void top(std::vector<ispMenuEntry> group) { entries_.insert(entries_.begin(), group.begin(), group.end()); }
  // A vocabulary's group: its items, the tag item when there is one, a separator.
  void vocabularyTools(std::vector<ispMenuEntry> group) {
    // The tag entry belongs inside the group, so it is added before the closing separator.
    if (std::optional<ispMenuEntry> tag = tagItem()) group.push_back(std::move(*tag));
    group.push_back(separator());
    top(std::move(group));
  }

  // "Find #tag on Instagram" of the selection, or of a value without a line
  // break; none for the various mark and a row of several values.
  std::optional<ispMenuEntry> tagItem() const {
    if (value_.empty()) return std::nullopt;
    // Line breaks rule out the whole value only. With a selection the user has already chosen the
    // part to use, so the rest of the value does not matter.
    if (c_.editSelection.empty() && value_.find_first_of(u"\r\n") != std::u16string::npos) return std::nullopt;
    const std::u16string tag = ispTagText(c_.editSelection.empty() ? value_ : c_.editSelection);
    if (tag.empty() || tag == ispVariousMark() || row_.number == -2) return std::nullopt;
    return item(ispCmdFindTag, replaced(text(9021), u"@@", tag));
  }

  void iptcTools() {
    const bool iptcValues = ispIptcHasValues(), annotationValues = ispAnnotationsHaveValues();
    // Copying the record is greyed only when both IPTC and annotation values are missing, whereas
    // using the values as a preset needs IPTC values and is greyed without them.
    const bool none = !iptcValues && !annotationValues;
    std::vector<ispMenuEntry> g;
    const uint32_t f = row_.fieldId;
    if (!value_.empty() && (f == 2001 || f == 2002 || f == 2003 || (f >= 2005 && f <= 2011) || f == 2124))
      g.push_back(item(ispCmdFindIptcValue,
                       replaced(c_.findLabel ? c_.findLabel(14055) : text(14055), u"@@", label_) + value_ + u"'"));
    if (ispRowIsSearchable(row_)) {
      const std::u16string name = text(row_.labelId);
      g.push_back(item(ispCmdFindNonEmpty, text(9072) + name));
      g.push_back(item(ispCmdFindEmpty, text(9071) + name));
      g.push_back(separator());
    }
    g.push_back(presetsPopup(c_, !iptcValues));
    // Pasting needs writable metadata and a record in the clipboard. Otherwise the entry stays,
    // greyed, so the menu keeps its shape.
    g.push_back(item(ispCmdPasteXmpRecord, text(9013), false, !st_.metadataWritable || !c_.clipboardHasRecord));
    g.push_back(item(ispCmdCopyXmpRecord, text(9014), false, none));
    if (ispRowIsCreatorField(row_)) g.push_back(item(ispCmdCopyContactRecord, text(9159)));
    g.push_back(separator());
    top(std::move(g));
  }

  const ispRow& row_;
  const ispMenuContext& c_;
  const ispInspector& st_;
  std::u16string value_, label_;
  std::vector<ispMenuEntry> entries_;
};

}  // namespace

std::vector<ispMenuEntry> ispEditFieldEntries(const ispRow& row, bool keywords, bool iptc,
                                              const ispMenuContext& context) {
  // The builder lives only for this expression; the entries are moved out of it, so the result
  // does not depend on the row or the context afterwards.
  return editFieldMenu(row, context).build(keywords, iptc);
}
