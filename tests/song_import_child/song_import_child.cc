// Imports files into the song center as fast as it can, with their tags
// read as it goes, until it is killed. After every 50 files it asks the
// database for the highest song id stored; the answer comes after the
// queued writes were committed, and it prints "saved <id>\n" on stdout, so a
// test that kills it knows which songs must survive.
//
// Usage: song_import_child <database path> <music folder> <first number>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/at_exit.h"
#include "base/synchronization/waitable_event.h"
#include "base/time.h"
#include "base/utf_string_conversions.h"
#include "core/database/database_manager.h"
#include "core/songcenter/song_item_center.h"
#include "sql/statement.h"

namespace {

const int kFilesPerReport = 50;
// Stops on its own if nobody kills it, after the suite's limit for a test:
// a loaded machine may stretch the work its test waits for over minutes.
const int kMaxSeconds = 600;

// Answers at once, so that tag updates keep the writes coming.
class QuickTagReader : public TagReader {
 public:
  Result ReadTags(const std::wstring& path, FileTags* tags) override {
    tags->title = L"Title of " + path;
    tags->performer = L"歌手";
    tags->duration = L"180000";
    tags->bit_rate = L"128000";
    return kRead;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Ends with the test that started it, killed or not.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc != 4)
    return 2;
  base::AtExitManager exit_manager;
  DatabaseManager database(base::TimeDelta::FromMilliseconds(50));
  if (!database.Init(UTF8ToWide(argv[1])))
    return 3;
  SongItemCenter center(&database, std::make_unique<QuickTagReader>());
  center.LoadData();
  const std::string folder = argv[2];
  const base::TimeTicks end =
      base::TimeTicks::Now() + base::TimeDelta::FromSeconds(kMaxSeconds);
  for (long number = atol(argv[3]); base::TimeTicks::Now() < end; ++number) {
    const std::string path = folder + "/song" + std::to_string(number) + ".mp3";
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
      return 4;
    fputc('x', file);
    fclose(file);
    std::vector<long> ids;
    center.AddLocalFile(UTF8ToWide(path), &ids, true);
    if (number % kFilesPerReport != 0)
      continue;
    base::WaitableEvent answered(true, false);
    database.Query(L"Select max(SongId) From SongItem",
                   [&answered](sql::Statement* statement) {
                     if (statement->Step()) {
                       char line[64];
                       int length = snprintf(line, sizeof(line), "saved %d\n",
                                             statement->ColumnInt(0));
                       // Straight to the pipe: nothing waits in a buffer.
                       if (write(STDOUT_FILENO, line, length) != length)
                         _exit(5);
                     }
                     answered.Signal();
                   });
    answered.Wait();
  }
  return 0;
}
