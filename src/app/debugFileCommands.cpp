// Module debugFileCommands: the debug menu's commands on the selected items'
// files (see debugFileCommands.h).
#include "app/debugFileCommands.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/Holmvane.h"
#include "app/appPoster.h"
#include "app/debugMenu.h"
#include "app/mainWindow.h"
#include "app/quickFind.h"
#include "archives/rarArchive.h"
#include "archives/sevenZipEngine.h"
#include "core/appEvents.h"
#include "core/log.h"
#include "core/stringStores.h"
#include "database/database.h"
#include "database/dbCatHeader.h"
#include "database/dbCatValues.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemFiles.h"
#include "database/dbItems.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "frame/quickPreviewDialog.h"
#include "generatorlink/scanMetadata.h"
#include "imaging/graphicsCompare.h"
#include "imaging/graphicsEngine.h"
#include "imaging/graphicsFiles.h"
#include "imaging/picture.h"
#include "platform/keyProbe.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/media/miContentText.h"
#include "readers/media/miDocTexts.h"
#include "scan/driveEngine.h"
#include "scan/scanForm.h"
#include "scan/scanRun.h"
#include "search/queryEngine.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "tools/exiftoolEngine.h"
#include "tools/ffmpegEngine.h"
#include "uiservices/actions.h"
#include "uiservices/display.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/progress.h"
#include "views/window/windowManager.h"

namespace {

// The catalog's fields of an item: its name, creation and modification dates.
constexpr uint32_t fieldName = 5, fieldCreated = 116, fieldModified = 118;
// A folder item (tokenHasAttribute).
constexpr uint32_t attributeFolder = 132004;
// The comic metadata read at most.
constexpr uint64_t kComicMetaBytes = 200000;
// The viewer's thumbnails (gdiPreviewBlob's source).
constexpr uint32_t kViewerPreview = 21470;
// The catalog's item count (dbCatValue).
constexpr uint16_t kCatItemCount = 1101;
// The item data entry of an item's references and its preview reference.
constexpr uint32_t kReferencesEntry = 0x10008;
constexpr uint16_t kPreviewReference = 30;
// The similar-photo criterion: EXIF's compare, the compare image class.
constexpr int16_t kSimilarAttribute = 7, kSimilarOperator = 24;
constexpr int64_t kSimilarValue = 1222;
// The progress window of a tool: "Updating...", "Item", "Files".
constexpr uint32_t kToolTitle = 8361, kToolLabel = 8206, kToolCountLabel = 8346;

uint32_t typeCode(const strBlock& path) {
  uint32_t code = 0;
  ftTypeCodeOfPath(path, &code);
  return code;
}

bool shiftHeld() { return (uiUp().modifierKeys() & uiKeyShift) != 0; }

bool held(uint32_t key) {
  uint32_t keys = 0;
  dbgKeysHeld(&keys);
  return (keys & key) != 0;
}

// The active view's selection, each token normalised.
std::vector<Token> selectionList() {
  std::vector<Token> tokens;
  Token current{};
  if (wmMainWindow()) wmCurrentToken(&tokens, &current, true, nullptr, nullptr);
  for (Token& t : tokens) {
    const Token n = tokenNormalize(t, false);
    if (n.kind) t = n;
  }
  return tokens;
}

bool usableItem(const Token& t) { return t.kind == tokenKindItem && !tokenIsReadOnly(t); }

// The item's path on this computer (asking for its medium or not); empty
// when it cannot be reached.
strBlock pathOf(Token t, bool ask) {
  statusCode st = stOk;
  strBlock p = drveGtlfp(&t, ask, false, 0, &st, nullptr, false, false);
  if (!strLength(p)) memFreeDA(&p);
  return p;
}

// The file of the selected item (its medium asked for); empty when the
// selection is no item or its file cannot be reached.
strBlock selectedFile(Token* item = nullptr) {
  const Token t = dbgSelectedToken(true);
  if (item) *item = t;
  return t.kind == tokenKindItem ? dbgItemFile(t) : strBlock{};
}

// The item's file facts read again and the views told.
void refresh(Token t, const strBlock& path) {
  dbItemLocalPath(t, &path, false);
  mainPostMessage(appEventObjectChanged, &t, 0);
}

struct waitCursor {
  waitCursor() { uiUp().waitCursor(true); }
  ~waitCursor() { uiUp().waitCursor(false); }
};

// ---- the tools' worker ----------------------------------------------------------------------

std::atomic<bool> g_toolRunning{false};

struct toolRun {
  std::function<void()> work, end;
};

void toolWorker(uint32_t window, const std::shared_ptr<toolRun>& r) {
  dspPrgSetRange(window, 1);
  r->work();
  dspPrgSetPos(window, 1);
  dspPrgEnd(window);
  QMetaObject::invokeMethod(
      qApp,
      [r] {
        g_toolRunning = false;
        r->end();
      },
      Qt::QueuedConnection);
}

// The text of the work, handed to the end on the user-interface thread.
void runForText(std::function<strBlock()> work, std::function<void(strBlock)> end) {
  auto text = std::make_shared<strBlock>();
  dbgRunTool([text, work = std::move(work)] { *text = work(); },
             [text, end = std::move(end)] { end(std::exchange(*text, strBlock{})); });
}

// A tool's text shown and logged under the line; none: the failure beep.
void runShown(std::function<strBlock()> work, int line) {
  runForText(std::move(work), [line](strBlock text) {
    if (strLength(text)) {
      dbgShowText(text, line);
    } else {
      memFreeDA(&text);
      dspBeep(dspSoundFailure);
    }
  });
}

// ---- Test File --------------------------------------------------------------------------------

// The tools of "Test File": exiftool, ffprobe, the PDF tools, 7-Zip.
enum class fileTool { none, exiftool, ffmpeg, pdf, sevenZip };

fileTool toolByType(const strBlock& path) {
  const uint32_t code = typeCode(path);
  if (ftIsImage(code, nullptr, true)) return fileTool::exiftool;
  if (code != 0 && code != 0xFFFFFFFFu) {
    static constexpr uint32_t audio[] = {
        ftCode(".AAC"), ftCode(".AIF"), ftCode(".BWF"), ftCode(".CDA"), ftCode(".DFF"), ftCode(".DSF"),
        ftCode(".DSS"), ftCode(".M4A"), ftCode(".M4B"), ftCode(".M4P"), ftCode(".MP3"), ftCode(".OGG"),
        ftCode(".WAV"), ftCode(".WMA"), ftCode("AIFF"), ftCode("FLAC")};
    for (const uint32_t a : audio)
      if (code == a) return fileTool::exiftool;
  }
  if (ftIsVideo(code)) return fileTool::ffmpeg;
  if (ftIsArchive(code) || code == ftCode("EPUB")) return fileTool::sevenZip;
  if (code == ftCode(".PDF")) return fileTool::pdf;
  return fileTool::none;
}

strBlock toolText(fileTool tool, const strBlock& path) {
  switch (tool) {
    case fileTool::exiftool: return xftReadXml(path, false);
    case fileTool::ffmpeg: return ffeProbe(path, true, false, true);
    case fileTool::pdf: return miPdfInfoText(path);
    case fileTool::sevenZip: return szeList(path, 0, nullptr);
    case fileTool::none: break;
  }
  return strBlock{};
}

void testFile(uint32_t command) {
  Token t{};
  strBlock path = selectedFile(&t);
  if (t.kind != tokenKindItem || !strLength(path)) {
    memFreeDA(&path);
    dspBeep(dspSoundFailure);
    return;
  }
  const fileTool tool = command == 47420   ? fileTool::exiftool
                        : command == 47431 ? fileTool::ffmpeg
                        : command == 47432 ? fileTool::pdf
                        : command == 47433 ? fileTool::sevenZip
                                           : (shiftHeld() ? fileTool::exiftool : toolByType(path));
  if (tool == fileTool::none) {
    memFreeDA(&path);
    return;
  }
  auto file = std::make_shared<std::u16string>(strView(path));
  memFreeDA(&path);
  runShown(
      [tool, file] {
        strBlock p = strFromView(*file);
        strBlock text = toolText(tool, p);
        memFreeDA(&p);
        return text;
      },
      1157);
}

uint8_t testWith(uint32_t command, const actTarget&) {
  testFile(command);
  return 1;
}

}  // namespace

void dbgShowGeneratorLog() {
  const std::filesystem::path folder = logFolder();
  size_t logs = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("FennickEvents", 0) == 0 && name.size() >= 4 && name.substr(name.size() - 4) == ".log") ++logs;
  }
  if (logs > 1) {
    strBlock f = strFromFileName(folder.string());
    drveShellOpenPath(f, true);
    memFreeDA(&f);
  }
  strBlock file = strFromFileName((folder / "FennickEvents.log").string());
  drveShellOpenPath(file, false);
  memFreeDA(&file);
}

namespace {

// The generator's run of one file on the tools' worker: its report comes as
// a message text, then the generator's log is shown.
void runGeneratorTest(const std::shared_ptr<std::u16string>& file, const scanForm& form) {
  auto st = std::make_shared<statusCode>(stFail);
  dbgRunTool(
      [file, form, st] {
        strBlock p = strFromView(*file);
        *st = testSingleFileRun(p, form);
        memFreeDA(&p);
      },
      [st] {
        // The log comes after the report, which is posted.
        if (*st == stOk) QTimer::singleShot(0, qApp, [] { dbgShowGeneratorLog(); });
      });
}

// "Test File with Fennick": Shift takes the catalog's own scan settings, Ctrl
// asks for them first; an archive shown as a folder is listed by 7-Zip
// before the generator reads it.
uint8_t testWithGenerator(uint32_t, const actTarget&) {
  const bool catalogSettings = shiftHeld(), askSettings = held(pf::keyCtrl);
  const Token t = dbgSelectedToken(true);
  if (t.kind != tokenKindItem) {
    dspBeep(dspSoundFailure);
    return 1;
  }
  const bool archive = (dbItemFlags(t.id2, t.id3) & itemFlagArchive) != 0 && szeAvailable();
  statusCode driveError = stOk;
  Token item = t;
  strBlock path = drveGtlfp(&item, true, false, 0, &driveError, nullptr, false, false);
  if (!strLength(path) || !feExists(path)) {
    // Offline or gone: told, and no generator started.
    memFreeDA(&path);
    item = t;
    dspErrCouldNotSaveMsg(22101, false, int16_t(driveError == stOk ? 0 : driveError), &item);
    return 1;
  }
  scanForm form{};
  if (testSingleFileForm(catalogSettings, t.id2, askSettings, &form) != stOk) {
    memFreeDA(&path);
    return 1;
  }
  auto file = std::make_shared<std::u16string>(strView(path));
  memFreeDA(&path);
  if (!archive) {
    runGeneratorTest(file, form);
    return 1;
  }
  runForText(
      [file] {
        strBlock p = strFromView(*file);
        strBlock text = szeList(p, 0, nullptr);
        memFreeDA(&p);
        return text;
      },
      [file, form](strBlock listing) {
        if (strLength(listing)) dbgShowText(listing, 1157);
        else memFreeDA(&listing);
        runGeneratorTest(file, form);
      });
  return 1;
}

// ---- packages, archives --------------------------------------------------------------------------

uint8_t packageFile(uint32_t, const actTarget&) {
  strBlock path = selectedFile();
  if (!strLength(path)) {
    memFreeDA(&path);
    return 1;
  }
  const uint32_t code = typeCode(path);
  const bool epub = code == ftCode("EPUB");
  const bool comic = code == ftCode(".CB7") || code == ftCode(".CBR") || code == ftCode(".CBZ");
  if (!epub && !comic) {
    memFreeDA(&path);
    dspBeep(dspSoundFailure);
    return 1;
  }
  auto file = std::make_shared<std::u16string>(strView(path));
  memFreeDA(&path);
  // The package file is shown, not copied onto the desktop (where it would
  // replace a file of the user's of that name).
  runShown(
      [epub, file] {
        strBlock p = strFromView(*file);
        strBlock text = epub ? szeReadEpub(p, nullptr, false) : szeReadMetadataFile(p, strBlock{}, kComicMetaBytes, 0);
        memFreeDA(&p);
        return text;
      },
      epub ? 1181 : 1189);
  return 1;
}

uint8_t rarVersion(uint32_t, const actTarget&) {
  strBlock path = selectedFile();
  if (!strLength(path)) {
    memFreeDA(&path);
    return 1;
  }
  auto file = std::make_shared<std::u16string>(strView(path));
  memFreeDA(&path);
  runShown(
      [file] {
        strBlock p = strFromView(*file);
        uint16_t kind = 0;
        const statusCode st = rarOpenKind(pf::noFile, &kind, &p);
        memFreeDA(&p);
        if (st != stOk || (kind != rarKind4 && kind != rarKind5)) return strBlock{};
        return strFromView(*file + (kind == rarKind5 ? u" is in RAR5 format (v 5.x+)!" : u" is in RAR4 format (v 1.5-4.x)!"));
      },
      1197);
  return 1;
}

// ---- pictures ------------------------------------------------------------------------------------

// 47438: the embedded preview through exiftool; 47440: the outside
// viewer's. Written into the private temp folder and opened there.
uint8_t thumbnail(uint32_t command, const actTarget&) {
  strBlock path = selectedFile();
  if (!strLength(path)) {
    memFreeDA(&path);
    dspBeep(dspSoundFailure);
    return 1;
  }
  auto file = std::make_shared<std::u16string>(strView(path));
  memFreeDA(&path);
  auto target = std::make_shared<std::string>(dbgPrivateFile("preview", ".jpg"));
  runForText(
      [command, file, target] {
        strBlock p = strFromView(*file);
        imgBlob preview{};
        if (command == 47438) preview = xftThumbnail(p, 0, nullptr, true, xftPreviewAuto, nullptr, false, nullptr);
        else gdiPreviewBlob(&preview, p, 0, 0, nullptr, kViewerPreview);
        memFreeDA(&p);
        strBlock saved{};
        if (memCountDA(&preview)) {
          saved = strFromFileName(*target);
          if (gdiSaveBlobFile(preview, saved) != stOk) memFreeDA(&saved);
        }
        memFreeDA(&preview);
        return saved;
      },
      [](strBlock saved) {
        if (strLength(saved)) {
          drveShellOpenPath(saved, false);
          dspBeep(dspSoundDone);
        } else {
          dspBeep(dspSoundFailure);
        }
        memFreeDA(&saved);
      });
  return 1;
}

// The display picture of the file in the quick preview, modal over the
// main window.
uint8_t filePreview(uint32_t, const actTarget&) {
  strBlock path = selectedFile();
  gdiPicture* picture = strLength(path) ? gdiLoadBitmapForFile(path, 0, 0, nullptr) : nullptr;
  memFreeDA(&path);
  QImage* bitmap = picture ? gdiToHBitmap(picture) : nullptr;
  delete picture;
  if (!bitmap || bitmap->isNull()) {
    delete bitmap;
    dspBeep(dspSoundFailure);
    return 1;
  }
  QWidget* owner = mainWindowObject();
  QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  auto* dialog = new quickPreviewDialog(*bitmap, area, owner);
  delete bitmap;
  dialog->setObjectName(QStringLiteral("dialog137"));
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->show();
  return 1;
}

// The text preview as the generator reads it (Shift or Alt: the whole text).
uint8_t textPreview(uint32_t, const actTarget&) {
  const bool whole = shiftHeld() || held(pf::keyAlt);
  strBlock path = selectedFile();
  const uint32_t code = strLength(path) ? typeCode(path) : 0;
  if (!strLength(path) || !miTextPreviewKind(code, path)) {
    memFreeDA(&path);
    dspBeep(dspSoundFailure);
    return 1;
  }
  smdTasks tasks = smdOptionsFromPrefs();
  if (whole) tasks.textPreviewSize = 0xFFFFFFFFu;
  auto file = std::make_shared<std::u16string>(strView(path));
  memFreeDA(&path);
  runForText(
      [file, code, tasks] {
        strBlock p = strFromView(*file);
        smdResult r{};
        const statusCode st = smdTextPreview(p, code, tasks, &r);
        memFreeDA(&p);
        strBlock text{};
        if (st != stOk) logErr(st, "Holmvane", 1342);
        else text = fdaGetString(&r.metadata, 0, fdaRunningText);
        smdFreeResult(&r);
        return text;
      },
      [](strBlock text) {
        if (strLength(text)) dbgShowText(text, 1347);
        else memFreeDA(&text);
      });
  return 1;
}

// The item's stored photo preview as a picture; null without one.
gdiPicture* miPhotoPreviewImage(const Token& t) {
  DA bytes{};
  gdiPicture* picture = nullptr;
  if (dbMediaReaders().photoPreview(t.id2, t.id3, &bytes) == stOk && bytes.count &&
      gdiDecodeFromMemory(bytes.data, bytes.count, &picture) != stOk)
    picture = nullptr;
  memFreeDA(&bytes);
  if (picture && (picture->width() == 0 || picture->height() == 0)) {
    delete picture;
    picture = nullptr;
  }
  return picture;
}

// A find of the item's catalog for photos like the selected one: its stored
// preview's compare image, none without a stored preview.
uint8_t findSimilarPhoto(uint32_t, const actTarget&) {
  const Token t = wmPaneFirstSelected(0, wmActiveView());
  if (t.kind != tokenKindItem) {
    dspBeep(dspSoundFailure);
    return 1;
  }
  findQuery* q = queryNew(1, 0, 0, 0, 1);
  if (!q) return 1;
  uint64_t image = 0;
  if (gdiPicture* preview = miPhotoPreviewImage(t)) {
    gdiPicture* compare = nullptr;
    if (gdiCompareImage(preview, &compare) == stOk && compare)
      image = queryShareImage(
          std::shared_ptr<const void>(compare, [](const void* p) { delete static_cast<const gdiPicture*>(p); }));
    delete preview;
  }
  if (queryAddNumber(q, kSimilarAttribute, kSimilarOperator, kSimilarValue) == 0 && q->rows.count) {
    auto* row = static_cast<findCriterion*>(memAtDA(&q->rows, q->rows.count - 1));
    row->valueClass = vcSimilarPhoto;
    row->refImage = image;
  } else {
    queryReleaseImage(image);
  }
  // The scope: the item's catalog.
  DA scope{};
  memInitDA(&scope, sizeof(Token), 2, false);
  uint32_t folder = 0xFFFFFFFFu;
  dbCatParentFolder(t.id2, &folder);
  const Token catalog{tokenKindCatalog, folder, t.id2, 0xFFFFFFFFu, 0};
  memAppendDA(&scope, &catalog);
  amRunFind(q, &scope);
  memFreeDA(&scope);
  queryFree(q, 1);
  return 1;
}

// ---- dates -----------------------------------------------------------------------------------

uint8_t folderDates(uint32_t, const actTarget&) {
  const bool recurse = held(pf::keyCtrl);
  uint64_t done = 0, failed = 0;
  for (const Token& t : selectionList()) {
    if (!tokenHasAttribute(t, attributeFolder) || tokenIsReadOnly(t)) continue;
    strBlock path = pathOf(t, false);
    statusCode st = stFail;
    if (strLength(path)) {
      waitCursor w;
      st = feSetFolderDates(path, recurse, nullptr);
    }
    if (st == stOk) refresh(t, path);
    ++(st == stOk ? done : failed);
    memFreeDA(&path);
  }
  logFmt(logDetail, "Holmvane", 1415, "set folderdates for %lu folders, while %lu failed.",
         static_cast<unsigned long>(done), static_cast<unsigned long>(failed));
  dspBeep(done ? dspSoundDone : dspSoundFailure);
  return 1;
}

uint8_t datesFromCatalog(uint32_t, const actTarget&) {
  const bool creation = shiftHeld();
  std::u16string folder;
  if (held(pf::keyAlt)) {
    strBlock chosen{};
    if (!uiUp().chooseFolder(&chosen, 0, strBlock{}) || !strLength(chosen)) {
      // No folder to build the paths from: nothing is changed.
      memFreeDA(&chosen);
      logMsg(logDetail, "the deviant folder was not chosen; no file changed", 0, 0, LOGSRC, __LINE__);
      dspBeep(dspSoundFailure);
      return 1;
    }
    folder = strView(chosen);
    memFreeDA(&chosen);
    if (folder.back() != u'/') folder += u'/';
  }
  for (const Token& t : selectionList()) {
    if (!usableItem(t)) continue;
    strBlock file{};
    if (!folder.empty()) {
      strBlock name = dbTokenText(t, fieldName, 0, -1);
      if (strLength(name)) file = strFromView(folder + std::u16string(strView(name)));
      memFreeDA(&name);
    } else {
      file = pathOf(t, false);
    }
    statusCode st = stFail;
    if (strLength(file)) {
      waitCursor w;
      const uint32_t created = creation ? dbTokenInt(t, fieldCreated) : uint32_t(-1);
      st = feSetFileTime(0, file, created, dbTokenInt(t, fieldModified), false, true, nullptr);
    }
    if (st == stOk) refresh(t, file);
    else dspBeep(dspSoundFailure);
    memFreeDA(&file);
  }
  return 1;
}

// 47428 takes the chosen file's dates for every item; 47429 the dates of
// the file of each item's name with the chosen file's extension in its folder.
uint8_t datesFromOtherFile(uint32_t command, const actTarget&) {
  const std::vector<Token> tokens = selectionList();
  if (tokens.empty()) {
    dspBeep(dspSoundDone);
    return 1;
  }
  strBlock start = pathOf(tokens.front(), false);
  strBlock source{};
  const bool chosen = uiUp().chooseFile(&source, start, false, 0) && strLength(source);
  memFreeDA(&start);
  size_t counted = 0;
  if (chosen) {
    const std::filesystem::path s(strToFileName(source));
    const std::string extension = s.extension().string(), sourceFolder = s.parent_path().string();
    fileTime created = feGetFileTime(0, source, feTimeCreation);
    fileTime modified = feGetFileTime(0, source, feTimeModification);
    waitCursor w;
    for (const Token& t : tokens) {
      if (!usableItem(t)) continue;
      strBlock path = pathOf(t, false);
      if (!strLength(path)) {
        memFreeDA(&path);
        continue;
      }
      bool skip = false;
      if (command == 47429) {
        const std::string counterpart =
            sourceFolder + "/" + std::filesystem::path(strToFileName(path)).stem().string() + extension;
        strBlock c = strFromFileName(counterpart);
        skip = !feExists(c);
        if (!skip) {
          created = feGetFileTime(0, c, feTimeCreation);
          modified = feGetFileTime(0, c, feTimeModification);
        }
        memFreeDA(&c);
      }
      if (!skip && feSetFileTimes(0, path, created, modified, false, nullptr) == stOk) {
        refresh(t, path);
        ++counted;
      }
      memFreeDA(&path);
    }
  }
  memFreeDA(&source);
  dspBeep(chosen && counted == tokens.size() ? dspSoundDone : dspSoundFailure);
  return 1;
}

// ---- preview references ------------------------------------------------------------------------

// Another item of the catalog with a flags word, from a random place to the
// end of the item table; 0 when none.
uint32_t otherItem(uint32_t catId, uint32_t itemId) {
  DA table{};
  if (dbCatItemTable(catId, &table) != stOk || !table.count) return 0;
  const uint32_t items = dbCatValue(catId, kCatItemCount);
  static std::mt19937 random{std::random_device{}()};
  const uint64_t start = items ? random() % items : 0;
  for (uint64_t i = start; i < table.count; ++i) {
    const auto* rec = static_cast<const itemInfo*>(memAtDA(&table, i));
    if (rec->itemId != itemId && rec->flags != 0) return rec->itemId;
  }
  return 0;
}

// A test aid: each selected item with its own stored preview refers to the
// preview of another item of its catalog.
uint8_t assignPreviewReference(uint32_t, const actTarget&) {
  const std::vector<Token> tokens = selectionList();
  if (tokens.empty()) return 1;
  waitCursor w;
  for (size_t i = tokens.size(); i-- > 0;) {
    const Token& t = tokens[i];
    if (t.kind != tokenKindItem || dbTokenSubInt20(&t) != t.id3 ||
        !dbItemHasBlob(t.id2, t.id3, blobKindPreview, nullptr, false))
      continue;
    const uint32_t other = otherItem(t.id2, t.id3);
    if (!other) continue;
    {
      dbCatWriteLock lock(t.id2);
      FDA store{};
      if (dbCatGetItemStore(t.id2, &store, true) != stOk) continue;
      memSetFDATLV(&store, t.id3, kReferencesEntry, kPreviewReference, sizeof other, &other);
      dbCatSetItemStore(t.id2, &store, true);
      dbCatMarkChanged(t.id2, catChangedItemData);
    }
    mainPostMessage(appEventObjectChanged, &t, 0);
  }
  return 1;
}

constexpr actCommand kCommands[] = {
    {47420, 0, "debug.testFileWithExiftool", testWith},
    {47426, 0, "debug.folderDatesFromContents", folderDates},
    {47427, 0, "debug.datesFromCatalog", datesFromCatalog},
    {47428, 47429, "debug.datesFromOtherFile", datesFromOtherFile},
    {47430, 47433, "debug.testFile", testWith},
    {47434, 47435, "debug.packageFile", packageFile},
    {47436, 0, "debug.rarVersion", rarVersion},
    {47437, 0, "debug.testFileWithGenerator", testWithGenerator},
    {47438, 0, "debug.exiftoolThumbnail", thumbnail},
    {47440, 0, "debug.viewerThumbnail", thumbnail},
    {47441, 0, "debug.filePreview", filePreview},
    {47442, 0, "debug.textPreview", textPreview},
    {47445, 0, "debug.findSimilarPhoto", findSimilarPhoto},
    {47446, 0, "debug.assignPreviewReference", assignPreviewReference},
};

}  // namespace

bool dbgRunTool(std::function<void()> work, std::function<void()> end) {
  if (g_toolRunning.exchange(true)) {
    dspBeep(dspSoundFailure);
    return false;
  }
  auto r = std::make_shared<toolRun>(toolRun{std::move(work), std::move(end)});
  auto window = std::make_shared<dspWndRec>();
  if (dspRunWithProgress(window, [r](uint32_t id) { toolWorker(id, r); }, kToolTitle, kToolLabel, kToolCountLabel) !=
      stOk) {
    g_toolRunning = false;
    dspBeep(dspSoundFailure);
    return false;
  }
  return true;
}

std::string dbgPrivateFile(const char* prefix, const char* suffix) {
  strBlock folder = feThreadTempFolder();
  const std::filesystem::path dir(strToFileName(folder));
  memFreeDA(&folder);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::filesystem::path name = dir / feStampName(prefix, suffix);
  for (int i = 2; std::filesystem::exists(name, ec); ++i)
    name = dir / (std::string(prefix) + "-" + std::to_string(i) + suffix);
  return name.string();
}

bool dbgFileToolRunning() { return g_toolRunning; }

const actCommand* dbgFileCommands(size_t* count) {
  *count = std::size(kCommands);
  return kCommands;
}
