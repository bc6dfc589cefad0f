// The audio output devices of the system, in the order the renderer search
// tries them, with "Default DirectSound Device" first. Filled once, when the
// list is made; devices that appear later are seen after the library's next
// activation.

#ifndef KESTREL_FOUNDATION_AUDIO_DEVICE_LIST_H_
#define KESTREL_FOUNDATION_AUDIO_DEVICE_LIST_H_

#include <string>
#include <vector>

#include "base/singleton.h"
#include "kestrel/foundation/com_ptr.h"
#include "platform/moniker.h"

struct IBaseFilter;

class AudioDeviceList {
 public:
  struct Device {
    std::wstring name;
    ComPtr<IMoniker> moniker;
  };

  static AudioDeviceList* GetInstance();

  // A list over |devices| in enumeration order; the default DirectSound
  // device is moved to the front. The system list is made this way from the
  // device enumerator.
  explicit AudioDeviceList(std::vector<Device> devices);
  AudioDeviceList(const AudioDeviceList&) = delete;
  AudioDeviceList& operator=(const AudioDeviceList&) = delete;
  ~AudioDeviceList();

  int count() const { return static_cast<int>(devices_.size()); }

  // An empty list still names index 0, with empty text.
  bool GetName(int index, std::wstring* name) const;

  // An empty list serves index 0 with the system DirectSound renderer.
  bool CreateRenderer(int index, IBaseFilter** out) const;

  // The renderer of "Default DirectSound Device", the system list's first
  // entry (and what an empty list serves), without listing the devices.
  static bool CreateDefaultRenderer(IBaseFilter** out);

  // The audio renderer devices of the system device enumerator, in its
  // order; empty when it cannot be had. Any thread, in COM or not.
  static std::vector<Device> EnumerateSystemDevices();

 private:
  static std::vector<Device> EnumerateWithCom();

  friend struct base::DefaultSingletonTraits<AudioDeviceList>;
  AudioDeviceList();

  std::vector<Device> devices_;
};

#endif  // KESTREL_FOUNDATION_AUDIO_DEVICE_LIST_H_
