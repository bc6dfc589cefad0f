/*
 * Checks that (old, new) pairs are signaled only for a changed percent, once by calling
 * OnLevelChanged directly and once by moving the level of the null output's software mixer. The
 * fixture collects the pairs in the order they fire, and each test compares the whole list, so an
 * extra signal fails as surely as a lost one.
 */
#include "kestrel/engine/player/volume_notify.h"

#include <stdlib.h>

#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/foundation/com_ptr.h"
#include "platform/audio/software_mixer.h"

namespace {

class VolumeNotifyTest : public ::testing::Test {
 protected:
  VolumeNotifyTest() : notify_(new VolumeNotify) {
    notify_->ConnectVolumeChanged([this](int old_value, int new_value) {
      fired_.emplace_back(old_value, new_value);
    });
  }

  ComPtr<VolumeNotify> notify_;
  std::vector<std::pair<int, int>> fired_;
};

TEST_F(VolumeNotifyTest, FiresOnlyWhenThePercentChanges) {
  // No Start is needed here: the stored percent begins at 0, which makes the first pair (0, 50).
  notify_->OnLevelChanged(0.5f);
  notify_->OnLevelChanged(0.3f);
  notify_->OnLevelChanged(0.305f);  // still 30
  notify_->OnLevelChanged(0.999f);  // truncated to 99
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 50}, {50, 30}, {30, 99}}),
            fired_);
}

TEST_F(VolumeNotifyTest, WatchesTheMixerOfTheRenderersOutput) {
  platform::audio::SoftwareMixer* control =
      platform::audio::SoftwareMixer::ForNullOutput();
  control->SetLevel(0.8f);
  setenv("QIRVO_AUDIO_OUTPUT", "null", 1);
  ASSERT_TRUE(notify_->Start());
  // The variable matters only while Start picks the output; the watch goes on without it.
  unsetenv("QIRVO_AUDIO_OUTPUT");
  EXPECT_EQ(80, notify_->last_volume());
  control->SetLevel(0.5f);
  int read = 0;
  ASSERT_TRUE(notify_->ReadVolume(&read));
  EXPECT_EQ(50, read);
  notify_->Stop();
  control->SetLevel(1.0f);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{80, 50}}), fired_);
  EXPECT_EQ(0, notify_->last_volume());
  EXPECT_FALSE(notify_->ReadVolume(&read));
}

}  // namespace
