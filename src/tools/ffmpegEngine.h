// The bridge to ffmpeg and ffprobe: where the two programs are, the movie
// description they give (movieInfoRecord, movieCameraRecord), the ffprobe run
// and the parse of its human-readable output, and the movie information of
// one file with its summary in the events log.
//
// The programs are "ffmpeg" and "ffprobe" in the folder of the option
// prfScnFFmpegPath (416); an empty option means the folder in which PATH
// finds ffmpeg. Which of the two the folder holds is tested once per process
// (the first-use check) and then answered from ffeToolCode until a recheck.
// Every operation needs ffmpeg; ffprobe alone is not enough, and when only
// ffmpeg is there the probe runs "ffmpeg -i" instead.
//
// Threads: the tool code and the hide-banner flag are atomics, the tool and
// temp folders are replaced under their own locks and handed out as copies.
// The parse works only on its arguments.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "imaging/graphicsEngine.h"
#include "readers/media/movieCamera.h"
#include "readers/media/movieInfo.h"

// ---- locating the tools ---------------------------------------------------------------

// Bit values of the tool code; -1 means that no check has run yet.
enum : int32_t { ffeHasFFprobe = 1, ffeHasFFmpeg = 2, ffeNotChecked = -1 };

// 2 when the folder holds "ffmpeg", plus 1 when it holds "ffprobe"; 0 for an
// empty folder. The folder may end with '/' or not. A pure test: no state,
// no log. The second argument has no effect.
int32_t ffeFindTools(const strBlock& folder, int32_t unused = 1);

// The current tool code (ffeNotChecked before the first check).
int32_t ffeToolCode();

// Asked about ffprobe: whether the code has ffprobe; otherwise, asked about
// ffmpeg, whether it has ffmpeg; false when neither is asked. A known code
// is used unless recheck is set; a check (the first one, or a recheck)
// stores the code and, when the answer is true, takes the folder as the tool
// folder (a false answer leaves the old tool folder).
bool ffeAvailable(bool askFFmpeg, bool askFFprobe, bool recheck);

// The first-use check of every operation: the code, computed on the first
// call; true when ffmpeg is there.
bool ffeReady();

// A copy of the tool folder (as the option gave it, or the PATH folder), and
// the full path of one of the programs in it ("ffmpeg" or "ffprobe").
strBlock ffeToolFolder();
strBlock ffeToolPath(bool ffprobe);

// The folder for temporary files of the frame grab and the audio extraction:
// feGtp on the first call, kept for the rest of the process (a copy).
strBlock ffeTempFolder();

// Registers the presence check of the options load (prefs/prefsHooks.h):
// ffmpeg in the configured folder, through ffeAvailable. Start-up.
void ffeRegisterHooks();

// Frees the tool and temp folders at shutdown; the code keeps its value.
// Always 0.
statusCode ffeRelease();

// ---- movie records (readers/media/movieInfo.h, movieCamera.h) ---------------------------

// True when the record holds a creation date, a position (a value that is
// not a number counts) or a make, model or software text; the orientation
// alone does not count.
bool ffeHasMovieInfo(const movieCameraRecord& camera);

// Frees the three strings of the record.
void ffeFreeCameraRecord(movieCameraRecord* camera);

// ---- ffprobe -----------------------------------------------------------------------

// Recognises the texts with which the tools refuse or fail: stFileNotFound "No such
// file or directory", stFileExists "already exists. Exiting.", stToolNoResult "Output file
// is empty, nothing was encoded", else 0. A text holding "Unrecognized option
// 'hide_banner'" sets the hide-banner flag, whatever the result.
statusCode ffeCheckOutput(const strBlock& output);

// Set once a tool refused "-hide_banner"; it is not passed again.
bool ffeHideBannerRefused();

// Runs ffprobe (or "ffmpeg -i" when ffprobe is missing or asked for) on the
// file and returns all it printed on standard output and standard error
// (UTF-8), the caller freeing it; empty when ffmpeg is not available. The
// run ends after 6,000 ms, and what came until then is returned.
strBlock ffeProbe(const strBlock& path, bool showChapters, bool useFFmpeg, bool verbose);

// Turns the probe's text into the record; fills the camera record when one
// is given and appends the tagged values 7, 27, 28 and 6 to the buffer when
// one is given. Never fails: what is not found stays 0. The text is freed
// when it carries strTempMark.
movieInfoRecord ffeParseProbeOutput(strBlock output, movieCameraRecord* camera, TLVBuffer* values);

// The movie information of one file: the probe and its parse, with a summary
// line in the events log. All zero when ffmpeg is not available; error -1
// when the probe printed nothing.
movieInfoRecord ffeMovieInfo(const strBlock& path, movieCameraRecord* camera, TLVBuffer* values);

// ---- the frame grab --------------------------------------------------------------------

// Milliseconds ffmpeg gets for a frame: the minimum, at least 11,000 for
// Apple ProRes ("ap4h", "apch", "apcn", "apcs") or above 12,000 kbit/s, and
// at least the tier of every size estimate V = kbit/s × seconds / 8 passes:
// 60,000 16,000; 300,000 22,000; 800,000 28,000; 1,600,000 36,000;
// 9,600,000 49,000.
uint32_t ffeThumbnailTimeout(uint32_t videoCodec, uint32_t kbps, double seconds, uint32_t minimumMs);

// The argument vector of one grab: ["-ss", seconds in the C locale's "%f"],
// "-i", the absolute path, ["-map", "0:N" in cover mode], "-f", "image2",
// "-update", "1", "-frames:v", "1", ["-vf", "scale=iw*sar:ih"], the PNG.
std::vector<std::u16string> ffeThumbnailArguments(const strBlock& path, double seconds, bool coverMode,
                                                  int32_t coverStream, bool scaleFilter, const strBlock& png);

// One frame of the movie (or the picture of its cover-art stream) as a JPEG
// preview of at most size pixels, through a PNG that ffmpeg writes into the
// temp folder: at the seconds given, or with seconds -1.0 at the percentage
// (0 at 0.4 %, 100 at 99.6 %) of the running time that ffeMovieInfo reads
// into the record's working copy (camera and values filled on the way). The
// record, when given, gets the frame's true size, the preview size, the
// cover flag and the run's milliseconds. A quick failure past 40 % is tried
// once more at 4 % when retry is set and prfScnFFmpegFFFF is off. Empty when
// nothing was made; the caller frees it.
imgBlob ffeThumbnail(const strBlock& path, int16_t percent, double seconds, uint16_t size, movieInfoRecord* info,
                     bool retry, bool verbose, movieCameraRecord* camera, bool coverArt, TLVBuffer* values,
                     uint32_t minimumTimeoutMs);

// The image engine's ffmpeg frames (imaging/movieFrames.h), registered by
// ffeRegisterHooks: one frame by percentage (JPEG bytes, malloc), and a
// series of frames (with option 418), each frame its own ffmpeg run.
uint8_t* gdiMovieFrameFFmpeg(const strBlock& path, int16_t edge, int16_t percent, uint64_t* length);
FDA gdiMovieFramesFFmpeg(const strBlock& path, int16_t edge, uint32_t count, movieInfoRecord* info);

// The movie's path as ffmpeg gets it: absolute (a relative one behind the
// current folder), so that no name can read as an option or a protocol.
std::u16string ffeAbsolutePath(const strBlock& path);
// The words of a command joined by blanks, for the log (temp-marked).
strBlock ffeJoinedWords(const std::vector<std::u16string>& words);

// ---- audio extraction and output names ---------------------------------------------------

// The sound track of a movie as an MP3 of 192 kbit/s beside it: the movie's
// path with its extension replaced by ".mp3" (appended to a name without
// one). ffmpeg runs with "-n", so an MP3 already there is never overwritten
// (that run fails). The run may take ffeExtractTimeout of the movie's running
// time; one that does not end by then is a failure, and the MP3 it began is
// removed. 0 when the MP3 was made; -1 without ffmpeg; otherwise the
// runner's status (stTimedOut), stFileExists, or -1 when ffmpeg made none.
statusCode ffeExtractAudio(const strBlock& path);
// The MP3's path for a movie's path (a new string).
strBlock ffeAudioOutputPath(const strBlock& path);
// Milliseconds the extraction of a movie of the running time may take:
// 6,000 and a quarter of a second per second of the movie (the encoding
// runs at least four times as fast as the movie plays); 300,000 when the
// running time is not known.
uint32_t ffeExtractTimeout(double seconds);

// Output kinds of a conversion and their extensions (no dot).
enum : uint32_t {
  ffeOutputMov = 1110,
  ffeOutputMp4 = 1111,
  ffeOutputMkv = 1112,
  ffeOutputAvi = 1113,
  ffeOutputSrt = 1114,
  ffeOutputAudio = 1115,
  ffeAudioMp3 = 7431,
  ffeAudioAac = 7432,
};
// The extension of an output kind ("aac" for the audio kind with
// ffeAudioAac, "mp3" for any other), an empty string for another kind. A new
// string, not temp-marked.
strBlock ffeOutputName(uint32_t outputKind, uint32_t audioKind);

// The debug preview of a verbose probe (with prfShowDebugMenu on): the frame
// at the thumbnail position and size of the options as "ffmpegPreview.jpeg"
// on the desktop (an older one deleted first), shown with the desktop's
// opener only when it was written. True when it was.
bool ffeDebugPreview(const strBlock& path);

