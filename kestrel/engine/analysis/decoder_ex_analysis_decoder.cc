/*
 * Passes file analysis calls on to a decoder object and translates its media info into the
 * analysis format.
 */
#include "kestrel/engine/analysis/decoder_ex_analysis_decoder.h"

#include "kestrel/engine/decoding/decoder_ex.h"

DecoderExAnalysisDecoder::DecoderExAnalysisDecoder(IDecoderEx* decoder)
    : decoder_(decoder) {}

DecoderExAnalysisDecoder::~DecoderExAnalysisDecoder() = default;

// static
AnalysisDecoderFactory DecoderExAnalysisDecoder::Factory() {
  return []() -> std::unique_ptr<AnalysisDecoder> {
    IDecoderEx* decoder = nullptr;
    if (FAILED(DecoderEx::Create(&decoder)) || !decoder)
      return nullptr;
    // Takes over the reference from Create. The new wrapper adds its own, so once this one is
    // released the wrapper alone keeps the decoder alive.
    ComPtr<IDecoderEx> hold(decoder, false);
    return std::make_unique<DecoderExAnalysisDecoder>(decoder);
  };
}

bool DecoderExAnalysisDecoder::Open(const wchar_t* path) {
  // Follows the latest attempt: a failed open after a good one makes GetFormat return false again.
  opened_ = decoder_->Open(path);
  return opened_;
}

void DecoderExAnalysisDecoder::Seek(int64_t position) {
  decoder_->Seek(position);
}

int DecoderExAnalysisDecoder::Read(void* buffer, int length) {
  return decoder_->Read(buffer, length);
}

bool DecoderExAnalysisDecoder::GetFormat(Format* format) {
  if (!opened_ || !format)
    return false;
  CoreMediaInfo info = {};
  decoder_->GetFormat(&info);
  format->bits_per_sample = info.bits_per_sample;
  format->channels = info.channels;
  format->samples_per_sec = info.sample_rate;
  format->bit_rate = info.bit_rate;
  format->duration = info.duration;
  return true;
}
