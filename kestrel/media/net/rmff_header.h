// The header of a RealMedia file (RMFF) as the RTSP stream builds it from a
// server's description: file header, properties, content description, one
// media properties chunk per stream and the data chunk header. All numbers
// are written big-endian.

#ifndef KESTREL_MEDIA_NET_RMFF_HEADER_H_
#define KESTREL_MEDIA_NET_RMFF_HEADER_H_

#include <stdint.h>

#include <string>
#include <vector>

constexpr uint32_t kRmffFileHeaderSize = 18;
constexpr uint32_t kRmffPropSize = 50;
constexpr uint32_t kRmffDataHeaderSize = 18;
constexpr int kRmffPacketHeaderSize = 12;

struct rmff_fileheader {
  uint32_t size;
  uint16_t object_version;
  uint32_t file_version;
  uint32_t num_headers;
};

struct rmff_prop {
  uint32_t size;
  uint32_t max_bit_rate;
  uint32_t avg_bit_rate;
  uint32_t max_packet_size;
  uint32_t avg_packet_size;
  uint32_t num_packets;
  uint32_t duration;
  uint32_t preroll;
  uint32_t index_offset;
  uint32_t data_offset;
  uint16_t num_streams;
  uint16_t flags;
};

struct rmff_cont {
  uint32_t size;
  std::string title;
  std::string author;
  std::string copyright;
  std::string comment;
};

struct rmff_mdpr {
  uint32_t size;
  uint16_t stream_number;
  uint32_t max_bit_rate;
  uint32_t avg_bit_rate;
  uint32_t max_packet_size;
  uint32_t avg_packet_size;
  uint32_t start_time;
  uint32_t preroll;
  uint32_t duration;
  std::string stream_name;  // At most 255 bytes are written.
  std::string mime_type;    // At most 255 bytes are written.
  std::vector<unsigned char> type_specific;
};

struct rmff_data {
  uint32_t size;
  uint32_t num_packets;
  uint32_t next_data_header;
};

struct rmff_header {
  bool has_fileheader = false;
  bool has_prop = false;
  bool has_cont = false;
  bool has_data = false;
  rmff_fileheader fileheader = {};
  rmff_prop prop = {};
  rmff_cont cont;
  std::vector<rmff_mdpr> streams;
  rmff_data data = {};
};

void free_rmff_header(rmff_header* header);

// Sizes a content description and a stream's media properties by their
// texts.
void rmff_size_cont(rmff_cont* cont);
void rmff_size_mdpr(rmff_mdpr* mdpr);

// Makes the counts, sizes and offsets agree: chunk count, data offset and,
// when unknown, the packet counts and data size.
void rmff_fix_header(rmff_header* header);
// The serialised header, ending with the data chunk header.
void rmff_dump_header(const rmff_header* header,
                      std::vector<unsigned char>* out);

// Writes the 12-byte media packet header.
void rmff_packet_header(unsigned char* out,
                        uint16_t length,
                        uint16_t stream_number,
                        uint32_t timestamp,
                        unsigned char flags);

// The largest packet timestamp (ms) of the RealMedia file at |path| and the
// offset of that packet, both 0 when the file cannot be resumed.
void rm_resume_info(const char* path, uint32_t* timestamp, int64_t* offset);

#endif  // KESTREL_MEDIA_NET_RMFF_HEADER_H_
