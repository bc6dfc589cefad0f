// What the network stream engine reads from an ASF header: the file size,
// packet count and packet size of the File Properties Object, the audio and
// video streams and their bit rates, and the one audio and one video stream
// that fit a bandwidth. The header itself is passed on unchanged.

#ifndef KESTREL_MEDIA_NET_ASF_HEADER_H_
#define KESTREL_MEDIA_NET_ASF_HEADER_H_

#include <stdint.h>

// A stream number takes 7 bits, so no header lists more streams.
constexpr int kMaxAsfStreams = 128;
constexpr int kAsfFilePropertiesSize = 80;

struct asf_stream_choice {
  int32_t audio_stream;  // 0 = none.
  int32_t video_stream;  // 0 = none.
  int32_t audio_count;
  int32_t video_count;
  int32_t audio_streams[kMaxAsfStreams];
  int32_t video_streams[kMaxAsfStreams];
  int32_t audio_bitrates[kMaxAsfStreams];
  int32_t video_bitrates[kMaxAsfStreams];
};

struct asf_info {
  unsigned char* header;
  int32_t header_length;
  unsigned char file_properties[kAsfFilePropertiesSize];
  asf_stream_choice* choice;
};

extern const unsigned char kAsfHeaderObject[16];
extern const unsigned char kAsfDataObject[16];
extern const unsigned char kAsfFilePropertiesObject[16];
extern const unsigned char kAsfStreamPropertiesObject[16];
extern const unsigned char kAsfStreamBitratePropertiesObject[16];

asf_info* new_asf_info();
void free_asf_info(asf_info* info);

// The offset of the content of the first object with |guid| at or after
// |start| (its GUID position + 24), or -1.
int asf_find_object(int start,
                    int length,
                    const unsigned char* header,
                    const unsigned char* guid);
// Copies the File Properties Object's 80 content bytes: the maximum data
// packet size, or -1.
int asf_get_file_property(const unsigned char* header,
                          unsigned char* properties,
                          int length);
int asf_choose_streams(asf_stream_choice* choice,
                       const unsigned char* header,
                       int length,
                       int32_t bandwidth);
// Keeps a copy of the header, reads its properties and chooses streams:
// 1, or -1 when the File Properties Object is missing or no stream fits.
int asf_parse_header(asf_info* info,
                     int32_t bandwidth,
                     const unsigned char* header,
                     int length);

// Fields of the File Properties Object's content.
int64_t asf_file_size(const unsigned char* properties);
uint32_t asf_packet_count(const unsigned char* properties);
uint32_t asf_packet_size(const unsigned char* properties);

// The send time (ms) of an ASF data packet whose header starts |packet|
// (|length| bytes): false when the header does not fit.
bool asf_packet_send_time(const unsigned char* packet,
                          int length,
                          uint32_t* send_time);

// The last whole data packet of a partial local ASF file: its send time
// (ms) and offset, both 0 when the file cannot be resumed.
void asf_resume_info(const char* path, uint32_t* send_time, int64_t* offset);

#endif  // KESTREL_MEDIA_NET_ASF_HEADER_H_
