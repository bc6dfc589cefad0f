#include "core/lyric/services_test_util.h"

#include <algorithm>

#include "HttpClient/CURLWraper/connect_to.h"
#include "base/utf_string_conversions.h"
#include "common/main_message_loop.h"
#include "common/thread_in_self.h"
#include "gtest/gtest.h"

namespace services_test {

void EventLog::Add(const std::string& line) {
  lines.push_back(line);
  if (done_ && done_()) {
    // Cleared before quitting, so further lines added before the loop returns do not quit it
    // again.
    done_ = nullptr;
    MessageLoop::current()->Quit();
  }
}

bool EventLog::Has(const std::string& line) const {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool EventLog::WaitFor(const std::string& line, int timeout_ms) {
  return Wait([this, line] { return Has(line); }, timeout_ms);
}

bool EventLog::WaitForCount(size_t count, int timeout_ms) {
  return Wait([this, count] { return lines.size() >= count; }, timeout_ms);
}

bool EventLog::Wait(std::function<bool()> done, int timeout_ms) {
  // Lines logged before the wait count too, and then the loop is not run at all.
  if (done())
    return true;
  done_ = done;
  // Shared with the delayed task, which may outlive this call. The task holds a bare pointer to
  // |done_|, so it must see this flag set and return before touching a log that may be gone.
  auto serial = std::make_shared<bool>(false);
  std::function<bool()>* waiting = &done_;
  MessageLoop::current()->PostDelayedTask(
      FROM_HERE, baseutils::NewFunctionTask([serial, waiting] {
        if (*serial)
          return;
        *waiting = nullptr;
        MessageLoop::current()->Quit();
      }),
      timeout_ms);
  MessageLoop::current()->Run();
  // A later wait must not be ended by this one's timer.
  *serial = true;
  done_ = nullptr;
  // Asks the condition again, so the result depends on the log and not on what ended the loop.
  return done();
}

ServicesWorld::ServicesWorld() {
  qirvo::SetMainMessageLoop(&main_loop_);
  EXPECT_TRUE(standin.Start());
  media = std::make_unique<service_standin::MediaServices>(&standin);
  route_ = std::make_unique<test_support::ScopedEnvironment>(
      Qirvo_Net::kConnectToVariable, standin.ConnectTo());
  exit_manager_ = std::make_unique<base::AtExitManager>();
  database = std::make_unique<DatabaseManager>();
  EXPECT_TRUE(database->Init(folder.WidePath("qirvo.db")));
  // Gets a bare pointer to the database, which therefore has to be created first and destroyed
  // later.
  songs = std::make_unique<SongItemCenter>(database.get(), nullptr);
  songs->LoadData();
}

ServicesWorld::~ServicesWorld() {
  songs.reset();
  database->Shutdown();
  database.reset();
  // Ends the network client while the stand-in still answers.
  exit_manager_.reset();
  // Runs tasks left over from the teardown while the loop is still registered as the main one.
  main_loop_.RunAllPending();
  standin.Stop();
  qirvo::SetMainMessageLoop(nullptr);
}

long ServicesWorld::AddSong(const std::string& title,
                            const std::string& singer,
                            int32_t duration_ms,
                            const std::wstring& lyric_file) {
  const std::wstring wide_title = UTF8ToWide(title);
  const std::wstring wide_singer = UTF8ToWide(singer);
  // The type behind |value| depends on |field|, so each cast must match its field; other fields
  // keep their values. The lambda captures locals by reference and must not be kept beyond this
  // call.
  return songs->AddSongItem([&](SongUpdateField field, void* value) {
    if (field == kSongFieldTitle)
      *static_cast<std::wstring*>(value) = wide_title;
    else if (field == kSongFieldSinger)
      *static_cast<std::wstring*>(value) = wide_singer;
    else if (field == kSongFieldLyricFile)
      *static_cast<std::wstring*>(value) = lyric_file;
    else if (field == kSongFieldEndTime)
      *static_cast<int32_t*>(value) = duration_ms;
  });
}

SongItem ServicesWorld::Song(long song_id) {
  SongItem copy;
  // Records a failure without stopping, so an unknown id still returns a SongItem.
  EXPECT_TRUE(songs->GetSongItemCopy(song_id, &copy));
  return copy;
}

void ServicesWorld::RunPending() {
  main_loop_.RunAllPending();
}

}  // namespace services_test
