// Interfaces of the file-analysis pipeline: decoded blocks travel as
// IAudioSample objects through a chain of IAudioSampleReceiver objects
// (resampler, channel splitter, spectrum generator) to the host's receivers.
// The host passes its receivers and spectrum receivers typed as IUnknown;
// those pointers are the interfaces below.

#ifndef KESTREL_AUDIO_ANALYSIS_INTERFACES_H_
#define KESTREL_AUDIO_ANALYSIS_INTERFACES_H_

#include <stdint.h>

#include "platform/com.h"

// A block of interleaved integer PCM.
struct IAudioSample : public IUnknown {
  // Ignored unless bits, channels and rate are above 0 and frames is not
  // negative; the buffer's contents are then undefined.
  virtual void STDMETHODCALLTYPE Init(int bits_per_sample,
                                      int channels,
                                      int samples_per_sec,
                                      int frames) = 0;
  // The frame count can only shrink (0 <= frames <= GetFrames()).
  virtual void STDMETHODCALLTYPE SetFrames(int frames) = 0;
  virtual int STDMETHODCALLTYPE GetBitsPerSample() = 0;
  virtual int STDMETHODCALLTYPE GetChannels() = 0;
  virtual int STDMETHODCALLTYPE GetSamplesPerSec() = 0;
  virtual int STDMETHODCALLTYPE GetFrames() = 0;
  virtual void* STDMETHODCALLTYPE GetData() = 0;
};

struct IAudioSampleReceiver : public IUnknown {
  // Negative refuses the stream; otherwise the receiver wants blocks whose
  // frame count is a multiple of the result (0: no wish).
  virtual int STDMETHODCALLTYPE Prepare(int samples_per_sec) = 0;
  // False stops the delivery.
  virtual bool STDMETHODCALLTYPE Receive(IAudioSample* sample) = 0;
};

// One magnitude spectrum; values are integers.
struct IAudioSpectrum : public IUnknown {
  // n <= 0 is ignored; otherwise room for n values, contents undefined.
  virtual void STDMETHODCALLTYPE SetSize(int n) = 0;
  virtual int STDMETHODCALLTYPE GetCount() = 0;
  virtual int32_t* STDMETHODCALLTYPE GetValues() = 0;
};

// The host's spectrum target. The same spectrum object carries every block
// of one delivery: a target that keeps values copies them.
struct IAudioSpectrumReceiver : public IUnknown {
  // False stops the delivery.
  virtual bool STDMETHODCALLTYPE Receive(IAudioSpectrum* spectrum) = 0;
};

struct IAudioInformationExtracter : public IUnknown {
  virtual bool STDMETHODCALLTYPE Open(const wchar_t* path) = 0;
  virtual bool STDMETHODCALLTYPE Seek(double seconds) = 0;
  // Null out-pointers are skipped; nothing is written without an open file.
  virtual void STDMETHODCALLTYPE GetFormat(int* bits_per_sample,
                                           int* channels,
                                           int* samples_per_sec,
                                           int64_t* total_frames,
                                           int* bit_rate) = 0;
  // Decodes to 16-bit mono at `samples_per_sec` (the only supported output)
  // into `receiver`, an IAudioSampleReceiver.
  virtual bool STDMETHODCALLTYPE ExtractResampled(int bits_per_sample,
                                                  int channels,
                                                  int samples_per_sec,
                                                  bool down_mix,
                                                  IUnknown* receiver) = 0;
  // Spectra of `fft_size` points of each mapped channel; targets[i], an
  // IAudioSpectrumReceiver, receives those of channel_map[i].
  virtual bool STDMETHODCALLTYPE ExtractSpectrum(const int* channel_map,
                                                 int count,
                                                 int fft_size,
                                                 IUnknown** targets) = 0;
  // One channel (count must be 1) as 16-bit mono into receivers[0].
  virtual bool STDMETHODCALLTYPE ExtractChannel(const int* channel_map,
                                                int count,
                                                int unused,
                                                IUnknown** receivers) = 0;
};

#endif  // KESTREL_AUDIO_ANALYSIS_INTERFACES_H_
