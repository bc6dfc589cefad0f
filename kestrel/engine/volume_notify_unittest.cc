/*
 * Drives VolumeNotify without a real mixer: levels go straight to OnLevelChanged, and the output
 * is picked through the QIRVO_AUDIO_OUTPUT variable. The fixture's slot collects each (old, new)
 * pair, so a test can compare the whole sequence of signals at once.
 */
#include "kestrel/engine/volume_notify.h"

#include <stdlib.h>

#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/engine/com_ptr.h"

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
  notify_->OnLevelChanged(0.5f);
  notify_->OnLevelChanged(0.3f);
  // 0.305 truncates to 30, the percent already stored, so this call adds no pair.
  notify_->OnLevelChanged(0.305f);  // still 30
  notify_->OnLevelChanged(0.999f);  // truncated to 99
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 50}, {50, 30}, {30, 99}}),
            fired_);
}

TEST_F(VolumeNotifyTest, OutputsWithoutMixerStartNothing) {
  for (const char* output : {"null", "wav:/tmp/volume_notify_unused.wav"}) {
    setenv("QIRVO_AUDIO_OUTPUT", output, 1);
    EXPECT_EQ("", VolumeNotify::MixerNameForOutput()) << output;
    EXPECT_FALSE(notify_->Start()) << output;
  }
  // The environment belongs to the whole process, so the variable is removed before another test
  // can read it.
  unsetenv("QIRVO_AUDIO_OUTPUT");
  notify_->Stop();
  EXPECT_EQ(0, notify_->last_volume());
}

TEST_F(VolumeNotifyTest, AlsaDeviceNamesItsCardsMixer) {
  const std::pair<const char*, const char*> cases[] = {
      {"alsa", "default"},
      {"alsa:hw:1,0", "hw:1"},
      {"alsa:plughw:2", "hw:2"},
      {"alsa:pulse", "pulse"},
  };
  // The "alsa:" prefix goes, then "hw:1,0" loses its device number and "plughw:2" becomes its card
  // "hw:2"; "pulse" stays as it is.
  for (const auto& c : cases) {
    setenv("QIRVO_AUDIO_OUTPUT", c.first, 1);
    EXPECT_EQ(c.second, VolumeNotify::MixerNameForOutput()) << c.first;
  }
  unsetenv("QIRVO_AUDIO_OUTPUT");
}

}  // namespace
