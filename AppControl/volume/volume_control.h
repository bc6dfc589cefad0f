// The mute switch and the volume slider of the play bar (and of the mini
// window's list). It shows the player's volume and mute state, sends the
// listener's changes to the play manager and follows the volume and muting
// events its owner forwards. UI thread only.

#ifndef APPCONTROL_VOLUME_VOLUME_CONTROL_H_
#define APPCONTROL_VOLUME_VOLUME_CONTROL_H_

#include <memory>

#include "ui_framework/core/controls/container.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/track_bar/track_bar_control.h"

class PlayManager;

class VolumeControl : public velk_ui::Container {
 public:
  // |player| (not owned) outlives the control; its volume and mute state
  // are shown at once.
  explicit VolumeControl(PlayManager* player);
  ~VolumeControl() override;

  // A volume the play manager reported; nothing is sent back.
  void SetVolume(int volume);
  // A mute state the play manager reported.
  void SetMute(bool muted);

  velk_ui::CheckBoxButton* switcher() { return switcher_; }
  velk_ui::TrackBarControl* slider() { return slider_; }

 private:
  void OnSwitcherClicked(velk_ui::Control* control);
  void OnTrackBarPosChanged(velk_ui::TrackBarControl* bar);
  void OnTrackBarMouseMove(velk_ui::TrackBarControl* bar);
  // The switch's look and the slider for |muted|; the slider's handler
  // follows a change.
  void ShowMuteState(bool muted);

  PlayManager* const player_;
  velk_ui::CheckBoxButton* const switcher_;
  velk_ui::TrackBarControl* const slider_;
};

#endif  // APPCONTROL_VOLUME_VOLUME_CONTROL_H_
