// The endings of camera RAW files, as the type engine knows them; also read
// by Fennick's starter, which links nothing of this folder.
#pragma once

inline constexpr const char* ftRawEndings[35] = {
    ".cr2", ".cr3", ".crw", ".raf", ".tif", ".k25", ".kdc", ".dcs", ".dcr", ".drf", ".mrw", ".nef",
    ".nrw", ".orf", ".dng", ".ptx", ".pef", ".arw", ".srf", ".sr2", ".srw", ".x3f", ".erf", ".mef",
    ".mos", ".raw", ".rw2", ".cap", ".iiq", ".r3d", ".fff", ".pxn", ".bay", ".rwz", ".rwl"};
