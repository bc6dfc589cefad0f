/*
 * Joins a play manager whose core factory returns null to a play state helper that observes it,
 * and installs a skin manager globally.
 */
#include "support/player_without_core.h"

namespace test_support {

PlayerWithoutCore::PlayerWithoutCore(SongLookup* songs,
                                     PlayStateHelper::Services state) {
  PlayManager::Setup setup;
  setup.songs = songs;
  setup.make_player = [](ICorePlayEventSink*) -> ICorePlayer* {
    return nullptr;
  };
  player_ = std::make_unique<PlayManager>(setup);
  state.player = player_.get();
  state.songs = songs;
  state_ = std::make_unique<PlayStateHelper>(state);
  player_->observers.AddObserver(state_.get());
}

// The helper was given a pointer to the manager, so it is unregistered and destroyed first.
PlayerWithoutCore::~PlayerWithoutCore() {
  player_->observers.RemoveObserver(state_.get());
  state_.reset();
  player_.reset();
}

ProgramSkin::ProgramSkin() {
  velk_ui::SkinManager::SetGlobal(&manager_);
  manager_.Load(L"" QIRVO_SKIN_PACKAGE);
  manager_.ApplyRootAttributes();
}

ProgramSkin::~ProgramSkin() {
  velk_ui::SkinManager::SetGlobal(nullptr);
}

}  // namespace test_support
