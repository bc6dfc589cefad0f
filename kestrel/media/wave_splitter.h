// WaveSplitter: the splitter for RIFF WAVE files, over a WaveContainer,
// with one output pin for the file's one audio track.

#ifndef KESTREL_MEDIA_WAVE_SPLITTER_H_
#define KESTREL_MEDIA_WAVE_SPLITTER_H_

#include <memory>

#include "kestrel/media/base_splitter.h"

class WaveSplitter : public BaseSplitter {
 public:
  WaveSplitter(IUnknown* outer, HRESULT* result);

  STDMETHODIMP SetMediaTypeDetecting(bool on) override;
  STDMETHODIMP_(bool) IsMediaTypeDetecting() override;

 protected:
  std::unique_ptr<MediaContainer> CreateContainer(
      StartBufferTimeProvider* provider) override;
  HRESULT CreateOutputPins() override;

 private:
  ~WaveSplitter() override;
};

// The in-process factory of the splitter: the new object's own unknown,
// without a reference; null when memory runs out.
IUnknown* CreateWaveSplitter(IUnknown* outer, HRESULT* result);

#endif  // KESTREL_MEDIA_WAVE_SPLITTER_H_
