// A play manager on a test library's songs over a core that answers at once,
// and the playing list's adapter over both: what the program's song
// operations and the pages' calls work on.

#ifndef APPUI_LISTPANELBASE_LISTADAPTER_PLAYING_LIBRARY_TEST_UTIL_H_
#define APPUI_LISTPANELBASE_LISTADAPTER_PLAYING_LIBRARY_TEST_UTIL_H_

#include <memory>

#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "core/playcontrol/song_center_lookup.h"

class PlayManager;
class PlayinglistDataAdapter;

namespace play_test {
class FakeCorePlayer;
}  // namespace play_test

namespace list_test {

class PlayingLibrary {
 public:
  // |library| outlives this.
  explicit PlayingLibrary(SongLibrary* library);
  ~PlayingLibrary();
  PlayingLibrary(const PlayingLibrary&) = delete;
  PlayingLibrary& operator=(const PlayingLibrary&) = delete;

  // Runs the library's, the adapter's and the core's work until none is
  // left.
  void Settle();

  PlayManager* player() const { return player_.get(); }
  const std::shared_ptr<PlayinglistDataAdapter>& playing_list() const {
    return adapter_;
  }

 private:
  SongLibrary* library_;
  SongCenterLookup lookup_;
  play_test::FakeCorePlayer* core_ = nullptr;  // Owned by the manager.
  std::unique_ptr<PlayManager> player_;
  std::shared_ptr<PlayinglistDataAdapter> adapter_;
};

}  // namespace list_test

#endif  // APPUI_LISTPANELBASE_LISTADAPTER_PLAYING_LIBRARY_TEST_UTIL_H_
