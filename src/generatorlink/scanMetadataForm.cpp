// Scan metadata: the task set and the readers' request of a scan's form, on
// the scan's side (kept apart so that Fennick, which makes its task sets from
// the host's, links none of the scan).
#include "generatorlink/scanMetadata.h"
#include "prefs/options.h"
#include "prefs/scanSwitches.h"
#include "scan/scanThread.h"

smdTasks smdOptionsFromScan(const scanForm& f) {
  ScanSettings s = smdSettingsFromScanForm(f);
  smdTasks t = smdTasksFromSettings(&s);
  t.scnImgRaws = f.imagesWanted;
#define SCAN_SWITCH(setting, name, travel, log, text) SW_IN(FORM_TASK, travel, t.name = f.name;)
#include "prefs/scanSwitches.inc"
#undef SCAN_SWITCH
  return t;
}

ScanSettings smdSettingsFromScanForm(const scanForm& f) { return scnSettingsFromForm(f, ScanSettings{}); }

miReadOptions smdReaderOptionsFromScan(const scanForm& form) {
  miReadOptions o = smdReaderOptions(smdOptionsFromScan(form));
  o.hqThreshold = optGetInt(prfThumbnailsHqThreshold);
  return o;
}
