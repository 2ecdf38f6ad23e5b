// The registrations of the audio readers of this folder beside MP3 and WAVE
// (MP4 audio, AIFF, DSF, FLAC, Ogg): their descriptions by media type, at start-up.
#pragma once

// Registers the descriptions of the AAC (6), Apple Lossless (8), AIFF (2),
// DSF (11), FLAC (7) and Ogg (13) records.
void audioReadersInstallTexts();
