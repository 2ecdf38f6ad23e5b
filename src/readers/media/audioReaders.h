// The registrations of the audio readers of this folder beside MP3 and WAVE
// (AIFF, DSF): their descriptions by media type, at start-up.
#pragma once

// Registers the descriptions of the AIFF (2) and DSF (11) records.
void audioReadersInstallTexts();
