// MPEG123Splitter: the splitter for MPEG audio elementary streams (MP3 files
// and streams). Its container is an MPEG123Container and its single output
// pin delivers one frame per sample. Detection of a frame right after the
// leading tags can be switched off, the duration follows the container's
// while a downloading source is indexed, and the demux thread's idle time
// goes to that indexing.

#ifndef KESTREL_MEDIA_MPEG123_SPLITTER_H_
#define KESTREL_MEDIA_MPEG123_SPLITTER_H_

#include <atomic>
#include <memory>

#include "kestrel/media/base_splitter.h"

class MPEG123SplitterOutputPin : public BaseSplitterOutputPin {
 public:
  MPEG123SplitterOutputPin(BaseSplitter* splitter,
                           const MediaTypes& media_types,
                           CCritSec* lock,
                           HRESULT* result);
};

class MPEG123Splitter : public BaseSplitter {
 public:
  MPEG123Splitter(IUnknown* outer, HRESULT* result);

  STDMETHODIMP SetMediaTypeDetecting(bool on) override;
  STDMETHODIMP_(bool) IsMediaTypeDetecting() override;
  // The container's duration as it stands (it settles while a downloading
  // source is indexed).
  STDMETHODIMP GetDuration(LONGLONG* duration) override;
  // The buffering control's GetDuration() beside the seeking one.
  using BufferingControl::GetDuration;

 protected:
  std::unique_ptr<MediaContainer> CreateContainer(
      StartBufferTimeProvider* provider) override;
  HRESULT CreateOutputPins() override;
  void OnIdle(const DemuxTokenRef& token) override;

 private:
  ~MPEG123Splitter() override;

  std::atomic<bool> detecting_{true};
};

// The in-process factory of the splitter: the new object's own unknown,
// without a reference; null when memory runs out.
IUnknown* CreateMPEG123Splitter(IUnknown* outer, HRESULT* result);

#endif  // KESTREL_MEDIA_MPEG123_SPLITTER_H_
