// A music library for the import benchmarks: small tagged files (MP3, FLAC,
// WAVE, M4A and WMA, in turn) spread over 100 folders, made once (sox,
// lame, flac and ffmpeg) and kept for later runs.

#ifndef BENCH_SUPPORT_MUSIC_LIBRARY_H_
#define BENCH_SUPPORT_MUSIC_LIBRARY_H_

#include <string>

namespace bench {

// The title every file of the library carries in its tags.
extern const char kLibraryTitle[];

// $TMPDIR/qirvo_library_import_bench (or under /tmp).
std::string MusicLibraryFolder();

// Makes |files| files below |root| unless a run made them already; false
// when an encoder is missing or a file could not be written.
bool MakeMusicLibrary(const std::string& root, int files);

}  // namespace bench

#endif  // BENCH_SUPPORT_MUSIC_LIBRARY_H_
