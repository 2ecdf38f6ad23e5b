// The numbers of the program's icon and picture resources by role (the
// files of icons/ and pictures/ carry them in their names). The frame loads
// them (frame/tokenIcons.h chooses among them); the table of token kinds
// names the fixed ones of each kind.
#pragma once
#include <cstdint>

// Icon resources by role.
enum : uint16_t {
  iconProgram = 100,         // the root catalog folder as a single icon
  iconCatFolder = 800,       // 801 selected, also a catalog folder's single icon
  iconFolder = 802,          // 803 selected, also a folder's single icon
  iconFile = 806,            // the generic file, the fallback
  iconAudioCd = 812,         // also the audio-CD folder
  iconRootFolder = 813,      // the root catalog folder in image lists
  iconArchiveFile = 817,     // 818 an archive shown as a folder
  iconTrack = 819,           // audio tracks ("M4A ", "auCD")
  iconSummedCatalog = 822,   // a catalog whose used size is summed from its items
  iconGroup = 824,           // album and smart-folder groups
  iconSmartFolder = 825,
  iconAlbum = 826,
  iconKeyword = 829,         // also annotation fields
  iconPrefsPage = 830,
  iconPerson = 831,
  iconDuplicates = 897,      // the duplicate finder's groups
  iconFirstFixed = 800,
};

// The pictures of the info bar above a view.
enum : uint16_t {
  pictureInfoBar = 180,           // catalogs and everything without its own
  pictureInfoSmartFolders = 181,  // smart folders and their groups
  pictureInfoAlbums = 182,        // albums and their groups
  pictureInfoDuplicates = 196,    // the duplicate finder's results
};
