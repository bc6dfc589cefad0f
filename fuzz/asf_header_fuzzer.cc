// The ASF header a Windows Media server sends before its media, as the
// player core's network stream engine reads it, and the header of one data
// packet.

#include <stddef.h>
#include <stdint.h>

#include "kestrel/media/net/asf_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1 << 20))
    return 0;
  const int32_t bandwidth =
      static_cast<int32_t>(data[0] | (data[1] << 8) | (data[2] << 16));
  asf_info* info = new_asf_info();
  if (asf_parse_header(info, bandwidth, data + 3, static_cast<int>(size - 3)) >
      0) {
    const asf_stream_choice* choice = info->choice;
    if (choice->audio_count > kMaxAsfStreams ||
        choice->video_count > kMaxAsfStreams) {
      __builtin_trap();
    }
  }
  free_asf_info(info);
  uint32_t send_time = 0;
  asf_packet_send_time(data, static_cast<int>(size), &send_time);
  return 0;
}
