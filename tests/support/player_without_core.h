// What the program-level tests of panels and lists play against: a play
// manager without a core (a song's start fails as with no core module)
// over the test's songs, with the play state following it; and the skin
// package the build packs, as the UI's skin while it lives. UI thread only.
//
//   test_support::PlayerWithoutCore player(&lookup);
//   panel_services.state = player.state();

#ifndef TESTS_SUPPORT_PLAYER_WITHOUT_CORE_H_
#define TESTS_SUPPORT_PLAYER_WITHOUT_CORE_H_

#include <memory>

#include "AppControl/play_state/play_state_helper.h"
#include "core/playcontrol/play_manager.h"
#include "ui_framework/core/skin/skin_manager.h"

class SongLookup;

namespace test_support {

class PlayerWithoutCore {
 public:
  // |songs| outlives this. |state| holds the play state's other services;
  // its player and songs are these.
  explicit PlayerWithoutCore(
      SongLookup* songs,
      PlayStateHelper::Services state = PlayStateHelper::Services());
  ~PlayerWithoutCore();
  PlayerWithoutCore(const PlayerWithoutCore&) = delete;
  PlayerWithoutCore& operator=(const PlayerWithoutCore&) = delete;

  PlayManager* player() const { return player_.get(); }
  PlayStateHelper* state() const { return state_.get(); }

 private:
  std::unique_ptr<PlayManager> player_;
  std::unique_ptr<PlayStateHelper> state_;
};

// The program's skin package the build packs, the UI's skin while this
// lives.
class ProgramSkin {
 public:
  ProgramSkin();
  ~ProgramSkin();
  ProgramSkin(const ProgramSkin&) = delete;
  ProgramSkin& operator=(const ProgramSkin&) = delete;

  velk_ui::SkinManager* manager() { return &manager_; }

 private:
  velk_ui::SkinManager manager_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_PLAYER_WITHOUT_CORE_H_
