#include "core/Radio/radio_test_util.h"

#include <time.h>

#include "HttpClient/CURLWraper/connect_to.h"
#include "common/main_message_loop.h"
#include "gtest/gtest.h"

namespace radio_test {

service_standin::RadioSong Song(int music_id) {
  service_standin::RadioSong song;
  song.music_id = music_id;
  song.song = "song " + std::to_string(music_id);
  song.singer = "singer";
  song.file = std::to_string(music_id) + ".mp3";
  return song;
}

RadioWorld::RadioWorld() {
  qirvo::SetMainMessageLoop(&main_loop);
  EXPECT_TRUE(standin.Start());
  route = std::make_unique<test_support::ScopedEnvironment>(
      Qirvo_Net::kConnectToVariable, standin.ConnectTo());
  exit_manager = std::make_unique<base::AtExitManager>();
  Open();
}

RadioWorld::~RadioWorld() {
  Close();
  // Tasks left on the main loop by the close run now, while the server is still up and the loop is
  // still registered.
  main_loop.RunAllPending();
  standin.Stop();
  exit_manager.reset();
  qirvo::SetMainMessageLoop(nullptr);
}

void RadioWorld::Open() {
  database = std::make_unique<DatabaseManager>();
  EXPECT_TRUE(database->Init(folder.WidePath("qirvo.db")));
  songs = std::make_unique<SongItemCenter>(database.get(), nullptr);
  SongUrlCenter::Settings settings;
  settings.request_timeout_ms = 5000;
  urls = std::make_unique<SongUrlCenter>(
      database.get(), songs.get(), [settings] { return settings; },
      [] { return static_cast<int64_t>(time(nullptr)); });
  env = std::make_shared<RadioEnvironment>();
  env->songs = std::make_shared<SongCenterRadioModel>(songs.get(), urls.get());
  env->user_id = [] { return 5u; };
  env->quality_level = [] { return 4; };
  env->play_stat = &play_stat;
}

void RadioWorld::Close() {
  // Users go before what they use: the environment's song model holds plain pointers to both
  // centers, and those were given the database.
  env.reset();
  urls.reset();
  songs.reset();
  database->Shutdown();
  database.reset();
}

void RadioWorld::Reopen() {
  Close();
  Open();
}

std::string RadioWorld::Param(const std::string& path,
                              size_t index,
                              const std::string& name) {
  size_t seen = 0;
  for (const auto& request : standin.requests()) {
    // |seen| moves only when the path matches: for requests a, b, a and index 1 of path a, the
    // third request is chosen.
    if (request.path != path || seen++ != index)
      continue;
    for (const auto& param : request.params) {
      if (param.first == name)
        return param.second;
    }
    return "-1";
  }
  return "-1";
}

int32_t RadioWorld::MusicId2Of(long song_id) {
  SongItem song;
  return songs->GetSongItemCopy(song_id, &song) ? song.MusicId2 : -1;
}

}  // namespace radio_test
