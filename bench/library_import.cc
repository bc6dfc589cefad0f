// Imports a music library of 10,000 small files (MP3, FLAC, WAVE, M4A and
// WMA with tags, in 100 folders) into the song list and prints files per
// second for the folder scan and for the tag reading, next to the
// mediainfo command reading the same files in one run, and the resident
// memory the songs take per 1,000.
//
// The files are made once (support/music_library.h) and kept for later
// runs.
//
// Usage: library_import [files]

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/at_exit.h"
#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "base/utf_string_conversions.h"
#include "common/path_util.h"
#include "core/database/database_manager.h"
#include "core/songcenter/audio_files_test_util.h"
#include "core/songcenter/local_file_import.h"
#include "core/songcenter/local_music_file_tool.h"
#include "core/songcenter/media_info_tag_reader.h"
#include "core/songcenter/song_item_center.h"
#include "core/songcenter/tag_reader_process.h"
#include "found_files.h"
#include "music_library.h"
#include "process_meter.h"

namespace {

// Seconds the mediainfo command takes to read the same fields of every file
// below |root| in one run; negative when it is missing.
double MediainfoSeconds(const std::string& root) {
  if (!audio_files::HaveProgram("mediainfo"))
    return -1;
  const double start = bench::MonotonicSeconds();
  bool ok = audio_files::Run(
      {"mediainfo",
       "--Inform=General;%Title%|%Performer%|%Album%|%Duration%|%BitRate%\\n",
       root});
  return ok ? bench::MonotonicSeconds() - start : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? atoi(argv[1]) : 10000;
  const std::string root = bench::MusicLibraryFolder();
  if (files <= 0 || !bench::MakeMusicLibrary(root, files))
    return 1;
  const std::string music = root;
  const std::string database = root + "-db";
  unlink(database.c_str());
  unlink((database + ".bak").c_str());

  base::AtExitManager exit_manager;
  const long rss_before = bench::ResidentKb();
  auto db = std::make_unique<DatabaseManager>();
  if (!db->Init(UTF8ToWide(database)))
    return 2;
  auto center = std::make_unique<SongItemCenter>(
      db.get(), std::make_unique<TagReaderProcess>(GetModuleDirectory() +
                                                   L"/qirvo_tag_reader"));
  center->LoadData();

  // The scan.
  LocalMusicFileTool tool({}, center.get(),
                          std::make_shared<ScriptedFileDialogs>());
  auto found = std::make_shared<bench::FoundFiles>();
  double start = bench::MonotonicSeconds();
  tool.ScanDirectories(UTF8ToWide(music), found);
  found->done.Wait();
  const double scan_seconds = bench::MonotonicSeconds() - start;
  const size_t found_count = found->paths.size();

  // The import, with every file's tags read by the helper.
  const double cpu_before = bench::ProcessCpuSeconds();
  start = bench::MonotonicSeconds();
  std::vector<long> ids = ImportLocalFiles(center.get(), found->paths);
  const double import_seconds = bench::MonotonicSeconds() - start;
  center->WaitForIdle();
  const double tags_seconds = bench::MonotonicSeconds() - start;
  const double import_cpu_seconds = bench::ProcessCpuSeconds() - cpu_before;
  const long rss_after = bench::ResidentKb();
  SongItem sample;
  center->GetSongItemCopy(ids.empty() ? -1 : ids.back(), &sample);

  // The same reading in this process, without the helper's safety.
  MediaInfoTagReader in_process;
  start = bench::MonotonicSeconds();
  for (const std::wstring& path : found->paths) {
    FileTags tags;
    in_process.ReadTags(path, &tags);
  }
  const double in_process_seconds = bench::MonotonicSeconds() - start;

  // The helpers alone, without the song list around them.
  TagReaderProcess helpers(GetModuleDirectory() + L"/qirvo_tag_reader");
  start = bench::MonotonicSeconds();
  helpers.ReadTagsBatch(found->paths, nullptr,
                        [](size_t, TagReader::Result, const FileTags&) {});
  const double helpers_seconds = bench::MonotonicSeconds() - start;

  const double mediainfo_seconds = MediainfoSeconds(music);

  printf("library_import: %zu files found of %d, %zu songs\n", found_count,
         files, ids.size());
  printf("  scan:                      %9.0f files/s (%.2f s)\n",
         found_count / scan_seconds, scan_seconds);
  printf("  import, songs made:        %9.0f files/s (%.2f s)\n",
         found_count / import_seconds, import_seconds);
  printf("  import with tags read:     %9.0f files/s (%.2f s)\n",
         found_count / tags_seconds, tags_seconds);
  printf("    CPU of this process (helpers not counted): %.2f s\n",
         import_cpu_seconds);
  printf("  tags in process (no helper): %7.0f files/s (%.2f s)\n",
         found_count / in_process_seconds, in_process_seconds);
  printf("  tags by the helpers alone:  %8.0f files/s (%.2f s)\n",
         found_count / helpers_seconds, helpers_seconds);
  if (mediainfo_seconds > 0) {
    printf("  mediainfo command, one run: %8.0f files/s (%.2f s)\n",
           found_count / mediainfo_seconds, mediainfo_seconds);
    printf("  tag reading / mediainfo:   %9.2f x\n",
           mediainfo_seconds / tags_seconds);
  } else {
    printf("  mediainfo command: not installed\n");
  }
  printf("  resident memory:           %9.1f KiB per 1,000 songs\n",
         ids.empty() ? 0.0 : (rss_after - rss_before) * 1000.0 / ids.size());
  printf("  last song: \"%s\" by \"%s\", %d ms, %d kbit/s\n",
         WideToUTF8(sample.Title).c_str(), WideToUTF8(sample.Singer).c_str(),
         sample.EndTime, sample.Bitrate);

  center.reset();
  db->Shutdown();
  db.reset();
  unlink(database.c_str());
  unlink((database + ".bak").c_str());
  return 0;
}
