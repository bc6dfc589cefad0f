// What the online-service tests share: the web-service stand-in with its
// lyric, picture and suggestion services, the song center over a temporary
// database, the main loop the managers notify on, and a log of observer
// events that the test waits on by running that loop.

#ifndef CORE_LYRIC_SERVICES_TEST_UTIL_H_
#define CORE_LYRIC_SERVICES_TEST_UTIL_H_

#include <memory>
#include <string>
#include <vector>

#include "base/at_exit.h"
#include "base/message_loop.h"
#include "core/database/database_manager.h"
#include "core/songcenter/song_item_center.h"
#include "service_standin/media_services.h"
#include "service_standin/service_standin.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace services_test {

// Event lines in arrival order.
class EventLog {
 public:
  void Add(const std::string& line);
  bool Has(const std::string& line) const;
  // Runs the main loop until |line| was added; false after |timeout_ms|.
  bool WaitFor(const std::string& line, int timeout_ms = 60000);
  // Runs the main loop until |count| lines were added.
  bool WaitForCount(size_t count, int timeout_ms = 60000);

  std::vector<std::string> lines;

 private:
  bool Wait(std::function<bool()> done, int timeout_ms);

  std::function<bool()> done_;
};

class ServicesWorld {
 public:
  ServicesWorld();
  ~ServicesWorld();

  // A song with these fields (UTF-8).
  long AddSong(const std::string& title,
               const std::string& singer,
               int32_t duration_ms = 200000,
               const std::wstring& lyric_file = std::wstring());
  SongItem Song(long song_id);
  // Runs what the main loop has queued.
  void RunPending();

  test_support::TempFolder folder;
  service_standin::ServiceStandin standin;
  std::unique_ptr<service_standin::MediaServices> media;
  std::unique_ptr<DatabaseManager> database;
  std::unique_ptr<SongItemCenter> songs;

 private:
  MessageLoop main_loop_;
  std::unique_ptr<base::AtExitManager> exit_manager_;
  std::unique_ptr<test_support::ScopedEnvironment> route_;
};

}  // namespace services_test

#endif  // CORE_LYRIC_SERVICES_TEST_UTIL_H_
