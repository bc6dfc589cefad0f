/*
 * Stores the process-wide settings and wakes waiting threads when the read-ahead time is set. The
 * audio device is kept as an index into AudioDeviceList, so names are looked up on the way in and
 * again on the way out.
 */
#include "kestrel/foundation/global_player_config.h"

#include <algorithm>

#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "kestrel/foundation/audio_device_list.h"

// static
GlobalPlayerConfig* GlobalPlayerConfig::GetInstance() {
  return base::Singleton<GlobalPlayerConfig>::get();
}

GlobalPlayerConfig::GlobalPlayerConfig() = default;
GlobalPlayerConfig::~GlobalPlayerConfig() = default;

bool GlobalPlayerConfig::SelectAudioDevice(const std::wstring& name) {
  return SelectAudioDevice(*AudioDeviceList::GetInstance(), name);
}

bool GlobalPlayerConfig::SelectAudioDevice(const AudioDeviceList& devices,
                                           const std::wstring& name) {
  // An empty list still has row 0 with empty text, so there an empty name selects index 0.
  const int rows = std::max(devices.count(), 1);
  for (int index = 0; index < rows; ++index) {
    std::wstring device_name;
    if (devices.GetName(index, &device_name) && device_name == name) {
      selected_audio_device_ = index;
      return true;
    }
  }
  return false;
}

std::wstring GlobalPlayerConfig::GetSelectedDeviceName() {
  return GetSelectedDeviceName(*AudioDeviceList::GetInstance());
}

std::wstring GlobalPlayerConfig::GetSelectedDeviceName(
    const AudioDeviceList& devices) const {
  std::wstring name;
  // The selection may come from a longer list than |devices|: index 3 against two devices gives
  // empty text.
  if (selected_audio_device_ < std::max(devices.count(), 1))
    devices.GetName(selected_audio_device_, &name);
  return name;
}

void GlobalPlayerConfig::SetProxy(const std::wstring& address,
                                  int type,
                                  bool enabled) {
  {
    base::AutoLock hold(lock_);
    proxy_address_ = address;
  }
  proxy_type_ = type;
  proxy_enabled_ = enabled;
}

std::wstring GlobalPlayerConfig::GetProxyAddress() {
  base::AutoLock hold(lock_);
  return proxy_address_;
}

int64_t GlobalPlayerConfig::GetReadAheadTime() {
  base::AutoLock hold(lock_);
  return read_ahead_time_;
}

void GlobalPlayerConfig::SetReadAheadTime(int64_t time) {
  base::AutoLock hold(lock_);
  read_ahead_time_ = time;
  // Signalled under the lock, so a watch cannot end and its event be destroyed halfway through.
  // Setting the same time again signals too.
  for (base::WaitableEvent* event : read_ahead_watchers_)
    event->Signal();
}

GlobalPlayerConfig::ReadAheadWatch::ReadAheadWatch(GlobalPlayerConfig* config,
                                                   base::WaitableEvent* event)
    : config_(config), event_(event) {
  base::AutoLock hold(config_->lock_);
  // Only the pointer is kept, so the event has to outlive the watch.
  config_->read_ahead_watchers_.push_back(event_);
}

GlobalPlayerConfig::ReadAheadWatch::~ReadAheadWatch() {
  base::AutoLock hold(config_->lock_);
  auto& watchers = config_->read_ahead_watchers_;
  // Removes one entry, so an event watched twice stays registered for its other watch. The
  // constructor added the entry, so the search finds it.
  watchers.erase(std::find(watchers.begin(), watchers.end(), event_));
}

int64_t GlobalPlayerConfig::GetStartBufferTime() {
  base::AutoLock hold(lock_);
  return start_buffer_time_;
}

void GlobalPlayerConfig::SetStartBufferTime(int64_t time) {
  base::AutoLock hold(lock_);
  start_buffer_time_ = time;
}

// Gives an index into the device list, 0 until a device has been selected.
int GetPreferredAudioDevice() {
  return GlobalPlayerConfig::GetInstance()->selected_audio_device();
}
