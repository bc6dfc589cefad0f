// The codec module's "MIDI Splitter" row over a file's bytes.

#include "codec_row_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return codec_fuzz::FuzzSplitterRow(L"MIDI Splitter", data, size);
}
