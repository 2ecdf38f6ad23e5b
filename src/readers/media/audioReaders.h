// The registrations of the audio readers of this folder beside MP3 and WAVE
// (AIFF, DSF, FLAC): their descriptions by media type, at start-up.
#pragma once

// Registers the descriptions of the AIFF (2), DSF (11) and FLAC (7)
// records.
void audioReadersInstallTexts();
