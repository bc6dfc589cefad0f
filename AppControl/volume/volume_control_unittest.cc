// The volume control against a play manager whose core answers: the
// listener's drags, clicks and wheel reach the core, reported volumes and
// mute states only change the look.

#include "AppControl/volume/volume_control.h"

#include <string>
#include <vector>

#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/play_manager_test_util.h"
#include "platform/headless.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

using velk_ui::PumpMessages;

// What the core was told, in order, as text such as "mute" or "volume 30".
typedef std::vector<std::string> Calls;

// Each test shows one control over a player that starts at volume 40, sends it input, lets the rig
// settle and compares the calls taken from the core.
class VolumeControlTest : public velk_ui::WidgetTest {
 protected:
  // A 20 px switch and a 110 px slider with a 10 px thumb, range 0..100:
  // every pixel past the thumb's half is 1.
  VolumeControl* Show(bool muted) {
    // Comes before the control, whose constructor reads the volume and mute state from this rig's
    // manager.
    rig_ = std::make_unique<play_test::PlayerRig>(40, muted);
    velk_ui::WidgetSkin skin;
    skin.common = "<TrackBarControl TrackBarThumbSize=\"10,10\"/>";
    // The two inner names are those the VolumeControl constructor gives its children.
    skin.elements =
        "<V Name=\"VolumeControl\" Position=\"10,10,150,30\">"
        "<S Name=\"VolumeSwitcher\" Position=\"0,0,20,20\"/>"
        "<T Name=\"VolumeTrackBar\" Position=\"25,0,135,20\"/></V>";
    LoadSkin(skin);
    auto* control = new VolumeControl(rig_->manager());
    control->set_element_name("VolumeControl");
    ShowWindowWith({control});
    // Showing the start volume can itself reach the core, so those calls are let through and
    // dropped; a test then sees only what it causes.
    rig_->Settle();
    rig_->core()->TakeCalls();
    return control;
  }
  // The point is relative to the control. Messages are pumped before the rig settles, because the
  // handlers they run are what call the player.
  void Click(velk_ui::Control* control, int x, int y) {
    const POINT at = ScreenPoint(control, x, y);
    PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
    PumpMessages();
    rig_->Settle();
  }

  std::unique_ptr<play_test::PlayerRig> rig_;
};

// The player's volume is 40 here, yet the slider stands at 0 because muting decides its place.
TEST_F(VolumeControlTest, BuiltMutedShowsTheMutedLook) {
  VolumeControl* control = Show(true);
  EXPECT_EQ(2, control->switcher()->check_state());
  EXPECT_EQ(0, control->slider()->position());
  EXPECT_EQ(L"恢复音量", control->switcher()->tooltip());
}

TEST_F(VolumeControlTest, DragAndWheelSendTheVolume) {
  VolumeControl* control = Show(false);
  velk_ui::TrackBarControl* slider = control->slider();
  EXPECT_EQ(40, slider->position());
  EXPECT_EQ(L"静音", control->switcher()->tooltip());

  // Half the thumb is 5 px, so x = 35 gives 35 - 5 = 30, and 40 px further gives 70.
  const POINT start = ScreenPoint(slider, 35, 10);  // Value 30.
  PlatformHeadlessMouseMove(start.x, start.y);
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  PlatformHeadlessMouseMove(start.x + 40, start.y);  // Value 70.
  PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  PumpMessages();
  rig_->Settle();
  // The press alone already moves the slider and sends 30; the release adds no call of its own.
  EXPECT_EQ((Calls{"volume 30", "volume 70"}), rig_->core()->TakeCalls());
  EXPECT_EQ(70, rig_->manager()->GetVolume());
  EXPECT_EQ(L"70", slider->tooltip());

  // Moving back with the button up leaves the position at 70, so the wheel steps down from there.
  PlatformHeadlessMouseMove(start.x, start.y);
  PlatformHeadlessMouseWheel(-WHEEL_DELTA, FALSE);
  PumpMessages();
  rig_->Settle();
  const Calls calls = rig_->core()->TakeCalls();
  // The size of a wheel step is not fixed here: the test asks for one call, a lower position and
  // the same number in both.
  ASSERT_EQ(1u, calls.size());
  EXPECT_LT(slider->position(), 70);
  EXPECT_EQ("volume " + std::to_string(slider->position()), calls[0]);
}

TEST_F(VolumeControlTest, MutingAndUnmutingByTheSwitch) {
  VolumeControl* control = Show(false);
  Click(control->switcher(), 10, 10);
  EXPECT_EQ(2, control->switcher()->check_state());
  EXPECT_EQ(0, control->slider()->position());
  // The slider at 0 under the muted switch sends no volume.
  EXPECT_EQ((Calls{"mute"}), rig_->core()->TakeCalls());
  EXPECT_TRUE(rig_->manager()->IsMuted());

  Click(control->switcher(), 10, 10);
  EXPECT_EQ(0, control->switcher()->check_state());
  EXPECT_EQ(40, control->slider()->position());
  // Unmuting moves the slider from 0 back to 40, and its handler sends that volume after the
  // switch has sent the unmute.
  EXPECT_EQ((Calls{"unmute", "volume 40"}), rig_->core()->TakeCalls());

  // Muted, a drag above 0 unmutes through the volume.
  Click(control->switcher(), 10, 10);
  // Drops the "mute" from the click above.
  rig_->core()->TakeCalls();
  Click(control->slider(), 35, 10);
  EXPECT_EQ((Calls{"volume 30", "unmute"}), rig_->core()->TakeCalls());
}

// The cases cover values beyond both ends of the range, which the slider limits to 0..100, and the
// same value reported twice.
TEST_F(VolumeControlTest, ReportedVolumesOnlyChangeTheLook) {
  VolumeControl* control = Show(false);
  const struct {
    int reported;
    int shown;
  } cases[] = {{150, 100}, {-5, 0}, {55, 55}, {55, 55}};
  for (const auto& c : cases) {
    control->SetVolume(c.reported);
    EXPECT_EQ(c.shown, control->slider()->position()) << c.reported;
  }
  // The slider goes from 55 to 0 with its handler in place; the switch, already at 2, keeps that 0
  // from being sent.
  control->SetMute(true);
  EXPECT_EQ(2, control->switcher()->check_state());
  EXPECT_EQ(0, control->slider()->position());
  // Settling first lets a late call arrive, so the empty list covers all the reports above.
  rig_->Settle();
  EXPECT_EQ(Calls{}, rig_->core()->TakeCalls());
}

}  // namespace
