// The codec module's "FLAC Splitter" row over a file's bytes.

#include "codec_row_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return codec_fuzz::FuzzSplitterRow(L"FLAC Splitter", data, size);
}
