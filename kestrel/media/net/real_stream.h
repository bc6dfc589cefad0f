// The RealMedia flavour of the RTSP stream: the client answers the server's
// challenge, builds a RealMedia file header from the description, subscribes
// to the stream rules that fit its bandwidth and rewrites each RDT packet as
// a RealMedia media packet, so reads see a RealMedia file.

#ifndef KESTREL_MEDIA_NET_REAL_STREAM_H_
#define KESTREL_MEDIA_NET_REAL_STREAM_H_

#include <stdint.h>

#include <string>

#include "kestrel/media/net/net_stream.h"
#include "kestrel/media/net/rtsp_header.h"

struct rmff_header;

constexpr int32_t kRealDefaultBandwidth = 10485800;
// RDT packets are rewritten with a 16-bit length, so larger ones are
// refused.
constexpr uint32_t kMaxRdtPacketSize = 0xFFFF - 2;

// The probe: OPTIONS as a RealMedia player. The response goes to
// |response|; its status code, or -1.
int real_options_request(net_stream* stream, rtsp_header* response);
// DESCRIBE, SETUP, SET_PARAMETER and PLAY: 1 with the record's header
// built, or -1.
int real_session(net_stream* stream);
int32_t real_read(net_stream* stream, char* buffer, int32_t length);

// The answer to a server challenge (may be null): 40 characters, and its
// 10-character checksum.
void real_calc_response(const char* challenge,
                        std::string* response,
                        std::string* checksum);
// The file header for a description and the subscription to its matching
// rules; null when the description cannot be read.
rmff_header* real_build_header(const std::string& description,
                               int32_t bandwidth,
                               std::string* subscription);

#endif  // KESTREL_MEDIA_NET_REAL_STREAM_H_
