// The descriptions RTSP servers answer DESCRIBE with: a Windows Media one
// carrying an ASF header, a RealMedia one from which a RealMedia file
// header, its codec data and the rule subscription are built, and the rule
// books inside.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "kestrel/media/net/asm_rule.h"
#include "kestrel/media/net/real_stream.h"
#include "kestrel/media/net/rmff_header.h"
#include "kestrel/media/net/wms_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20)
    return 0;
  FuzzInput input(data, size);
  const int32_t bandwidth = input.Take<int32_t>();
  const std::string text = input.TakeRest();

  wms_sdp wms;
  wms_parse_sdp(text, &wms);

  std::string subscription;
  if (rmff_header* header = real_build_header(text, bandwidth, &subscription)) {
    std::vector<unsigned char> bytes;
    rmff_dump_header(header, &bytes);
    if (bytes.size() != header->prop.data_offset + kRmffDataHeaderSize &&
        header->prop.data_offset < 0x7FFFFFFF) {
      __builtin_trap();
    }
    free_rmff_header(header);
  }

  for (int rule : asm_match_rules(text.c_str(), bandwidth)) {
    if (rule < 0)
      __builtin_trap();
  }
  return 0;
}
