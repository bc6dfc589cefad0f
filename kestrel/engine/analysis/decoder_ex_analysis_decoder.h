// File analysis's decoder served by the library's decoder object.

#ifndef KESTREL_ENGINE_ANALYSIS_DECODER_EX_ANALYSIS_DECODER_H_
#define KESTREL_ENGINE_ANALYSIS_DECODER_EX_ANALYSIS_DECODER_H_

#include "kestrel/decoder_ex_interface.h"
#include "kestrel/engine/analysis/analysis_decoder.h"
#include "kestrel/foundation/com_ptr.h"

class DecoderExAnalysisDecoder : public AnalysisDecoder {
 public:
  // Takes a reference on |decoder|.
  explicit DecoderExAnalysisDecoder(IDecoderEx* decoder);
  ~DecoderExAnalysisDecoder() override;

  // Each made decoder owns a new decoder object; null when none can be
  // made.
  static AnalysisDecoderFactory Factory();

  bool Open(const wchar_t* path) override;
  void Seek(int64_t position) override;
  int Read(void* buffer, int length) override;
  bool GetFormat(Format* format) override;

 private:
  const ComPtr<IDecoderEx> decoder_;
  bool opened_ = false;
};

#endif  // KESTREL_ENGINE_ANALYSIS_DECODER_EX_ANALYSIS_DECODER_H_
