// A song library of a test's own for the list data adapters: a real
// database in a temporary folder with the song center and the playlist
// manager over it, on the test's main loop; and a panel stand-in that keeps
// the rows an adapter's notifications describe.

#ifndef APPUI_LISTPANELBASE_LISTADAPTER_LIST_ADAPTER_TEST_UTIL_H_
#define APPUI_LISTPANELBASE_LISTADAPTER_LIST_ADAPTER_TEST_UTIL_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/list_adapter_services.h"
#include "AppUI/ListPanelBase/ListAdapter/playlist_data_observer.h"
#include "base/at_exit.h"
#include "base/message_loop.h"
#include "support/temp_folder.h"

class DatabaseManager;
class PlayManager;
class PlaylistDataAdapter;
class PlaylistManager;
class SongItemCenter;
class TagReader;

namespace velk_ui {
class ExtTreeView;
}  // namespace velk_ui

namespace list_test {

// Stands for a panel's tree; never dereferenced.
velk_ui::ExtTreeView* FakeView(int which = 0);

struct SongFields {
  std::wstring title;
  std::wstring singer;
  std::wstring album;
  std::wstring file;
};

class SongLibrary {
 public:
  // The song center's tag reader, made at each open; none by default.
  typedef std::function<std::unique_ptr<TagReader>()> ReaderFactory;

  explicit SongLibrary(ReaderFactory reader = nullptr);
  ~SongLibrary();

  // Scans |folder| with a file tool of the library's own, handing each file
  // found to |adapter| from the scan's thread (as the local music panel
  // does); returns once the scan ended.
  void ScanInto(PlaylistDataAdapter* adapter, const std::wstring& folder);

  // A new song in the song center; its id.
  long AddSong(const SongFields& fields);
  // |count| songs titled "song N"; their ids.
  std::vector<long> AddSongs(int count);
  // Adds the songs to the list through the playlist manager and waits for
  // the manager.
  void AddToList(long list_id, const std::vector<long>& song_ids);
  // The stored sort ids of |song_ids| in the list, in their order (-2 where
  // the list has none).
  std::vector<long> SortIdsOf(long list_id, const std::vector<long>& song_ids);

  // A new start over the same database: new managers; the lists are read
  // again (LoadLists) unless |load| is false, so that adapters made in
  // between hear the stored rows arrive.
  void Reopen(bool load);
  void LoadLists();

  // The playing list's adapter asks this play manager (none by default).
  void set_player(PlayManager* player) { player_ = player; }
  ListAdapterServices services();

  // Runs what the song center, the managers, the adapters' workers, the
  // play manager and the main loop have to do, until a change made on the
  // main loop has travelled every way it can (center, manager, main loop,
  // worker, main loop, play manager, main loop) three times over.
  void Settle(const std::vector<PlaylistDataAdapter*>& adapters);

  MessageLoop& main_loop() { return main_loop_; }
  PlaylistManager* lists() { return lists_.get(); }
  SongItemCenter* songs() { return songs_.get(); }
  DatabaseManager* database() { return database_.get(); }
  const test_support::TempFolder& folder() const { return folder_; }

 private:
  void Open();
  void Close();

  ReaderFactory reader_;
  MessageLoop main_loop_;
  base::AtExitManager exit_manager_;
  test_support::TempFolder folder_;
  std::unique_ptr<DatabaseManager> database_;
  std::unique_ptr<SongItemCenter> songs_;
  std::unique_ptr<PlaylistManager> lists_;
  PlayManager* player_ = nullptr;
};

// Keeps the rows of a flat or grouped list as a panel would, and a line per
// notification.
class RowRecorder : public PlaylistDataObserver {
 public:
  RowRecorder();
  ~RowRecorder();

  void OnSongItemLoaded(const std::vector<Group>& groups) override;
  void OnSongItemAdd(const std::vector<long>& song_ids,
                     int position,
                     int group) override;
  void OnSongItemDelete(std::vector<int> positions, int group) override;
  void OnSongItemUpdate(long song_id,
                        int index,
                        int group,
                        SongUpdateField field) override;
  void OnSongItemClear() override;
  void OnGroupAdd(int group, int row, const std::wstring& name) override;
  void OnGroupDelete(int group) override;
  void OnSongItemUpdateEx(long song_id,
                          int index,
                          int group,
                          const SongItemUpdateEx& update) override;

  // The lines since the last call.
  std::vector<std::string> Take();

  // A flat list's rows.
  std::vector<long> rows;
  // A grouped list's groups, by index.
  std::vector<std::vector<long>> groups;
  std::vector<std::string> events;

 private:
  std::vector<long>* RowsOf(int group);
};

}  // namespace list_test

#endif  // APPUI_LISTPANELBASE_LISTADAPTER_LIST_ADAPTER_TEST_UTIL_H_
