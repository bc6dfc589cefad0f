// The codec module's "ASF Splitter" row over a file's bytes.

#include "codec_row_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return codec_fuzz::FuzzSplitterRow(L"ASF Splitter", data, size);
}
