/*
 * Forwards each decoder call to one extractor, adding only creation with a first reference and a
 * position of -1 while no graph exists.
 */
#include "kestrel/engine/decoding/decoder_ex.h"

// static
HRESULT DecoderEx::Create(IDecoderEx** out) {
  if (!out)
    return E_POINTER;
  DecoderEx* decoder = new DecoderEx;
  IDecoderEx* face = decoder;
  face->AddRef();
  *out = face;
  return S_OK;
}

DecoderEx::DecoderEx() = default;

DecoderEx::~DecoderEx() = default;

bool DecoderEx::Open(const wchar_t* path) {
  return extractor_.Open(path);
}

void DecoderEx::Seek(int64_t position) {
  extractor_.Seek(position);
}

int64_t DecoderEx::GetPosition() {
  // Asked first, so that a missing graph reads as -1 and not as a place in a stream.
  if (!extractor_.has_graph())
    return -1;
  return extractor_.GetPosition();
}

int DecoderEx::Read(void* buffer, int length) {
  return extractor_.Read(buffer, length);
}

void DecoderEx::GetFormat(CoreMediaInfo* info) {
  extractor_.GetFormat(info);
}
