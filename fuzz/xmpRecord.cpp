// Drives the XMP writers with hostile texts from the host: the input is the
// metadata record XML of xmpWmulti (applied to a JPEG in a scratch folder,
// stored into its sidecar), and, as lines, the annotation merge, the
// keyword flattening and the keyword, people and location writers of the
// XMP-string command. ASan and UBSan report any read outside the text.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "generator/brnXMP.h"
#include "generator/fnkOptions.h"
#include "generator/xmpWriter.h"
#include "prefs/optionIds.h"
#include "quietLog.h"

namespace {

std::string g_dir;

}  // namespace

// The options records hold their texts in packed containers, whose pointers
// the leak checker cannot follow: what they hold is not a leak of a run.
extern "C" const char* __lsan_default_suppressions() { return "leak:createRecord\nleak:fnkOptionsLoad\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/fuzz-xmpw-XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  g_dir = dir;
  setenv("XDG_CONFIG_HOME", dir, 1);
  quietLog();
  fnkOptGetBool(prfScnIgnoreXMPinMOV);  // the options record, made once before the runs
  xmpWInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string file = g_dir + "/a.nef";  // written through its sidecar
  std::string side = g_dir + "/a.xmp";
  unlink(side.c_str());
  strBlock path = strFromFileName(file);
  strBlock text = strFromUtf8(data + 1, size - 1);
  uint8_t control = data[0];

  xmpWmulti(path, text, 1);
  try {
    pf::xmpMeta meta;
    strList merged = xmpWMergeAnnotations(text, meta);
    xmpWPutAnnotationFields(merged, meta);
    strListFree(&merged);
    strList lines = strSplitLines(text, control & 1);
    bool hierarchical = false;
    strList flat = xmpWFlattenKeywords(lines, &hierarchical);
    strListFree(&flat);
    strListFree(&lines);
  } catch (const pf::xmpError&) {
  }
  static const uint32_t ids[] = {xmpIdKeywords, xmpIdPeople, xmpIdCity, xmpIdCustomFields, xmpIdDateCreated,
                                 xmpIdByline};
  xmpWSetFileXMPString(path, ids[(control >> 1) % std::size(ids)], text, 1);
  memFreeDA(&text);
  memFreeDA(&path);
  return 0;
}
