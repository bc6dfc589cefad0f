/*
 * Builds a folder of small tagged audio files once and lets later runs reuse it. MakeMusicLibrary
 * encodes one seed per kind, holds the seeds in memory and then writes them out in turn under
 * numbered folders. An empty marker file, written last, tells the next run that the library is
 * complete.
 */
#include "music_library.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/songcenter/audio_files_test_util.h"

namespace bench {

namespace {

const int kFolders = 100;
// Audacious refuses an 8 kHz MP3 of 32 kbit/s shorter than about a second.
const double kSeconds = 1;
const char* const kKinds[] = {"mp3", "flac", "wav", "m4a", "wma"};

std::string ReadAll(const std::string& path) {
  std::string bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file)
    return bytes;
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
    bytes.append(buffer, got);
  fclose(file);
  return bytes;
}

bool WriteAll(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file)
    return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so that the file is closed even after a short write. Its result counts too,
  // as buffered data may fail only when it is flushed.
  return fclose(file) == 0 && ok;
}

}  // namespace

// Visible to other files only through the header's extern declaration; a const at namespace scope
// is otherwise local to its file.
const char kLibraryTitle[] = "Title 标题";

std::string MusicLibraryFolder() {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") +
         "/qirvo_library_import_bench";
}

// One encoded seed per kind, copied to make the library: the encoders are
// far too slow to run ten thousand times.
bool MakeMusicLibrary(const std::string& root, int files) {
  // Named after what was made: a library of other files is made again.
  const std::string done = root + "/.complete-" + std::to_string(kSeconds) +
                           "-" + std::to_string(files);
  if (access(done.c_str(), F_OK) == 0)
    return true;
  // The result is not checked: the folder may exist from an unfinished run, and a real failure
  // shows when a seed cannot be made.
  mkdir(root.c_str(), 0755);
  std::vector<std::string> seeds;
  for (const char* kind : kKinds) {
    const std::string seed = root + "/seed." + kind;
    audio_files::Tags tags = {kLibraryTitle, "Artist 歌手", "Album 专辑"};
    bool made = false;
    if (std::string(kind) == "mp3")
      made = audio_files::MakeMp3(seed, kSeconds, tags);
    else if (std::string(kind) == "flac")
      made = audio_files::MakeFlac(seed, kSeconds, tags);
    else
      made = audio_files::MakeWithFfmpeg(seed, kSeconds, tags);
    if (!made) {
      fprintf(stderr, "could not make a %s file\n", kind);
      return false;
    }
    seeds.push_back(ReadAll(seed));
    unlink(seed.c_str());
  }
  for (int folder = 0; folder < kFolders; ++folder)
    mkdir((root + "/folder" + std::to_string(folder)).c_str(), 0755);
  for (int i = 0; i < files; ++i) {
    // File 107 becomes folder7/song107.wav, as 107 % 5 is 2. Because 100 is a multiple of 5, each
    // folder holds files of a single kind.
    const size_t kind = i % seeds.size();
    const std::string path = root + "/folder" + std::to_string(i % kFolders) +
                             "/song" + std::to_string(i) + "." + kKinds[kind];
    if (!WriteAll(path, seeds[kind]))
      return false;
  }
  return WriteAll(done, "");
}

}  // namespace bench
