/*
 * Joins a test song library, a play manager over a fake core and the playing list's adapter, and
 * runs their work until it is done.
 */
#include "AppUI/ListPanelBase/ListAdapter/playing_library_test_util.h"

#include "AppUI/ListPanelBase/ListAdapter/playinglist_data_adapter.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/play_manager_test_util.h"

namespace list_test {

PlayingLibrary::PlayingLibrary(SongLibrary* library)
    : library_(library), lookup_(library->songs()) {
  PlayManager::Setup setup;
  setup.songs = &lookup_;
  setup.make_player = [this](ICorePlayEventSink* sink) -> ICorePlayer* {
    core_ = new play_test::FakeCorePlayer(sink);
    core_->set_auto_answer(true);
    return core_;
  };
  player_ = std::make_unique<PlayManager>(setup);
  library_->set_player(player_.get());
  adapter_ = std::make_shared<PlayinglistDataAdapter>(library_->services());
}

PlayingLibrary::~PlayingLibrary() {
  // The adapter goes before the player, which it may call when an add batch ends.
  adapter_.reset();
  player_.reset();
  library_->set_player(nullptr);
}

void PlayingLibrary::Settle() {
  // The core's work can give the library more to do, so another round follows whenever Flush
  // returns true.
  do {
    library_->Settle({adapter_.get()});
  } while (core_ && core_->Flush());
}

}  // namespace list_test
