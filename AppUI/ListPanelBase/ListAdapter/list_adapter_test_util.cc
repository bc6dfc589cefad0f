/*
 * Runs the real song center and playlist manager over a temporary database and turns an adapter's
 * notifications into plain vectors a test can compare. SongLibrary opens the database, the center
 * and the manager in that order and closes them in reverse, since each is given the ones before
 * it. A test makes a change, calls Settle to drain the threads and the main loop, and then reads
 * the rows and text lines that RowRecorder has gathered.
 */
#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"

#include <algorithm>

#include "AppUI/ListPanelBase/ListAdapter/playlist_data_adapter.h"
#include "base/utf_string_conversions.h"
#include "common/main_message_loop.h"
#include "core/database/database_manager.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/local_music_file_tool.h"
#include "core/songcenter/song_item_center.h"
#include "gtest/gtest.h"

namespace list_test {

namespace {

// Passes each file a scan finds to the adapter and lets another thread wait for the end. The event
// is manual-reset and starts unsignalled, so Wait also returns when the scan ended before it was
// called.
class ScanForwarder : public ScanLocalFileNotify {
 public:
  explicit ScanForwarder(PlaylistDataAdapter* adapter)
      : adapter_(adapter), ended_(true, false) {}
  void OnFileFound(const std::wstring& path) override {
    adapter_->AddSongFiles({path}, 0);
  }
  void OnScanEnd() override { ended_.Signal(); }
  void Wait() { ended_.Wait(); }

 private:
  PlaylistDataAdapter* adapter_;
  base::WaitableEvent ended_;
};

std::string Join(const std::vector<long>& ids) {
  std::string text;
  for (long id : ids)
    text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

}  // namespace

velk_ui::ExtTreeView* FakeView(int which) {
  // The addresses of these static bytes serve as views: they are never null, differ for each
  // |which| and stay the same from call to call. |which| must be 0 to 3.
  static char views[4];
  return reinterpret_cast<velk_ui::ExtTreeView*>(&views[which]);
}

SongLibrary::SongLibrary(ReaderFactory reader) : reader_(std::move(reader)) {
  // Set before the managers are made and taken back after Close, so the loop is registered for as
  // long as they live.
  qirvo::SetMainMessageLoop(&main_loop_);
  Open();
  LoadLists();
}

SongLibrary::~SongLibrary() {
  Close();
  qirvo::SetMainMessageLoop(nullptr);
}

void SongLibrary::Open() {
  database_ = std::make_unique<DatabaseManager>();
  EXPECT_TRUE(database_->Init(folder_.WidePath("qirvo.db")));
  songs_ = std::make_unique<SongItemCenter>(database_.get(),
                                            reader_ ? reader_() : nullptr);
  lists_ = std::make_unique<PlaylistManager>(database_.get(), songs_.get());
}

void SongLibrary::Close() {
  // The manager goes first, as it was given the center's pointer; what it left on the main loop
  // then runs while the center still exists.
  lists_.reset();
  main_loop_.RunAllPending();
  songs_.reset();
  // What the center's threads posted before it went (a tag reader's
  // updates) runs rather than staying queued.
  main_loop_.RunAllPending();
  database_->Shutdown();
  database_.reset();
}

void SongLibrary::Reopen(bool load) {
  Close();
  // The temporary folder is kept, so this opens the same database file and finds the rows stored
  // before.
  Open();
  if (load)
    LoadLists();
}

void SongLibrary::LoadLists() {
  lists_->LoadPlaylists();
  lists_->WaitForIdle();
  main_loop_.RunAllPending();
}

void SongLibrary::ScanInto(PlaylistDataAdapter* adapter,
                           const std::wstring& folder) {
  LocalMusicFileTool tool(LocalMusicFileTool::DriveLayout(), songs_.get(),
                          nullptr);
  auto forwarder = std::make_shared<ScanForwarder>(adapter);
  tool.ScanDirectories(folder, forwarder);
  // Keeps |tool|, a local, alive until the scan has reported its end.
  forwarder->Wait();
}

long SongLibrary::AddSong(const SongFields& fields) {
  return songs_->AddSongItem([&fields](SongUpdateField field, void* value) {
    // The pointer is used as a string only for the four text fields below; the value of other
    // fields is left untouched.
    std::wstring* text = static_cast<std::wstring*>(value);
    if (field == kSongFieldTitle)
      *text = fields.title;
    else if (field == kSongFieldSinger)
      *text = fields.singer;
    else if (field == kSongFieldAlbum)
      *text = fields.album;
    else if (field == kSongFieldFileName)
      *text = fields.file;
  });
}

std::vector<long> SongLibrary::AddSongs(int count) {
  std::vector<long> ids;
  // The numbers start at 0 in each call, so songs of two calls share titles and are told apart by
  // id.
  for (int i = 0; i < count; ++i)
    ids.push_back(AddSong({L"song " + std::to_wstring(i), L"", L"", L""}));
  return ids;
}

void SongLibrary::AddToList(long list_id, const std::vector<long>& song_ids) {
  lists_->AddSong(list_id, song_ids, SongSource());
  // The main loop is not run here; call Settle before looking at an adapter's rows.
  lists_->WaitForIdle();
}

std::vector<long> SongLibrary::SortIdsOf(long list_id,
                                         const std::vector<long>& song_ids) {
  PlaylistPtr playlist = lists_->GetPlaylist(list_id);
  std::vector<long> sort_ids;
  for (long id : song_ids) {
    // Differs from the -1 that songs of the favourites have, so a song missing from the list can
    // be told from one whose sort id is unset.
    long sort_id = -2;
    playlist->GetItemSortId(id, &sort_id);
    sort_ids.push_back(sort_id);
  }
  return sort_ids;
}

ListAdapterServices SongLibrary::services() {
  ListAdapterServices services;
  // These point to the managers open now. Reopen replaces them, so adapters made earlier must be
  // gone by then and new ones need a fresh call.
  services.lists = lists_.get();
  services.songs = songs_.get();
  services.player = player_;
  return services;
}

void SongLibrary::Settle(const std::vector<PlaylistDataAdapter*>& adapters) {
  // One pass follows the path of a change in order; the later passes pick up work that a late step
  // handed back to an earlier one.
  for (int pass = 0; pass < 3; ++pass) {
    // The center reports a new song's fields from its own threads after
    // the add (a scan's file sizes and tags).
    songs_->WaitForIdle();
    lists_->WaitForIdle();
    main_loop_.RunAllPending();
    for (PlaylistDataAdapter* adapter : adapters)
      adapter->WaitForWorkerIdle();
    // Runs what the workers posted while they were waited for, such as the row notifications.
    main_loop_.RunAllPending();
    if (player_) {
      player_->GetPlayState();
      main_loop_.RunAllPending();
    }
  }
}

RowRecorder::RowRecorder() = default;

RowRecorder::~RowRecorder() = default;

std::vector<long>* RowRecorder::RowsOf(int group) {
  // -1 stands for the flat list. Another index without a group fails the test and gives null, on
  // which the callers leave the rows alone.
  if (group == -1)
    return &rows;
  if (group < 0 || static_cast<size_t>(group) >= groups.size()) {
    ADD_FAILURE() << "no group " << group;
    return nullptr;
  }
  return &groups[group];
}

void RowRecorder::OnSongItemLoaded(const std::vector<Group>& loaded) {
  std::string line = "loaded";
  // The groups are replaced whole and kept by their place in |loaded|; group.first goes only into
  // the text. Group 0 with songs 4 and 7 and group 1 with song 9 give "loaded 0:4,7 1:9".
  groups.clear();
  for (const Group& group : loaded) {
    line += " " + std::to_string(group.first) + ":" + Join(group.second);
    groups.push_back(group.second);
  }
  events.push_back(line);
}

void RowRecorder::OnSongItemAdd(const std::vector<long>& song_ids,
                                int position,
                                int group) {
  events.push_back("add " + Join(song_ids) + " at " + std::to_string(position) +
                   " in " + std::to_string(group));
  std::vector<long>* target = RowsOf(group);
  if (!target)
    return;
  // A negative position, or one past the end, appends. The event line above keeps the position as
  // it was sent.
  if (position < 0 || static_cast<size_t>(position) > target->size())
    position = static_cast<int>(target->size());
  target->insert(target->begin() + position, song_ids.begin(), song_ids.end());
}

void RowRecorder::OnSongItemDelete(std::vector<int> positions, int group) {
  std::string line = "delete";
  for (int position : positions)
    line += " " + std::to_string(position);
  events.push_back(line + " in " + std::to_string(group));
  std::vector<long>* target = RowsOf(group);
  if (!target)
    return;
  // Descending order keeps the remaining positions valid: of seven rows, 5 then 2 removes just
  // those two, while 2 then 5 would take the row that began at 6.
  EXPECT_TRUE(std::is_sorted(positions.rbegin(), positions.rend()));
  for (int position : positions) {
    ASSERT_LT(static_cast<size_t>(position), target->size());
    target->erase(target->begin() + position);
  }
}

void RowRecorder::OnSongItemUpdate(long song_id,
                                   int index,
                                   int group,
                                   SongUpdateField field) {
  events.push_back("update " + std::to_string(song_id) + " row " +
                   std::to_string(index) + " in " + std::to_string(group));
}

void RowRecorder::OnSongItemClear() {
  events.push_back("clear");
  rows.clear();
  groups.clear();
}

void RowRecorder::OnGroupAdd(int group, int row, const std::wstring& name) {
  events.push_back("group add " + std::to_string(group) + " " +
                   WideToUTF8(name));
  // An index equal to the size is allowed, as it appends a group; a lower one moves the later
  // groups up by one.
  if (group < 0 || static_cast<size_t>(group) > groups.size()) {
    ADD_FAILURE() << "group " << group << " added past the end";
    return;
  }
  groups.insert(groups.begin() + group, std::vector<long>());
}

void RowRecorder::OnGroupDelete(int group) {
  events.push_back("group delete " + std::to_string(group));
  if (group < 0 || static_cast<size_t>(group) >= groups.size()) {
    ADD_FAILURE() << "no group " << group;
    return;
  }
  groups.erase(groups.begin() + group);
}

void RowRecorder::OnSongItemUpdateEx(long song_id,
                                     int index,
                                     int group,
                                     const SongItemUpdateEx& update) {
  events.push_back("favourite " + std::to_string(song_id) + " row " +
                   std::to_string(index) + " in " + std::to_string(group) +
                   (update.value ? " on" : " off"));
}

std::vector<std::string> RowRecorder::Take() {
  // The swap leaves |events| empty for the next call; the rows and groups stay.
  std::vector<std::string> taken;
  taken.swap(events);
  return taken;
}

}  // namespace list_test
