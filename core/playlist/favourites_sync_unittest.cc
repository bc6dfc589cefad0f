// The account side of the playlist manager against the playlist service on
// the stand-in: real HTTP, real database.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "HttpClient/CURLWraper/connect_to.h"
#include "base/at_exit.h"
#include "base/message_loop.h"
#include "common/main_message_loop.h"
#include "common/thread_in_self.h"
#include "core/Radio/radio_environment.h"
#include "core/Radio/radio_manager.h"
#include "core/database/database_manager.h"
#include "core/database/database_test_util.h"
#include "core/playlist/net_playlist_impl.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "core/user/user_manager.h"
#include "core/user/user_observers.h"
#include "gtest/gtest.h"
#include "service_standin/all_services.h"
#include "support/file_bytes.h"
#include "support/no_hang.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

using service_standin::Fault;
using service_standin::FaultKind;

// Joins ids with commas: {8, 9} gives "8,9", and an empty list gives an empty string, which shows
// as "[]" in the lines below.
std::string FavouriteIds(const std::vector<long>& ids) {
  std::string text;
  for (long id : ids)
    text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

// Every report as a line; a wait runs the main loop until a line arrives.
class FavouritesRecorder : public SongItemChangedObserver,
                           public PlaylistChangedObserver,
                           public PlaylistSyncObserver,
                           public LoginEventObserver,
                           public RadioChannelChangedObserver {
 public:
  void OnSongItemLoaded(long list, long song, OperationStep step) override {
    Add("loaded " + std::to_string(list) + " " + std::to_string(song) + " " +
        std::to_string(step));
  }
  // The step is written as its number. In the resync test a batch reads "added 3 -1 0", then the
  // song with step 1, then "added 3 -1 2"; song -1 marks the lines that open and close the batch.
  void OnSongItemAdded(long list, long song, OperationStep step) override {
    Add("added " + std::to_string(list) + " " + std::to_string(song) + " " +
        std::to_string(step));
  }
  void OnSongItemDeleted(long list, long song, OperationStep step) override {
    Add("deleted " + std::to_string(list) + " " + std::to_string(song) + " " +
        std::to_string(step));
  }
  void OnPlaylistsLoaded(const std::vector<long>& ids) override {
    Add("lists " + FavouriteIds(ids));
  }
  void OnPlaylistAdded(long list) override {
    Add("list added " + std::to_string(list));
  }
  void OnPlaylistDeleted(PlaylistPtr playlist) override {
    Add("list deleted " + std::to_string(playlist->list_id()));
  }
  void OnSyncBegin(uint32_t user, long list) override {
    Add("sync begin " + std::to_string(user) + " " + std::to_string(list));
  }
  // |success| is left out of the line, so a test sees the outcome through the removed and added
  // ids alone.
  void OnSyncEnd(uint32_t user,
                 long list,
                 bool success,
                 const std::vector<long>& removed,
                 const std::vector<long>& added) override {
    Add("sync end " + std::to_string(user) + " " + std::to_string(list) +
        " -[" + FavouriteIds(removed) + "] +[" + FavouriteIds(added) + "]");
  }
  void OnLoginResult(std::shared_ptr<UserSession> session,
                     int32_t code,
                     const std::wstring& text) override {
    Add("login " + std::to_string(code) + " " +
        std::to_string(session->GetUserInfo()->GetUserId()));
  }
  void OnLogout(int32_t user) override {
    Add("logout " + std::to_string(user));
  }
  void OnRadioChannelLoaded(const std::vector<long>& ids,
                            RadioChannelType type) override {
    Add("radio loaded " + std::to_string(type) + " [" + FavouriteIds(ids) +
        "]");
  }
  void OnRadioChannelAdded(long id, RadioChannelType type) override {
    Add("radio added " + std::to_string(type) + " " + std::to_string(id));
  }
  void OnRadioChannelDeleted(long id, RadioChannelType type) override {
    Add("radio deleted " + std::to_string(type) + " " + std::to_string(id));
  }
  void OnRadioChannelClean(RadioChannelType type) override {
    Add("radio clean " + std::to_string(type));
  }

  // Runs the main loop until |count| lines start with |prefix|.
  bool WaitFor(const std::string& prefix, size_t count = 1) {
    // Counts lines recorded since the last Take, including those from before this call. A caller
    // that wants a new line passes the earlier count plus one.
    waiting_prefix_ = prefix;
    waiting_count_ = count;
    if (Count(prefix) >= count)
      return true;
    // The delayed task is not cancelled when the wait ends early, so it can fire during a later
    // wait. The flag is shared because the task outlives this call, and the generation tells a
    // late task to do nothing: the first wait runs as 1 and leaves 2 behind, so its task finds 2
    // and returns. The task also points into this recorder, so the loop must not run after the
    // recorder is gone.
    auto timed_out = std::make_shared<bool>(false);
    auto generation = ++generation_;
    unsigned* current = &generation_;
    MessageLoop::current()->PostDelayedTask(
        FROM_HERE, baseutils::NewFunctionTask([timed_out, generation, current] {
          if (*current != generation)
            return;
          *timed_out = true;
          MessageLoop::current()->Quit();
        }),
        test_support::kNoHangMs);
    MessageLoop::current()->Run();
    ++generation_;
    return !*timed_out;
  }

  // A plain prefix match: "sync end 1" also counts lines of user 1001. Add the following space and
  // list id where users must be told apart.
  size_t Count(const std::string& prefix) const {
    return std::count_if(lines.begin(), lines.end(),
                         [&prefix](const std::string& line) {
                           return line.compare(0, prefix.size(), prefix) == 0;
                         });
  }

  // Empties the record as well, so later counts and waits start from zero.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(lines);
    return taken;
  }

  std::vector<std::string> lines;

 private:
  void Add(const std::string& line) {
    lines.push_back(line);
    // The line is stored before it is counted, so it can end the wait itself. Clearing the prefix
    // makes one wait quit the loop once, even if more matching lines arrive before the loop stops.
    if (!waiting_prefix_.empty() && Count(waiting_prefix_) >= waiting_count_) {
      waiting_prefix_.clear();
      MessageLoop::current()->Quit();
    }
  }

  // Empty while no line is being waited for.
  std::string waiting_prefix_;
  size_t waiting_count_ = 0;
  unsigned generation_ = 0;
};

class FavouritesSyncTest : public testing::Test {
 protected:
  void SetUp() override {
    qirvo::SetMainMessageLoop(&main_loop_);
    ASSERT_TRUE(standin_.Start());
    route_ = std::make_unique<test_support::ScopedEnvironment>(
        Qirvo_Net::kConnectToVariable, standin_.ConnectTo());
    service_.AddAccount("T1");
    service_.AddAccount("T2");
    exit_manager_ = std::make_unique<base::AtExitManager>();
    database_ = std::make_unique<DatabaseManager>();
    ASSERT_TRUE(database_->Init(folder_.WidePath("qirvo.db")));
    songs_ = std::make_unique<SongItemCenter>(database_.get(), nullptr);
    lists_ = std::make_unique<PlaylistManager>(database_.get(), songs_.get());
    auto wrapper = lists_->GetObserverWrapper();
    wrapper->song_item_observers().AddObserver(&recorder_);
    wrapper->playlist_observers().AddObserver(&recorder_);
    wrapper->sync_observers().AddObserver(&recorder_);
    // Loading the stored lists makes reports of its own. They are delivered and thrown away here,
    // so a test's first count starts at zero.
    lists_->LoadPlaylists();
    Settle();
    recorder_.Take();
  }
  void TearDown() override {
    // Fetched while the manager still exists, because the observers are removed through it
    // afterwards. Reports still queued on the main loop are run in between, with the recorder
    // still registered.
    auto wrapper = lists_->GetObserverWrapper();
    lists_.reset();
    main_loop_.RunAllPending();
    wrapper->song_item_observers().RemoveObserver(&recorder_);
    wrapper->playlist_observers().RemoveObserver(&recorder_);
    wrapper->sync_observers().RemoveObserver(&recorder_);
    // The song center was given a plain pointer to the database, as the manager was, so both go
    // before the database does.
    songs_.reset();
    database_->Shutdown();
    database_.reset();
    standin_.Stop();
    exit_manager_.reset();
    qirvo::SetMainMessageLoop(nullptr);
  }

  // The manager's thread finishes first, then the main loop delivers what that work posted. The
  // other order could miss reports. Work that those reports start in turn is not waited for.
  void Settle() {
    lists_->WaitForIdle();
    main_loop_.RunAllPending();
  }

  // Adds a song whose one filled-in field is its online id, and returns its local id. The two
  // kinds of id must not be mixed: Songs() and StoredFavourites() give local ids, while the
  // service's Favourites() gives online ones.
  long OnlineSong(int music_id) {
    return songs_->AddSongItem([music_id](SongUpdateField field, void* value) {
      if (field == kSongFieldMusicId)
        *static_cast<int32_t*>(value) = music_id;
    });
  }

  // Logs |user| in with |token| and waits for the favourites' sync end.
  void Login(uint32_t user, int tick, const std::wstring& token) {
    UserLogin login;
    login.user_id = user;
    login.login_tick = tick;
    login.access_token = token;
    // Earlier sync ends may still be in the record, so the wait asks for one more: with two there,
    // it waits for the third. The login goes straight to the playlist manager, without a user
    // manager.
    const size_t ends = recorder_.Count("sync end");
    lists_->OnLoginResult(login, 1, L"");
    ASSERT_TRUE(recorder_.WaitFor("sync end", ends + 1));
  }

  // A list that does not exist reads as an empty one here; use GetPlaylist where the difference
  // matters.
  std::vector<long> Songs(long list_id) {
    std::vector<long> ids;
    PlaylistPtr playlist = lists_->GetPlaylist(list_id);
    if (!playlist)
      return ids;
    auto it = playlist->CreateIterator();
    for (it->First(); !it->IsDone(); it->Next())
      ids.push_back(it->CurrentItem()->SongId);
    return ids;
  }

  // Reads the table itself, past the manager, so that a test can tell what is stored from what is
  // shown. After a logout the two differ.
  std::vector<int64_t> StoredFavourites(uint32_t user) {
    return database_test::QueryIntegers(
        database_.get(),
        L"Select SongId From OnlineFavouriteItem Where UserId = " +
            std::to_wstring(user) + L" Order By AddTime");
  }

  test_support::TempFolder folder_;
  MessageLoop main_loop_;
  service_standin::ServiceStandin standin_;
  service_standin::AllServices services_{&standin_};
  // A reference into |services_|, which in turn is built on |standin_|, so the three have to stay
  // declared in this order.
  service_standin::PlaylistServices& service_ = services_.playlists;
  std::unique_ptr<test_support::ScopedEnvironment> route_;
  std::unique_ptr<base::AtExitManager> exit_manager_;
  std::unique_ptr<DatabaseManager> database_;
  std::unique_ptr<SongItemCenter> songs_;
  std::unique_ptr<PlaylistManager> lists_;
  FavouritesRecorder recorder_;
};

// The whole stand-in over a catalogue: the account's login token reaches
// the playlist service, holding the catalogue's favourites and, on the next
// login, what the earlier session left there.
TEST_F(FavouritesSyncTest, TheUserManagersLoginAndLogoutReachTheLists) {
  ASSERT_TRUE(test_support::WriteFileBytes(
      folder_.Path("catalogue.json"),
      R"({"accounts": [{"name": "ann@mail.test", "password": "pw",
                        "nick_name": "Ann", "favourites": [8]}]})"));
  ASSERT_TRUE(services_.LoadCatalogue(folder_.path()));
  // The songs are known locally before the login, so the ids to expect are fixed whatever order
  // the answers arrive in.
  const long s8 = OnlineSong(8);
  const long s9 = OnlineSong(9);
  UserManager accounts(database_.get(),
                       [this] { return folder_.WidePath("heads/"); });
  accounts.AddLoginObserver(lists_.get());
  accounts.Login(L"ann@mail.test", L"pw", false, false);
  // The catalogue's account shows up as user 1001, and list 3 in the lines is the favourites list.
  ASSERT_TRUE(recorder_.WaitFor("sync end 1001", 1));
  EXPECT_EQ(std::vector<long>({s8}), Songs(3));
  EXPECT_EQ(std::vector<int64_t>({s8}), StoredFavourites(1001));
  lists_->AddSong(PlaylistManager::kFavouritesListId, std::vector<long>{s9},
                  SongSource());
  // The song is confirmed once a sync end names it as added; waiting for any sync end would be met
  // by the login's.
  ASSERT_TRUE(recorder_.WaitFor("sync end 1001 3 -[] +[" + std::to_string(s9)));

  accounts.Logout();
  // The line that closes the removal batch. Before it, the list may still hold songs.
  ASSERT_TRUE(recorder_.WaitFor("deleted 3 -1 2"));
  EXPECT_TRUE(Songs(3).empty());
  // Both the login and the add have ended a sync by now, so the second login has to be recognised
  // by a further one. It brings back 8 and also 9, which the first session added at the service.
  const size_t ends = recorder_.Count("sync end 1001");
  accounts.Login(L"ann@mail.test", L"pw", false, false);
  ASSERT_TRUE(recorder_.WaitFor("sync end 1001", ends + 1));
  EXPECT_EQ(std::vector<long>({s8, s9}), Songs(3));
  accounts.RemoveLoginObserver(lists_.get());
}

// A mistyped password while Ann is logged in swaps in the anonymous
// session. The radio and playlist managers, told by the user manager in the
// program's order, must agree on it: both hear her logout, and neither her
// channels nor her favourites stay.
TEST_F(FavouritesSyncTest, ARefusedLoginEndsTheSessionForEveryManager) {
  ASSERT_TRUE(test_support::WriteFileBytes(
      folder_.Path("catalogue.json"),
      R"({"accounts": [{"name": "ann@mail.test", "password": "pw",
                        "favourites": [8]}]})"));
  ASSERT_TRUE(services_.LoadCatalogue(folder_.path()));
  service_standin::RadioChannelInfo channel;
  channel.id = 30;
  services_.radio.SetCollected(1001, {channel});
  const long s8 = OnlineSong(8);
  // No channel plays here, so none needs the song model.
  auto env = std::make_shared<RadioEnvironment>();
  env->user_id = [] { return 0u; };
  env->quality_level = [] { return 4; };
  RadioManager radio(database_.get(), env);
  radio.AddObserver(&recorder_);
  radio.LoadData();
  UserManager accounts(database_.get(),
                       [this] { return folder_.WidePath("heads/"); });
  accounts.AddLoginObserver(&radio);
  accounts.AddLoginObserver(lists_.get());
  accounts.AddLoginObserver(&recorder_);
  accounts.Login(L"ann@mail.test", L"pw", false, false);
  ASSERT_TRUE(recorder_.WaitFor("sync end 1001"));
  ASSERT_TRUE(recorder_.WaitFor("radio loaded 0 [30]"));
  ASSERT_EQ(std::vector<long>({s8}), Songs(3));

  // Drops the lines of the successful login, so that the checks below see what the refused one
  // caused.
  recorder_.Take();
  accounts.Login(L"ann@mail.test", L"wrong", false, false);
  // The refusal is reported with code 30302 and user id 0, that of the anonymous session.
  ASSERT_TRUE(recorder_.WaitFor("login 30302 0"));
  // The radio manager finishes its thread's work first; the main loop run inside Settle then
  // delivers the reports of both managers.
  radio.WaitForIdle();
  Settle();
  const std::vector<std::string> lines = recorder_.Take();
  // A line that is absent gets the index past the end. A missing logout therefore fails the
  // comparison below, and the login line is known to be there from the wait above.
  auto at = [&lines](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  EXPECT_LT(at("logout 1001"), at("login 30302 0"))
      << testing::PrintToString(lines);
  // Exactly one: none would leave her channels in place, and two would mean the logout was handled
  // twice.
  EXPECT_EQ(1, std::count(lines.begin(), lines.end(), "radio clean 0"))
      << testing::PrintToString(lines);
  EXPECT_FALSE(accounts.IsLoggedIn());
  EXPECT_FALSE(radio.FindChannel(30, kRadioChannelCollected));
  EXPECT_TRUE(Songs(3).empty());
  // Her rows stay for her next login.
  EXPECT_EQ(std::vector<int64_t>({s8}), StoredFavourites(1001));

  accounts.RemoveLoginObserver(&recorder_);
  accounts.RemoveLoginObserver(lists_.get());
  accounts.RemoveLoginObserver(&radio);
  radio.RemoveObserver(&recorder_);
}

// The service lists 7 and 8; the table holds the user's rows for 8 (older)
// and 9. Row 9 goes, 7 gets a row, and the list keeps the add-time order
// after the local favourites.
TEST_F(FavouritesSyncTest, LoginMergesStoredRowsWithTheServiceList) {
  // The callback fills in nothing, so this song has no online id. It stands for a favourite that
  // belongs to no account and has to outlast every login and logout here.
  const long local = songs_->AddSongItem([](SongUpdateField, void*) {});
  const long s7 = OnlineSong(7);
  const long s8 = OnlineSong(8);
  const long s9 = OnlineSong(9);
  lists_->AddSong(PlaylistManager::kFavouritesListId, std::vector<long>{local},
                  SongSource());
  // This first login creates the rows the second one meets: 8 and 9, with 8 the older.
  service_.SetFavourites("T1", {8, 9});
  Login(1, 100, L"T1");
  EXPECT_EQ(std::vector<long>({local, s8, s9}), Songs(3));
  lists_->OnLogout(1);
  Settle();
  // The online items go, the local one and every row stay.
  EXPECT_EQ(std::vector<long>({local}), Songs(3));
  EXPECT_EQ(std::vector<int64_t>({s8, s9}), StoredFavourites(1));

  service_.SetFavourites("T1", {7, 8});
  recorder_.Take();
  Login(1, 101, L"T1");
  // The service names 7 before 8, but 8 has the older row and so comes first; 7 is added now and
  // goes last.
  EXPECT_EQ(std::vector<long>({local, s8, s7}), Songs(3));
  const std::string end = "sync end 1 3 -[" + std::to_string(s9) + "] +[" +
                          std::to_string(s7) + "]";
  EXPECT_EQ(1u, recorder_.Count(end))
      << testing::PrintToString(recorder_.lines);
  EXPECT_EQ(std::vector<int64_t>({s8, s7}), StoredFavourites(1));
  // Another user's rows are never touched.
  service_.SetFavourites("T2", {9});
  // User 1 is still logged in here, so this also checks that a switch takes away 8 and 7 without
  // touching their rows.
  Login(2, 102, L"T2");
  EXPECT_EQ(std::vector<long>({local, s9}), Songs(3));
  EXPECT_EQ(std::vector<int64_t>({s8, s7}), StoredFavourites(1));
}

// One user after another without a logout: the rows of each stay as they
// were, the new user's list comes from its own rows in their order.
TEST_F(FavouritesSyncTest, SwitchingUsersKeepsEachUsersRows) {
  const long s8 = OnlineSong(8);
  const long s9 = OnlineSong(9);
  service_.SetFavourites("T2", {8, 9});
  Login(2, 1, L"T2");
  ASSERT_EQ(std::vector<int64_t>({s8, s9}), StoredFavourites(2));
  // User 2 leaves properly the first time; the switch under test is the later one from user 1 to
  // user 2, with no logout between.
  lists_->OnLogout(2);
  service_.SetFavourites("T1", {8});
  Login(1, 2, L"T1");
  EXPECT_EQ(std::vector<long>({s8}), Songs(3));

  Login(2, 3, L"T2");
  EXPECT_EQ(std::vector<long>({s8, s9}), Songs(3));
  EXPECT_EQ(std::vector<int64_t>({s8, s9}), StoredFavourites(2));
  EXPECT_EQ(std::vector<int64_t>({s8}), StoredFavourites(1));
}

// Both sides start with 1 and 2. Adding 3 here brings both to 1, 2, 3; the service then moves to
// 2, 3, 4 on its own. The resync has to remove 1 and add 4, and keep 2 and 3 without reporting
// them.
TEST_F(FavouritesSyncTest, ChangesOnBothSidesMergeAtAResync) {
  const long s1 = OnlineSong(1);
  const long s2 = OnlineSong(2);
  const long s3 = OnlineSong(3);
  const long s4 = OnlineSong(4);
  service_.SetFavourites("T1", {1, 2});
  Login(1, 1, L"T1");
  // Here: 3 is added and confirmed. Elsewhere: 1 removed, 4 added.
  lists_->AddSong(PlaylistManager::kFavouritesListId, std::vector<long>{s3},
                  SongSource());
  ASSERT_TRUE(recorder_.WaitFor("sync end 1 3 -[] +[" + std::to_string(s3)));
  EXPECT_EQ(std::vector<int64_t>({1, 2, 3}), service_.Favourites("T1"));
  service_.SetFavourites("T1", {2, 3, 4});
  recorder_.Take();
  lists_->SyncPlaylist(1);
  ASSERT_TRUE(recorder_.WaitFor("sync end"));
  EXPECT_EQ(std::vector<long>({s2, s3, s4}), Songs(3));
  // The whole record is compared, so an extra or misplaced report fails too. Removals come as one
  // complete batch before the additions, and both lie between the sync's begin and end.
  EXPECT_EQ(std::vector<std::string>({"sync begin 1 3", "deleted 3 -1 0",
                                      "deleted 3 " + std::to_string(s1) + " 1",
                                      "deleted 3 -1 2", "added 3 -1 0",
                                      "added 3 " + std::to_string(s4) + " 1",
                                      "added 3 -1 2",
                                      "sync end 1 3 -[" + std::to_string(s1) +
                                          "] +[" + std::to_string(s4) + "]"}),
            recorder_.Take());
  EXPECT_EQ(std::vector<int64_t>({s2, s3, s4}), StoredFavourites(1));

  // Removing here reaches the service; its confirmation ends twice.
  lists_->DeleteSong(PlaylistManager::kFavouritesListId, {s2}, false);
  // The record was emptied by the Take above, so both ends must come from this deletion.
  ASSERT_TRUE(recorder_.WaitFor("sync end", 2));
  EXPECT_EQ(std::vector<int64_t>({3, 4}), service_.Favourites("T1"));
  EXPECT_EQ(std::vector<long>({s3, s4}), Songs(3));
}

// A failed request, a garbage answer or an answer for an earlier login
// changes neither side; doing it again works.
TEST_F(FavouritesSyncTest, FailuresLeaveBothSidesAsTheyWere) {
  const long s1 = OnlineSong(1);
  const long s2 = OnlineSong(2);
  service_.SetFavourites("T1", {1});
  Login(1, 1, L"T1");
  const struct {
    const char* name;
    FaultKind kind;
  } faults[] = {
      {"server error", FaultKind::kStatus500},
      {"garbage", FaultKind::kGarbage},
      {"cut answer", FaultKind::kCutBody},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    // Each round adds the same song against another kind of failure. The test counts on a fault
    // being used up by one request, since the add at the end goes to the same path and has to
    // succeed.
    Fault misbehave;
    misbehave.kind = fault.kind;
    standin_.AddFault("/favorites/create/T1/2", misbehave);
    const size_t sent = standin_.RequestCount("/favorites/create/T1/2");
    lists_->AddSong(PlaylistManager::kFavouritesListId, std::vector<long>{s2},
                    SongSource());
    ASSERT_TRUE(standin_.WaitForRequests("/favorites/create/T1/2", sent + 1));
    Settle();
    EXPECT_EQ(std::vector<long>({s1}), Songs(3));
  }
  EXPECT_EQ(0u, recorder_.Count("sync end 1 3 -[] +[" + std::to_string(s2)));
  // Garbage for a resync keeps the list too.
  Fault garbage;
  garbage.kind = FaultKind::kGarbage;
  standin_.AddFault("/favorites/song_ids/T1", garbage);
  // The service now differs from the list, which holds 1. If the garbage were taken for an answer,
  // whether empty or not, song 1 would disappear and the checks below would fail.
  service_.SetFavourites("T1", {2});
  lists_->SyncPlaylist(1);
  // The login made the first of these requests, the resync the second.
  ASSERT_TRUE(standin_.WaitForRequests("/favorites/song_ids/T1", 2));
  Settle();
  EXPECT_EQ(std::vector<long>({s1}), Songs(3));
  EXPECT_EQ(std::vector<int64_t>({s1}), StoredFavourites(1));

  // Puts the service back to what the list holds, so that the repeated add must leave exactly 1
  // and 2 there.
  service_.SetFavourites("T1", {1});
  lists_->AddSong(PlaylistManager::kFavouritesListId, std::vector<long>{s2},
                  SongSource());
  ASSERT_TRUE(recorder_.WaitFor("sync end 1 3 -[] +[" + std::to_string(s2)));
  EXPECT_EQ(std::vector<long>({s1, s2}), Songs(3));
  EXPECT_EQ(std::vector<int64_t>({1, 2}), service_.Favourites("T1"));
}

// Two logins of one user differ only in their tick. The first one's answer is held back 300 ms so
// that the second login takes place before it arrives; merging both would be wrong even though
// they name the same song.
TEST_F(FavouritesSyncTest, AResultOfAnEarlierLoginIsDropped) {
  const long s1 = OnlineSong(1);
  service_.SetFavourites("T1", {1});
  Fault slow;
  slow.kind = FaultKind::kDelay;
  slow.delay_ms = 300;
  standin_.AddFault("/favorites/song_ids/T1", slow);
  UserLogin first;
  first.user_id = 1;
  first.login_tick = 1;
  first.access_token = L"T1";
  lists_->OnLoginResult(first, 1, L"");
  // The same user again (a renewed tick) before the slow answer is back.
  Login(1, 2, L"T1");
  // Login returns at the first sync end, whichever login it belongs to. The second has to arrive
  // as well before the results can be judged.
  ASSERT_TRUE(recorder_.WaitFor("sync end", 2));
  Settle();
  // The dropped one still ends its sync, with nothing in it; the list has
  // the song once.
  EXPECT_EQ(1u, recorder_.Count("sync end 1 3 -[] +[]"));
  EXPECT_EQ(std::vector<long>({s1}), Songs(3));
}

TEST_F(FavouritesSyncTest, CollectedListsFollowTheAccount) {
  // Known before the list arrives, so the collected list has to use this record for song 21 and
  // not make another.
  const long known = OnlineSong(21);
  service_standin::Share older;
  older.msg_id = 50;
  older.name = "older";
  older.type = 1;
  // The share's own song, apart from its list. The collected list is expected to put it first,
  // giving 20, then 21.
  older.song.song_id = 20;
  older.song.name = "first";
  older.songlist = {{21, "", "", 0}};
  service_standin::Share newer;
  newer.msg_id = 40;
  newer.name = "newer";
  newer.songlist = {{22, "", "", 0}};
  service_standin::Share other;
  other.msg_id = 60;
  other.name = "other";
  service_.AddShare(older);
  service_.AddShare(newer);
  service_.AddShare(other);
  // The last argument orders the collections: 50 was collected at 10 and 40 at 20, so 50 becomes
  // list 10001 despite its higher id.
  service_.Collect("T1", 50, 10);
  service_.Collect("T1", 40, 20);
  service_.SetFavourites("T1", {21});
  Login(1, 1, L"T1");
  ASSERT_TRUE(recorder_.WaitFor("lists "));
  ASSERT_TRUE(recorder_.WaitFor("loaded 10002 -1 2"));
  // Oldest collection first, ids from 10001.
  EXPECT_EQ(1u, recorder_.Count("lists 10001,10002"));
  PlaylistPtr first = lists_->GetPlaylist(10001);
  ASSERT_TRUE(first);
  EXPECT_EQ(L"older", first->GetName());
  EXPECT_EQ(50, first->song_list_id());
  std::vector<long> first_songs = Songs(10001);
  ASSERT_EQ(2u, first_songs.size());
  EXPECT_EQ(known, first_songs[1]);
  // Song 20 had no local record, so loading the list must have made one; the lookup by online id
  // gives the local id to compare with.
  long made = -1;
  ASSERT_TRUE(songs_->FindSongItem(20, &made));
  EXPECT_EQ(made, first_songs[0]);

  // Collecting shows the list when the details are back; un-collecting
  // removes it when the service confirms.
  lists_->CollectPlaylist(60);
  ASSERT_TRUE(recorder_.WaitFor("list added 10003"));
  EXPECT_EQ(std::vector<int64_t>({50, 40, 60}), service_.Collected("T1"));
  // Takes the local list id, where CollectPlaylist takes the service's: 10001 is 50 there, which
  // leaves 40 and 60 collected.
  lists_->DeletePlaylist(10001);
  ASSERT_TRUE(recorder_.WaitFor("list deleted 10001"));
  EXPECT_EQ(std::vector<int64_t>({40, 60}), service_.Collected("T1"));

  // Logging out drops every collected list; nothing of them is stored.
  lists_->OnLogout(1);
  Settle();
  EXPECT_FALSE(lists_->GetPlaylist(10002));
  EXPECT_FALSE(lists_->GetPlaylist(10003));
  EXPECT_EQ(std::vector<int64_t>({0}),
            database_test::QueryIntegers(database_.get(),
                                         L"Select count(*) From Playlist Where "
                                         L"ListId > 10000"));
}

// The collect waits for the login's fetch; under the anonymous login it
// does not wait at all.
TEST_F(FavouritesSyncTest, ACollectWaitsForTheLoginFetchOnly) {
  service_standin::Share share;
  share.msg_id = 70;
  share.name = "s";
  service_.AddShare(share);
  Fault held;
  held.kind = FaultKind::kHold;
  standin_.AddFault("/collect/get_msg_ids", held);
  UserLogin login;
  login.user_id = 1;
  login.login_tick = 1;
  login.access_token = L"T1";
  // Called directly because the Login helper would first wait for a sync end, and the collect has
  // to be asked for while the login's fetch is still unanswered.
  lists_->OnLoginResult(login, 1, L"");
  lists_->CollectPlaylist(70);
  ASSERT_TRUE(standin_.WaitForRequests("/collect/get_msg_ids", 1));
  // Held while the fetch's answer is on its way.
  EXPECT_FALSE(standin_.WaitForRequests("/collect/add_msg", 1, 200));
  // The check above passes by running out its 200 ms with no collect request seen. Once the fetch
  // is answered, the waiting collect goes out and its list appears.
  standin_.ReleaseHeld();
  ASSERT_TRUE(recorder_.WaitFor("list added"));

  lists_->OnLogout(1);
  lists_->CollectPlaylist(70);
  // Without a login the request goes out at once and fails at the
  // service (no token); the manager's thread is free again.
  ASSERT_TRUE(standin_.WaitForRequests("/collect/add_msg", 2));
  // Two collect requests in all: the first from the login above, the second without one. The
  // logout dropped the list made by the first, so finding a list for 70 now would mean the failed
  // collect had added it.
  Settle();
  EXPECT_FALSE(lists_->GetPlaylistByNetlistId(70));
}

}  // namespace
