// ChannelSelect: the in-place filter "Audio Channel Selector". For stereo
// PCM it plays one channel on both sides, or both unchanged.

#ifndef KESTREL_MEDIA_CHANNEL_SELECT_H_
#define KESTREL_MEDIA_CHANNEL_SELECT_H_

#include <stdint.h>

#include <atomic>

#include "kestrel/channel_select_interface.h"
#include "kestrel/foundation/base_classes_port.h"

class ChannelSelect : public base_classes_port::TransInPlaceFilter,
                      public IChannelSelect {
 public:
  static constexpr uint8_t kLeft = 0;
  static constexpr uint8_t kRight = 1;
  static constexpr uint8_t kBoth = 255;

  explicit ChannelSelect(HRESULT* result);

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

  // IChannelSelect.
  STDMETHODIMP GetChannelCount(uint8_t* count) override;
  STDMETHODIMP SetChannel(int32_t channel) override;
  STDMETHODIMP GetChannel(uint8_t* channel) override;

  HRESULT CheckInputType(const CMediaType* type) override;
  HRESULT CheckTransform(const CMediaType* input,
                         const CMediaType* output) override;
  HRESULT Transform(IMediaSample* sample) override;

 private:
  ~ChannelSelect() override;

  // Set from the control thread, read once per sample on the delivery
  // thread.
  std::atomic<uint8_t> mode_{kBoth};
  uint8_t bytes_per_sample_ = 0;
};

#endif  // KESTREL_MEDIA_CHANNEL_SELECT_H_
