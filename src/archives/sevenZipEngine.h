// The 7-Zip runner: finding 7-Zip's command-line program, its banner, the
// listing of an archive, the extraction of one member, and the error an
// output reports.
//
// The program is "7zz", else "7z", in the folder of option 421
// (prfSevenZipPath, read through the preferences upcall, so that each program
// answers from its own options); an empty option means the folder in which
// PATH finds one of them. Whether 7-Zip can be used is decided once per
// process, by the first szeAvailable on any thread.
//
// Runs are synchronous on the calling thread, with argument vectors: a
// listing is "l -y -p -sccUTF-8 -spd -- <archive>" and an extraction
// "e -y -p -spd -so -- <archive> <member>", so that no name from an archive
// can act as a switch or a wildcard ("-p" gives the empty password and
// stdin is /dev/null: 7-Zip never waits for one). Success is told by the exit
// status (0, 1 a warning, 2 fatal, 7 the command line) and the errors by
// standard error; 7-Zip writes LF line ends and '/' in member paths here.
//
// Extractions go into a file that the runner creates itself, exclusively
// and without following links, under the member's last path component, in a
// folder that is made private first (an existing one is used only when it
// is this user's own, 0700 and no link). The file is the caller's to delete.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "imaging/graphicsEngine.h"

// Time limits of the runs (ms).
constexpr uint32_t szeBannerLimitMs = 1000;
constexpr uint32_t szeRunLimitMs = 12000;

// True when the folder (empty: the accepted folder) holds 7-Zip's program.
// With log set, a found program is logged with its banner (logging level 1
// and more), a missing one at level 2.
bool szeCheckPath(const strBlock& folder, bool log);
// Whether 7-Zip can be used; decided once for the whole process.
bool szeAvailable();
// Frees the accepted folder and the temp folder at shutdown; the decision
// stays.
void szeRelease();
// 7-Zip's banner (its own text about itself, without the line ends around
// it); empty when 7-Zip is not available.
strBlock szeVersionText();
// The error that a 7-Zip error text reports: 22101 for a missing archive,
// 22037 for a file 7-Zip cannot read as an archive or any other error
// report, 0 for none.
statusCode szeOutputError(const strBlock& errorText);
// The listing of the archive (UTF-8, names kept byte for byte). *status, when
// given: 0, the error of szeOutputError (the listing is then empty), 22108
// when the run outlived its limit (empty too), -1 when it could not run. With
// 7-Zip not available the listing is empty and *status untouched. The mode
// is not used.
strBlock szeList(const strBlock& archive, uint32_t mode, statusCode* status);
// Extracts the member into the folder, as the file named after its last path
// component: 0 when 7-Zip ended with 0 and wrote bytes; 22101 when it wrote
// none (a member not in the archive), the archive is missing, or the name
// has no usable last component; 22037 for no archive; 22108 for a run over
// its limit; 22102 when the folder is not private or the file cannot be
// made; -1 when 7-Zip is not available or cannot run. A failed extraction
// leaves no file behind.
statusCode szeExtract(const strBlock& archive, const strBlock& member, const strBlock& folder);
// The JPEG preview (quality 50) of an image member at the size, through the
// calling thread's extraction folder (feThreadTempFolder); the extracted file
// is deleted at once. Empty when none could be made. The member text is not
// changed.
imgBlob szeReadImage(const strBlock& archive, const strBlock& member, int16_t size, imgSizeReport* report);
// True for names ending in ".jpg", ".jpeg" or ".png", in any case.
bool szeIsImageName(const strBlock& name);

// Registers szeCheckPath as the options load's check of 7-Zip's folder
// (prefs/prefsHooks.h).
void szeRegisterHooks();

// For tests: the limit of listings and extractions (0 restores the designed one).
void szeSetRunLimitForTests(uint32_t ms);
