// The RTSP stream of the network stream engine. One TCP connection carries
// the requests, the server's answers and requests, and the media, which is
// interleaved with them. An OPTIONS probe tells the server kind: RealMedia
// servers (rdt_stream) and Windows Media servers (wms_stream) each run
// their own session and framing; both deliver a media file's header first
// and its packets after, as if the file were read.

#ifndef KESTREL_MEDIA_NET_RTSP_STREAM_H_
#define KESTREL_MEDIA_NET_RTSP_STREAM_H_

#include <stdint.h>

#include <string>

#include "kestrel/media/net/net_stream.h"
#include "kestrel/media/net/rtsp_header.h"

enum {
  RTSP_KIND_UNKNOWN = 0,
  RTSP_KIND_REAL = 1,
  RTSP_KIND_WMS = 2,
};

constexpr int32_t kRtspDefaultPort = 554;
// A message body (a description, a notice) larger than this ends the
// session instead of being read.
constexpr int32_t kMaxRtspBodySize = 1024 * 1024;

struct rmff_header;
struct asf_info;

struct rtsp_record {
  int32_t server_kind;
  char* base_url;
  char* server_name;
  uint32_t cseq;  // The number the next request carries.
  char* session;
  char* etag;
  char* challenge;
  uint32_t last_timestamp;
  int32_t last_stream;
  // By server kind; owned.
  rmff_header* real_header;
  asf_info* asf_header;
  int32_t (*read)(net_stream* stream, char* buffer, int32_t length);
};

net_stream* new_rtsp_stream(parsed_url* url, stream_options* options);
rtsp_record* rtsp_get_record(net_stream* stream);

// Connects the stream's socket (proxies first when set): the socket or -1.
int rtsp_connect(net_stream* stream);

// A request to |target| carrying the record's CSeq and, once known, its
// session; null when out of memory.
rtsp_header* rtsp_new_request(net_stream* stream,
                              const char* method,
                              const char* target);
// Serialises, logs and sends |request| and counts the CSeq on: the send's
// result.
int rtsp_send_request(net_stream* stream, rtsp_header* request);
// Answers a request of the server with 200 OK.
int rtsp_send_ok(net_stream* stream, uint32_t cseq);

// Reads a message into |header| and parses it; its fields update the
// record. The status code (or the server request's code), or -1.
int rtsp_recv_header(rtsp_header* header, net_stream* stream);
void rtsp_process_fields(rtsp_record* record, rtsp_header* header);
// Reads the "Content-Length" body of a received message: false when it is
// too large or does not arrive.
bool rtsp_read_body(net_stream* stream, rtsp_header* header, std::string* body);
// Reads a response and throws its body away: its status code, or -1.
int rtsp_read_response(net_stream* stream);

// Prints the "Alert" a server put in a refusal, if any.
void rtsp_print_alert(rtsp_header* response);

void rtsp_add_range(rtsp_header* request, const char* range);
void rtsp_add_speed(rtsp_header* request, const char* speed);

// True when the 8 bytes that came where media was expected begin an RTSP
// message instead.
bool rtsp_starts_message(const char* bytes);
// Reads such a message (its first 8 bytes given back to the connection)
// and acts on it: the server's requests are answered, except an
// end-of-file notice when |end_notice| is set, which finishes the stream.
// 0, or -1 when the message is unreadable.
int rtsp_handle_stream_message(net_stream* stream,
                               const char* first_bytes,
                               bool end_notice);

#endif  // KESTREL_MEDIA_NET_RTSP_STREAM_H_
