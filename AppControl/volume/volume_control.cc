/*
 * Ties a mute switch and a volume slider to the play manager in both directions. A listener's
 * click or drag enters through the widgets' handlers and goes to the player; reported values enter
 * through SetVolume and SetMute. Moving the slider in code can run its handler too, so each path
 * either unhooks that handler or relies on the switch's state, 2 for muted and 0 for not.
 */
#include "AppControl/volume/volume_control.h"

#include <string>

#include "AppControl/play_state/play_state_helper.h"
#include "base/string_number_conversions.h"
#include "common/log_output.h"
#include "core/playcontrol/play_manager.h"
#include "platform/input.h"

namespace {

const wchar_t kMuteTip[] = L"静音";
const wchar_t kUnmuteTip[] = L"恢复音量";

}  // namespace

VolumeControl::VolumeControl(PlayManager* player)
    : player_(player),
      switcher_(AddChild(std::make_unique<velk_ui::CheckBoxButton>())),
      slider_(AddChild(std::make_unique<velk_ui::TrackBarControl>())) {
  switcher_->set_element_name("VolumeSwitcher");
  switcher_->SetClickHandler(
      [this](velk_ui::Control* control) { OnSwitcherClicked(control); });
  slider_->set_element_name("VolumeTrackBar");
  slider_->SetTrackInset(true);
  slider_->SetRange(0, 100);
  slider_->SetThumbVisible(false);
  slider_->set_show_cache(false);
  slider_->SetPosChangedHandler(
      [this](velk_ui::TrackBarControl* bar) { OnTrackBarPosChanged(bar); });
  slider_->SetMouseMoveHandler(
      [this](velk_ui::TrackBarControl* bar) { OnTrackBarMouseMove(bar); });
  // Needs the range set above, since it moves the slider.
  ShowMuteState(player_->IsMuted());
}

VolumeControl::~VolumeControl() = default;

void VolumeControl::SetVolume(int volume) {
  static const qirvo::LogPosition kPos = {0, L"volume_control.cc", 93};
  qirvo::WriteLog(kPos, L"当前音量大小：%d；当前位置：%d", volume,
                  slider_->position());
  // Set quietly: the reported value is the player's already.
  slider_->SetPosChangedHandler(nullptr);
  slider_->SetPos(volume);
  // The same handler as in the constructor; without it later drags would not reach the player.
  slider_->SetPosChangedHandler(
      [this](velk_ui::TrackBarControl* bar) { OnTrackBarPosChanged(bar); });
}

void VolumeControl::SetMute(bool muted) {
  ShowMuteState(muted);
}

// The switch changes before the slider, so that OnTrackBarPosChanged already sees state 2 when
// muting moves the slider to 0.
void VolumeControl::ShowMuteState(bool muted) {
  if (switcher_->check_state() != (muted ? 2 : 0)) {
    switcher_->SetCheckState(muted ? 2 : 0);
    switcher_->Invalidate(nullptr);
  }
  switcher_->set_tooltip(muted ? kUnmuteTip : kMuteTip);
  slider_->SetPos(muted ? 0 : player_->GetVolume());
}

void VolumeControl::OnSwitcherClicked(velk_ui::Control* control) {
  // The switch has already changed by the time its click handler runs, so its state is the one to
  // send.
  const bool muted = switcher_->check_state() == 2;
  player_->SetMute(muted);
  switcher_->set_tooltip(muted ? kUnmuteTip : kMuteTip);
  slider_->SetPos(muted ? 0 : player_->GetVolume());
}

void VolumeControl::OnTrackBarPosChanged(velk_ui::TrackBarControl* bar) {
  const int value = bar->position();
  // Muting moved the slider to 0: that is not a volume to send.
  if (value == 0 && switcher_->check_state() == 2)
    return;
  // A value above 0 is sent even under the muted switch, so dragging can end the muting.
  player_->SetVolume(value);
  bar->set_tooltip(base::IntToString16(value));
}

// Shows the value under the pointer, which can differ from the position: pointing at 30 while the
// volume is 70 gives "30".
void VolumeControl::OnTrackBarMouseMove(velk_ui::TrackBarControl* bar) {
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  bar->set_tooltip(base::IntToString16(TrackBarValueFromPoint(cursor, bar)));
}
