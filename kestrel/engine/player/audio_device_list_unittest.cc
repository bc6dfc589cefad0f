/*
 * Checks how a device list orders, names and selects audio devices, and how the player
 * configuration keeps its settings. Most tests build a list by hand from plain names, so their
 * results do not depend on the machine; one enumerates the system's devices. The configuration
 * holds the selection as an index and takes the list as an argument on each lookup, so the same
 * index can name different devices, or none, in different lists.
 */
#include "kestrel/foundation/audio_device_list.h"

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/engine/modules/engine_test_util.h"
#include "kestrel/foundation/global_player_config.h"

namespace {

// The null moniker leaves a device that can be named and selected but from which CreateRenderer
// makes nothing.
AudioDeviceList DeviceListOf(const std::vector<std::wstring>& names) {
  std::vector<AudioDeviceList::Device> devices;
  for (const std::wstring& name : names)
    devices.push_back({name, nullptr});
  return AudioDeviceList(std::move(devices));
}

// GetName succeeds for index 0 even on an empty list, so the count check is what keeps that name
// out of the result.
std::vector<std::wstring> Names(const AudioDeviceList& list) {
  std::vector<std::wstring> names;
  std::wstring name;
  for (int i = 0; list.GetName(i, &name) && i < list.count(); ++i)
    names.push_back(name);
  return names;
}

TEST(AudioDeviceListTest, DefaultDirectSoundDeviceComesFirst) {
  // The first exact match, at index 2, moves to the front and the entries before it shift down by
  // one. The second match stays at index 4.
  AudioDeviceList list = DeviceListOf({L"Default WaveOut Device", L"hw:0",
                                       L"Default DirectSound Device", L"hw:1",
                                       L"Default DirectSound Device"});
  EXPECT_EQ((std::vector<std::wstring>{L"Default DirectSound Device",
                                       L"Default WaveOut Device", L"hw:0",
                                       L"hw:1", L"Default DirectSound Device"}),
            Names(list));
  std::wstring name;
  EXPECT_FALSE(list.GetName(5, &name));
  EXPECT_FALSE(list.GetName(-1, &name));

  // Only the exact name moves.
  AudioDeviceList other = DeviceListOf({L"a", L"default directsound device"});
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"default directsound device"}),
            Names(other));
}

TEST(AudioDeviceListTest, EmptyListStillNamesIndexZero) {
  AudioDeviceList list = DeviceListOf({});
  EXPECT_EQ(0, list.count());
  std::wstring name = L"x";
  // The preset text shows that GetName writes the name even without a device.
  EXPECT_TRUE(list.GetName(0, &name));
  EXPECT_EQ(L"", name);
  EXPECT_FALSE(list.GetName(1, &name));

  GlobalPlayerConfig config;
  EXPECT_TRUE(config.SelectAudioDevice(list, L""));
  EXPECT_EQ(0, config.selected_audio_device());
  EXPECT_FALSE(config.SelectAudioDevice(list, L"hw:0"));

  IBaseFilter* renderer = nullptr;
  EXPECT_FALSE(list.CreateRenderer(1, &renderer));
  EXPECT_EQ(nullptr, renderer);
}

TEST(AudioDeviceListTest, ThreadWithoutComStillFindsTheDevices) {
  std::vector<AudioDeviceList::Device> devices;
  // A new thread starts without COM set up by the test. The join comes before the result is read,
  // so the captured vector needs no lock.
  std::thread([&devices] {
    devices = AudioDeviceList::EnumerateSystemDevices();
  }).join();
  // The two default devices are always there.
  ASSERT_GE(devices.size(), 2u);
  EXPECT_EQ(L"Default DirectSound Device", devices[0].name);
  EXPECT_TRUE(devices[0].moniker);
}

TEST(AudioDeviceListTest, DeviceWithoutMonikerMakesNoRenderer) {
  AudioDeviceList list = DeviceListOf({L"hw:0"});
  IBaseFilter* renderer = nullptr;
  EXPECT_FALSE(list.CreateRenderer(0, &renderer));
  EXPECT_FALSE(list.CreateRenderer(1, &renderer));
  EXPECT_EQ(nullptr, renderer);
}

TEST(GlobalPlayerConfigTest, SelectionByName) {
  // The default device moves to the front, giving default, hw:0, hw:1. Hence index 0 names the
  // default and hw:1 is found at 2.
  AudioDeviceList list =
      DeviceListOf({L"hw:0", L"Default DirectSound Device", L"hw:1"});
  GlobalPlayerConfig config;
  EXPECT_EQ(0, config.selected_audio_device());
  EXPECT_EQ(L"Default DirectSound Device", config.GetSelectedDeviceName(list));

  EXPECT_TRUE(config.SelectAudioDevice(list, L"hw:1"));
  EXPECT_EQ(2, config.selected_audio_device());
  EXPECT_EQ(L"hw:1", config.GetSelectedDeviceName(list));

  // Unknown, differently cased and empty names keep the selection.
  for (const wchar_t* name : {L"hw:9", L"HW:0", L""}) {
    // Matching HW:0 without regard to case would move the selection from 2 to 1.
    EXPECT_FALSE(config.SelectAudioDevice(list, name)) << name;
    EXPECT_EQ(2, config.selected_audio_device());
  }

  // A selection beyond a shorter list names nothing.
  AudioDeviceList shorter = DeviceListOf({L"hw:0"});
  // The configuration still holds index 2, while this list has only index 0.
  EXPECT_EQ(L"", config.GetSelectedDeviceName(shorter));
}

TEST(GlobalPlayerConfigTest, Defaults) {
  GlobalPlayerConfig config;
  EXPECT_EQ(40000000, config.GetReadAheadTime());
  EXPECT_EQ(10000000, config.GetStartBufferTime());
  EXPECT_EQ(2, config.proxy_type());
  EXPECT_FALSE(config.proxy_enabled());
  EXPECT_EQ(L"", config.GetProxyAddress());
  EXPECT_EQ(0, config.config_flag());

  // Zero is kept as a value, not taken as a request for the default.
  config.SetReadAheadTime(0);
  EXPECT_EQ(0, config.GetReadAheadTime());
  config.SetProxy(L"127.0.0.1:8080", 1, true);
  EXPECT_EQ(L"127.0.0.1:8080", config.GetProxyAddress());
  EXPECT_EQ(1, config.proxy_type());
  EXPECT_TRUE(config.proxy_enabled());
}

TEST(GlobalPlayerConfigTest, SingletonLivesWithTheLibrary) {
  GlobalPlayerConfig* first;
  {
    ScopedLibraryActivation library;
    first = GlobalPlayerConfig::GetInstance();
    first->SetReadAheadTime(1);
    EXPECT_EQ(first, GlobalPlayerConfig::GetInstance());
  }
  ScopedLibraryActivation library;
  // The first pointer is dead once its activation ends, and a new instance could reuse the
  // address. The test therefore looks for the default value, since a surviving instance would
  // still return 1.
  EXPECT_EQ(40000000, GlobalPlayerConfig::GetInstance()->GetReadAheadTime());
}

}  // namespace
