// The registrations of the audio readers of this folder beside MP3 and WAVE
// (MP4 audio, AIFF, DSF, FLAC): their descriptions by media type, at start-up.
#pragma once

// Registers the descriptions of the AAC (6), Apple Lossless (8), AIFF (2),
// DSF (11) and FLAC (7) records.
void audioReadersInstallTexts();
