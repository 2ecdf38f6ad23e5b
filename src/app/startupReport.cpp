/*
 * Turns the flags left by the start-up keys into one message box, and lists the outside tools
 * found for the preferences. Building the report is kept apart from showing it: an empty text
 * means that no box and no beep follow. The flags have to be set by mainStartupKeys beforehand,
 * and the generator's abilities are read from options that hold what it last reported.
 */
#include "app/startupReport.h"

#include <string>

#include "app/mainWindow.h"
#include "app/startupKeys.h"
#include "archives/sevenZipEngine.h"
#include "generatorlink/scanMetadata.h"
#include "platform/thisProcess.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/stringTable.h"
#include "system/uiServices.h"
#include "tools/exiftoolEngine.h"
#include "tools/ffmpegEngine.h"
#include "uiservices/display.h"

namespace {

constexpr size_t kReportLimit = 20480;

// Widens char by char, which is right for ASCII only; here it gets the digits of the process id.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

std::u16string mainStartupReportText() {
  const startupKeyFlags& f = mainStartupKeyFlags;
  if (!f.startupKeyUsed) return {};
  std::u16string text(resStringText(16301));
  // The position picks the string: loggingRaised at index 3 takes 16305. A flag added or moved
  // here needs the strings in the same order.
  const bool repairs[] = {f.qlcRemoved, f.prefsReset, f.rcfReset, f.loggingRaised, f.logsPacked};
  for (size_t i = 0; i < std::size(repairs); ++i)
    if (repairs[i]) text += resStringText(uint16_t(16302 + i));
  if (text.size() > kReportLimit) text.resize(kReportLimit);
  return text;
}

statusCode mainStartupReport() {
  const std::u16string text = mainStartupReportText();
  if (text.empty()) return stOk;
  if (optGetBool(prfPlaySound)) dspBeep(0);
  strBlock t = strFromView(text);
  strBlock caption = strFromView(resStringText(0));
  uiUp().messageBox(t, uiBoxOk | uiBoxInformation, caption);
  memFreeDA(&t);
  memFreeDA(&caption);
  return stOk;
}

strBlock mainFrameworksInfo(strBlock* out) {
  std::u16string text = u"Orvisto 7.8.7.714 [64bit|" + wide(std::to_string(pf::processId())) + u"]";
  // Only the low byte of the answer is compared.
  const bool generator = (smdLocateGenerator() & 0xFF) == 1;
  auto line = [&](const char16_t* name, bool there) {
    text += u"\n";
    text += name;
    text += there ? u" available" : u" NOT available";
  };
  text += u"\n\nmain application:";
  line(u"Fennick", generator);
  line(u"exiftool", xftAvailable());
  line(u"ffmpeg", ffeAvailable(true, false, false));
  line(u"7zip", szeAvailable());
  if (generator) {
    // A value the generator has not reported yet (255) counts as on.
    auto on = [](uint32_t option) { return optGetBool(option) != 0; };
    text += u"\n\nmetaData Generator (Fennick):";
    if (on(rtGenNotStarted)) text += u"\nFennick found but not useable!";
    text += on(rtGenReportsRaw) ? u"\nFennick uses libRAW" : u"\nFennick has NO libRAW";
    // QuickTime has no line for its absence, unlike libRAW and ffmpeg.
    if (on(rtGenReportsMovies)) text += u"\nFennick uses QuickTime";
    text += on(rtGenReportsFFmpeg) ? u"\nFennick uses ffmpeg" : u"\nFennick has NO ffmpeg";
  }
  strBlock add = strFromView(text);
  strAppend(out, add);
  memFreeDA(&add);
  // The same block as *out, so it is freed once.
  return *out;
}
