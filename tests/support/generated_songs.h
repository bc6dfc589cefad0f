// A music library made at test time: WAVE files with their title, singer
// and album in the file's INFO list, each a tone of its own, written
// directly (no encoder needed), so thousands take a moment.

#ifndef TESTS_SUPPORT_GENERATED_SONGS_H_
#define TESTS_SUPPORT_GENERATED_SONGS_H_

#include <string>
#include <vector>

namespace test_support {

struct GeneratedSong {
  std::string path;
  std::string title;
  std::string singer;
  std::string album;
  double seconds = 1;
  double frequency = 440;
};

// 8 kHz mono 16-bit PCM with a LIST/INFO chunk (INAM, IART, IPRD).
bool WriteGeneratedSong(const GeneratedSong& song);

// |count| songs in |folder|: "Song NNNN" by "Singer NN" (fifty singers, one
// album each), |seconds| long, plus |long_count| songs "Daybreak N" of
// |long_seconds| that a search finds apart. Empty when a file could not be
// written.
std::vector<GeneratedSong> GenerateSongLibrary(const std::string& folder,
                                               int count,
                                               double seconds,
                                               int long_count,
                                               double long_seconds);

}  // namespace test_support

#endif  // TESTS_SUPPORT_GENERATED_SONGS_H_
