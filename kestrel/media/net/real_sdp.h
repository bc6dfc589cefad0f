// The description a RealMedia server answers DESCRIBE with: texts of the
// presentation and, per stream, its rates, sizes, times, names, codec data
// and rule book.

#ifndef KESTREL_MEDIA_NET_REAL_SDP_H_
#define KESTREL_MEDIA_NET_REAL_SDP_H_

#include <stdint.h>

#include <string>
#include <vector>

struct real_sdp_stream {
  std::string media;  // The "m=" value.
  int32_t stream_number = 0;
  uint32_t max_bit_rate = 0;
  uint32_t avg_bit_rate = 0;
  uint32_t max_packet_size = 0;
  uint32_t avg_packet_size = 0;
  uint32_t start_time = 0;
  uint32_t preroll = 0;
  uint32_t duration = 0;  // In ms.
  std::string stream_name;
  std::string mime_type;
  std::vector<unsigned char> type_specific;
  std::string asm_rule_book;
};

struct real_sdp {
  std::string title;
  std::string author;
  std::string copyright;
  std::string abstract;
  int32_t flags = 0;
  int32_t stream_count = 0;
  std::vector<real_sdp_stream> streams;
};

// False when a stream's lines come without its "m=" line.
bool real_parse_sdp(const std::string& text, real_sdp* sdp);

#endif  // KESTREL_MEDIA_NET_REAL_SDP_H_
