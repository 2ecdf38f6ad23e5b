// The XML import: the import start on the user-interface thread, the import
// request, the import thread, the dispatcher that parses the file and picks
// the importer by the document's root element, and the stop.
//
// Start (xmlImpStart): the open chooser for XML with the template list
// (strings 16100 to 16105, the first selected); the template chosen holds
// for the rest of the program's run, so that a start with a path and no
// template takes the one chosen last (0 before any: the importer by the
// root element). A file that cannot be opened or sized shows its system
// error and never starts; one larger than 167,772,160 bytes gives message
// 22040 and ends the start unless option 89 (the debug menu) is set. The
// own data (16105) asks for its catalogs first (the token choice with
// prompt 9074; Cancel or no catalog: nothing starts). Then the request and
// the progress window (title 8614, label 8615, count label 8616; for the
// own data with Pause and the wide status line) whose worker is the import
// thread.
//
// Thread (xmlImpThread): logs "importing catalog(s)" and the path, then runs
// the own editable-data importer (16105), the WinCatalog importer (16104) or
// the dispatcher (any other template). The importers are called through the
// table xmlImporters: the BrokenX, ADC, WhereIsIt and iView importers are
// this folder's own; an importer that is not registered ends as a file that
// is not recognised.
//
// Dispatcher (xmlImpDispatch): the progress text "loading XML file..." with
// Stop disabled and the wait cursor while tinyxml2 loads the whole file
// (entities on, whitespace kept); a failed load logs the parser's text with
// its line and error id. Then by the root element's name (prefix tests,
// case ignored): "Broken_X_Database" (BrokenX for each child element),
// "DOC_Index" (ADC), "REPORT" (WhereIsIt), "CatalogType" (iView); otherwise a
// root with the attributes Name, Date and Size goes to BrokenX with each
// element of the top level. Any result but 0 shows message 22034, except
// after a stop; a "Broken_X_Database" root without elements shows it too.
//
// Stop (xmlImpEnd): cooperative. It logs "finishing XML import", sets the
// request's stop flag and returns at once; the importers test the flag once
// per item and between catalogs and drop the catalog they are building.
// When the thread ends after a stop it logs "xml import completed." and
// "xmlImportThread ended.". Nothing waits for the thread on the
// user-interface thread, which may have to answer the thread's app event
// 32907 before the thread can end. A window whose user pressed Stop makes
// the importer's next progress call answer that it was cancelled, which
// reaches xmlImpEnd the same way.
//
// The request is shared by the start, the thread and the stop; the last one
// to let go of it frees it (the thread's end, normally).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "platform/xmlReader.h"

// The source module of the import's log lines.
inline constexpr const char* kImpLogSource = "importXMLCatalogs";

// Import templates: the string ids that name them in the chooser.
enum : uint32_t {
  xmlTemplateAdc = 16100,
  xmlTemplateBrokenX = 16101,
  xmlTemplateWhereIsIt = 16102,
  xmlTemplateIView = 16103,
  xmlTemplateWinCatalog = 16104,
  xmlTemplateOwnData = 16105,
};
constexpr uint32_t xmlTemplateFirst = xmlTemplateAdc, xmlTemplateLast = xmlTemplateOwnData;

// Strings and messages of the import.
enum : uint32_t {
  strIdImportTitle = 8614,       // "Importing catalogs"
  strIdImportLabel = 8615,       // "Import"
  strIdImportCountLabel = 8616,  // "items imported"
  strIdImportedFromBrokenX = 8626,
  strIdLoadingXml = 8632,        // "loading XML file..."
  xmlMsgNotImported = 22034,     // the file could not be imported
  xmlMsgTooBig = 22040,          // the file is too big to be imported safely
};
// The largest file the start lets through without the debug option.
constexpr uint64_t xmlImpMaxFileBytes = 167772160;

struct xmlImpRequest {
  uint32_t targetFolderId = 0;
  strBlock path{};
  uint32_t templateId = xmlTemplateBrokenX;
  std::vector<Token> catalogs;   // the chosen catalogs (template 16105)
  std::atomic<const pf::xmlDocument*> document{nullptr};  // while the dispatcher holds one
  std::atomic<bool> stop{false};
  uint32_t window = 0;

  xmlImpRequest();
  ~xmlImpRequest();
  xmlImpRequest(const xmlImpRequest&) = delete;
  xmlImpRequest& operator=(const xmlImpRequest&) = delete;
};
using xmlImpRequestPtr = std::shared_ptr<xmlImpRequest>;

// The importers that the thread and the dispatcher call: 0 on success.
struct xmlImporters {
  statusCode (*brokenX)(uint32_t window, pf::xmlNode element, uint32_t targetFolderId);
  statusCode (*adc)(uint32_t window, const pf::xmlDocument* doc, uint32_t targetFolderId);
  statusCode (*whereIsIt)(uint32_t window, const pf::xmlDocument* doc, uint32_t targetFolderId);
  statusCode (*iView)(uint32_t window, const pf::xmlDocument* doc, uint32_t targetFolderId, const strBlock& path);
  statusCode (*winCatalog)(uint32_t window, const strBlock& path, uint32_t targetFolderId);
  statusCode (*ownData)(uint32_t window, const strBlock& path, const std::vector<Token>& catalogs);

  static constexpr auto members() {
    return std::tuple{&xmlImporters::brokenX,    &xmlImporters::adc,    &xmlImporters::whereIsIt,
                      &xmlImporters::iView,      &xmlImporters::winCatalog, &xmlImporters::ownData};
  }
};
const xmlImporters& xmlImpTable();
// Registers importers (null members keep what the table has; the defaults:
// BrokenX, ADC, WhereIsIt and iView); nullptr restores the defaults.
void setXmlImporters(const xmlImporters* t);
void mergeXmlImporters(const xmlImporters& t);

// The user interface of the start (its widgets live above this library).
struct importUiHooks {
  // The open chooser for XML files with the template list: true with the
  // path (a new string) and the template's string id; false on cancel.
  // Default: cancel.
  bool (*chooseImportFile)(strBlock* out, uint32_t* templateId);
  static constexpr auto members() { return std::tuple{&importUiHooks::chooseImportFile}; }
};
const importUiHooks& importUi();
void setImportUiHooks(const importUiHooks* t);

// The import start (the File menu's "Import..."): with an empty path the
// chooser (templateId then ignored), else templateId or, when 0, the
// template chosen last; then the open and size check, the request and the import thread with its
// progress window. 0 once the thread runs (or, without a window, has run);
// 0 also when the user cancelled or the file was refused; the launcher's
// status when it could not start.
statusCode xmlImpStart(const strBlock& path, uint32_t templateId, uint32_t targetFolderId);

// The thread's body for the request (window 0: no progress window). 0.
statusCode xmlImpThread(uint32_t window, const xmlImpRequestPtr& request);
// Parses the file and runs the importer of its root: the importer's result,
// -1 when the file cannot be parsed or is not recognised.
statusCode xmlImpDispatch(uint32_t window, const strBlock& path, uint32_t targetFolderId);
// The dispatch of a loaded document (the fuzz target's way in).
statusCode xmlImpDispatchDocument(uint32_t window, const pf::xmlDocument& doc, const strBlock& path,
                                  uint32_t targetFolderId);
// The stop of the import of the window: 0, or 22002 when no import runs
// there.
statusCode xmlImpEnd(uint32_t window);

// Requests that exist now (for the tests of their release).
uint32_t xmlImpLiveRequests();
