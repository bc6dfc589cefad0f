#include "platform/audio/audio_mixer.h"

#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "platform/audio/alsa_mixer.h"
#include "platform/audio/software_mixer.h"

namespace platform {
namespace audio {
namespace {

TEST(SoftwareMixerTest, WatchesHearEveryChangeUntilTheyGo) {
  SoftwareMixer control("test");
  std::unique_ptr<AudioMixer> first = control.Open();
  std::unique_ptr<AudioMixer> second = control.Open();
  std::vector<float> heard_first, heard_second;
  ASSERT_TRUE(first->Watch([&](float level) { heard_first.push_back(level); }));
  EXPECT_FALSE(first->Watch([](float) {})) << "one watch per mixer";
  ASSERT_TRUE(
      second->Watch([&](float level) { heard_second.push_back(level); }));
  control.SetLevel(0.5f);
  control.SetLevel(0.5f);  // unchanged: nobody is told
  control.SetLevel(2.0f);  // clamped
  second.reset();
  control.SetLevel(0.25f);
  EXPECT_EQ((std::vector<float>{0.5f, 1.0f, 0.25f}), heard_first);
  EXPECT_EQ((std::vector<float>{0.5f, 1.0f}), heard_second);
  float level = 0;
  ASSERT_TRUE(first->ReadLevel(&level));
  EXPECT_EQ(0.25f, level);
  EXPECT_EQ("software:test", first->Name());
}

TEST(AudioMixerTest, EachOutputHasItsMixer) {
  const std::pair<AudioOutputSpec, const char*> cases[] = {
      {{AudioOutputSpec::Kind::kNull, ""}, "software:null"},
      {{AudioOutputSpec::Kind::kWav, "/unused.wav"}, "software:wav"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<AudioMixer> mixer = OpenAudioMixer(c.first);
    ASSERT_TRUE(mixer) << c.second;
    EXPECT_EQ(c.second, mixer->Name());
  }
  // The null output's control is one per process: a move through it is
  // heard by a mixer opened for the renderers' output.
  setenv(kAudioOutputEnvironmentVariable, "null", 1);
  std::unique_ptr<AudioMixer> mixer = OpenRendererOutputMixer();
  unsetenv(kAudioOutputEnvironmentVariable);
  ASSERT_TRUE(mixer);
  std::vector<float> heard;
  ASSERT_TRUE(mixer->Watch([&](float level) { heard.push_back(level); }));
  SoftwareMixer::ForNullOutput()->SetLevel(0.3f);
  SoftwareMixer::ForNullOutput()->SetLevel(1.0f);
  EXPECT_EQ((std::vector<float>{0.3f, 1.0f}), heard);
  // The default output's mixer is the card's, or the null output's on a
  // machine without a sound card.
  std::unique_ptr<AudioMixer> default_mixer = OpenAudioMixer({});
  if (!AlsaHasSoundCard()) {
    ASSERT_TRUE(default_mixer);
    EXPECT_EQ("software:null", default_mixer->Name());
  }
  // A device that does not exist has no mixer.
  EXPECT_FALSE(OpenAudioMixer({AudioOutputSpec::Kind::kAlsa, "hw:99,0"}));
}

TEST(AlsaMixerTest, DeviceNamesItsCardsMixer) {
  const std::pair<const char*, const char*> cases[] = {
      {"default", "default"},
      {"hw:1,0", "hw:1"},
      {"plughw:2", "hw:2"},
      {"pulse", "pulse"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.second, AlsaMixerNameForDevice(c.first)) << c.first;
}

}  // namespace
}  // namespace audio
}  // namespace platform
