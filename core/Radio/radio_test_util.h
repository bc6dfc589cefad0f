// What the radio tests share: the radio services on the stand-in, and the
// song model, database and environment of one run of the program over a
// temporary folder.

#ifndef CORE_RADIO_RADIO_TEST_UTIL_H_
#define CORE_RADIO_RADIO_TEST_UTIL_H_

#include <memory>
#include <string>

#include "base/at_exit.h"
#include "base/message_loop.h"
#include "core/Radio/radio_environment.h"
#include "core/database/database_manager.h"
#include "core/playcontrol/current_song_play_stat.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"
#include "service_standin/radio_services.h"
#include "service_standin/service_standin.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace radio_test {

// A song the stand-in's channels offer: radio id |music_id|, 2 s, 128 kbps.
service_standin::RadioSong Song(int music_id);

class RadioWorld {
 public:
  RadioWorld();
  ~RadioWorld();

  // Ends the database and song model as at exit and opens them again.
  void Reopen();
  // The value of |name| in the |index|th request to |path| (-1 when none).
  std::string Param(const std::string& path,
                    size_t index,
                    const std::string& name);
  // The song's MusicId2, -1 for an unknown song.
  int32_t MusicId2Of(long song_id);

  test_support::TempFolder folder;
  MessageLoop main_loop;
  service_standin::ServiceStandin standin;
  service_standin::RadioServices radio{&standin};
  CurrentSongPlayStat play_stat;
  std::unique_ptr<test_support::ScopedEnvironment> route;
  std::unique_ptr<base::AtExitManager> exit_manager;
  std::unique_ptr<DatabaseManager> database;
  std::unique_ptr<SongItemCenter> songs;
  std::unique_ptr<SongUrlCenter> urls;
  std::shared_ptr<RadioEnvironment> env;

 private:
  void Open();
  void Close();
};

}  // namespace radio_test

#endif  // CORE_RADIO_RADIO_TEST_UTIL_H_
