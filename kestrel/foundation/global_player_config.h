// The core's process-wide settings: proxy, selected audio device, the flag
// outside modules read, and the splitters' buffering times. Its address is
// handed to outside codec modules.

#ifndef KESTREL_FOUNDATION_GLOBAL_PLAYER_CONFIG_H_
#define KESTREL_FOUNDATION_GLOBAL_PLAYER_CONFIG_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "base/singleton.h"
#include "base/synchronization/lock.h"

class AudioDeviceList;

namespace base {
class WaitableEvent;
}

class GlobalPlayerConfig {
 public:
  static constexpr int64_t kDefaultReadAheadTime = 40000000;    // 4 s
  static constexpr int64_t kDefaultStartBufferTime = 10000000;  // 1 s

  static GlobalPlayerConfig* GetInstance();

  GlobalPlayerConfig();
  GlobalPlayerConfig(const GlobalPlayerConfig&) = delete;
  GlobalPlayerConfig& operator=(const GlobalPlayerConfig&) = delete;
  ~GlobalPlayerConfig();

  // Selects the first device whose friendly name equals |name| exactly;
  // false, selection unchanged, when none does. The one-argument forms use
  // the system's device list.
  bool SelectAudioDevice(const std::wstring& name);
  bool SelectAudioDevice(const AudioDeviceList& devices,
                         const std::wstring& name);
  std::wstring GetSelectedDeviceName();
  std::wstring GetSelectedDeviceName(const AudioDeviceList& devices) const;
  int selected_audio_device() const { return selected_audio_device_; }

  void SetProxy(const std::wstring& address, int type, bool enabled);
  std::wstring GetProxyAddress();
  int proxy_type() const { return proxy_type_; }
  bool proxy_enabled() const { return proxy_enabled_; }

  void set_config_flag(bool flag) { config_flag_ = flag ? 1 : 0; }
  uint8_t config_flag() const { return config_flag_; }

  // 100-ns units.
  int64_t GetReadAheadTime();
  void SetReadAheadTime(int64_t time);

  // While it lives, signals its event each time the read-ahead time is set
  // (a demux thread resting on a full budget sleeps until something it
  // depends on changes, this included).
  class ReadAheadWatch {
   public:
    ReadAheadWatch(GlobalPlayerConfig* config, base::WaitableEvent* event);
    ~ReadAheadWatch();
    ReadAheadWatch(const ReadAheadWatch&) = delete;
    ReadAheadWatch& operator=(const ReadAheadWatch&) = delete;

   private:
    GlobalPlayerConfig* const config_;
    base::WaitableEvent* const event_;
  };
  int64_t GetStartBufferTime();
  void SetStartBufferTime(int64_t time);

 private:
  std::wstring proxy_address_;
  int proxy_type_ = 2;
  bool proxy_enabled_ = false;
  int selected_audio_device_ = 0;
  uint8_t config_flag_ = 0;
  int64_t read_ahead_time_ = kDefaultReadAheadTime;
  int64_t start_buffer_time_ = kDefaultStartBufferTime;
  std::vector<base::WaitableEvent*> read_ahead_watchers_;
  // Guards the two times, the watchers and the proxy address, a text the
  // network threads copy while the host may replace it. A leaf: signalling
  // a watcher takes no lock of its owner.
  base::Lock lock_;
};

// The selected audio device index.
int GetPreferredAudioDevice();

#endif  // KESTREL_FOUNDATION_GLOBAL_PLAYER_CONFIG_H_
