// The volume preparation of a scan (scnPrepareVolume, declared with the
// scan's road in scanRun.h) and the numbers it derives from an audio disc's
// table of contents.
#pragma once
#include <cstdint>

#include "scan/scanHooks.h"

// The disc's playing time in whole seconds: lead-out minus the first
// track's start.
uint32_t scnTocSeconds(const scnDiscToc& t);
// The volume serial number Windows gives an audio CD, so that catalogs of
// audio CDs made there still match: the sum of every track start as
// minute << 16 | second << 8 | frame, plus the frames from the first start
// to the lead-out when the disc has fewer than three tracks.
uint32_t scnAudioCdSerial(const scnDiscToc& t);
