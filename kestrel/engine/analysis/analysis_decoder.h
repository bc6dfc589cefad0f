// What file analysis needs of a decoder: open a file, seek, read decoded
// PCM and tell its format. The library's decoder object serves it through
// an adapter; tests use their own.

#ifndef KESTREL_ENGINE_ANALYSIS_ANALYSIS_DECODER_H_
#define KESTREL_ENGINE_ANALYSIS_ANALYSIS_DECODER_H_

#include <stdint.h>

#include <functional>
#include <memory>

class AnalysisDecoder {
 public:
  struct Format {
    int bits_per_sample = 0;
    int channels = 0;
    int samples_per_sec = 0;
    int bit_rate = 0;      // kbit/s.
    int64_t duration = 0;  // 100-ns units.
  };

  virtual ~AnalysisDecoder() = default;

  virtual bool Open(const wchar_t* path) = 0;
  // Absolute position in 100-ns units.
  virtual void Seek(int64_t position) = 0;
  // Copies up to `length` decoded bytes; the count copied, fewer only at the
  // end of the stream, -1 on failure.
  virtual int Read(void* buffer, int length) = 0;
  // False when nothing is open.
  virtual bool GetFormat(Format* format) = 0;
};

using AnalysisDecoderFactory =
    std::function<std::unique_ptr<AnalysisDecoder>()>;

#endif  // KESTREL_ENGINE_ANALYSIS_ANALYSIS_DECODER_H_
