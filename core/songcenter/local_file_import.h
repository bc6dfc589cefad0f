// Adds the files a scan found (or a user dropped) to the song list the way
// a listener expects of a music folder: each CUE sheet becomes its tracks,
// and the audio file a sheet cuts is not added once more as a whole.

#ifndef CORE_SONGCENTER_LOCAL_FILE_IMPORT_H_
#define CORE_SONGCENTER_LOCAL_FILE_IMPORT_H_

#include <string>
#include <vector>

class SongItemCenter;

// The song ids of |paths| (sheets first, then the other files in the order
// given), each song once; files already known give their stored songs.
std::vector<long> ImportLocalFiles(SongItemCenter* center,
                                   const std::vector<std::wstring>& paths);

#endif  // CORE_SONGCENTER_LOCAL_FILE_IMPORT_H_
