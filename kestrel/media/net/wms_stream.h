// The Windows Media flavour of the RTSP stream: the description carries the
// whole ASF header in Base64; the chosen audio and video streams are set up
// interleaved on the RTSP connection, and each RTP packet is turned back
// into an ASF data packet padded to the header's packet size, so reads see
// an ASF file.

#ifndef KESTREL_MEDIA_NET_WMS_STREAM_H_
#define KESTREL_MEDIA_NET_WMS_STREAM_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "kestrel/media/net/net_stream.h"

struct wms_media {
  std::string media;          // The "m=" value.
  std::string control;        // "a=control:".
  int32_t stream_number = 0;  // "a=stream:".
};

struct wms_sdp {
  std::vector<unsigned char> asf_header;
  std::vector<wms_media> media;
};

// Parses a description: false when a media section lacks its "m=" line.
bool wms_parse_sdp(const std::string& text, wms_sdp* sdp);

// 1 when the session plays (the ASF header pending in the receive buffer),
// 0 when DESCRIBE got no answer at all, -1 otherwise.
int wms_session(net_stream* stream);
int32_t wms_read(net_stream* stream, char* buffer, int32_t length);

// The size of ASF data in an interleaved packet whose bytes 1-3 give
// |size|, given the RTP header's first byte and the ASF payload header's
// first byte: negative when the announced headers do not fit.
int32_t wms_payload_length(uint32_t size,
                           unsigned char rtp_first,
                           unsigned char asf_first);

#endif  // KESTREL_MEDIA_NET_WMS_STREAM_H_
