// The in-memory copy of a song as servers fill it: sizes the responses
// announce, blocks at the positions their ranges give, reads and seeks
// from the player, checked against a byte-by-byte model.

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/download/download_stream.h"
#include "fuzz_input.h"

namespace {

// Small sizes, so the model stays cheap; the top of the 32-bit range is
// tried through the ranges alone.
const uint32_t kMaxSize = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  DownloadStream stream(1);
  uint32_t total = 0;
  std::vector<bool> held;
  std::string bytes;
  while (!in.empty()) {
    switch (in.Take<uint8_t>() % 5) {
      case 0: {
        total = in.Take<uint16_t>() % (kMaxSize + 1);
        stream.SetTotalSize(total);
        held.resize(total, false);
        bytes.resize(total, '\0');
        break;
      }
      case 1: {
        const uint32_t position = in.Take<uint32_t>() % (kMaxSize + 2);
        const std::string block = in.TakeBytes(4096);
        const uint32_t length = static_cast<uint32_t>(block.size());
        const bool fits = position <= total && length <= total - position;
        if (stream.Write(position, block.data(), length) != fits)
          __builtin_trap();
        if (fits) {
          std::copy(block.begin(), block.end(), bytes.begin() + position);
          std::fill(held.begin() + position, held.begin() + position + length,
                    true);
        }
        break;
      }
      case 2: {
        const uint32_t position = in.Take<uint32_t>() % (kMaxSize + 2);
        uint32_t expected = 0;
        while (position + expected < total && held[position + expected])
          ++expected;
        if (stream.GetAvailableFrom(position) != expected)
          __builtin_trap();
        std::string out(in.Take<uint16_t>() % 8192, '\0');
        const uint32_t n =
            stream.Read(position, &out[0], static_cast<uint32_t>(out.size()));
        // A read past the end gives nothing, and there is nothing of the
        // model to compare it with (string::compare throws there).
        if (n != std::min<uint32_t>(expected, out.size()) ||
            (n > 0 && out.compare(0, n, bytes, position, n) != 0)) {
          __builtin_trap();
        }
        break;
      }
      case 3: {
        // A range recorded without bytes, anywhere in the 32-bit space.
        stream.AddRange(in.Take<uint32_t>(), in.Take<uint32_t>());
        // Its bytes are unknown: the model can no longer follow reads.
        return 0;
      }
      default: {
        // Ranges never overlap or touch, and none is empty.
        uint32_t last_end = 0;
        bool first = true;
        for (const auto& range : stream.GetRanges()) {
          if (range.second <= range.first ||
              (!first && range.first <= last_end)) {
            __builtin_trap();
          }
          last_end = range.second;
          first = false;
        }
        break;
      }
    }
  }
  return 0;
}
