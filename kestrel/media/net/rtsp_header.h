// RTSP messages of the network stream engine: a request built field by
// field and serialised, and a message a server sent (a response to us or a
// request of its own) parsed from its bytes.

#ifndef KESTREL_MEDIA_NET_RTSP_HEADER_H_
#define KESTREL_MEDIA_NET_RTSP_HEADER_H_

#include <stdint.h>

// A message header larger than this is refused instead of growing without
// end.
constexpr int32_t kMaxRtspHeaderSize = 64 * 1024;

// Status codes given to requests a server sends.
enum {
  RTSP_SERVER_SET_PARAMETER = 10,
  RTSP_SERVER_OPTIONS = 20,
  RTSP_SERVER_ANNOUNCE = 30,
};

struct rtsp_header {
  char* protocol;  // "RTSP/1.0" in a response, the method in a request.
  char* method;    // A copy of |protocol|.
  char* target;
  int32_t status_code;
  char* reason;
  char** fields;
  int32_t field_count;
  char* search_name;
  int32_t search_cursor;
  char* body;  // Points into |buffer|.
  int32_t body_length;
  char* buffer;  // Always zero-terminated past |buffer_length|.
  int32_t buffer_length;
  int32_t parsed;
};

rtsp_header* new_rtsp_header();
void free_rtsp_header(rtsp_header* header);

void rtsp_add_field(rtsp_header* header, const char* line);
void rtsp_set_request(rtsp_header* header,
                      const char* method,
                      const char* target);
// Serialises the request into the buffer; the buffer, or null.
char* rtsp_build_request(rtsp_header* header);

// Appends received bytes; false when out of memory.
bool rtsp_append_bytes(rtsp_header* header, const char* bytes, int32_t length);
// True when the buffer holds the blank line that ends a header.
bool rtsp_header_complete(const rtsp_header* header);
// Parses the buffer once: 0 on success, -1 on a malformed message.
int rtsp_parse_header(rtsp_header* header);
// The value of the first field named |name| (case-insensitive), blanks
// after the colon skipped; null when none. rtsp_next_field continues after
// the previous match of the same name.
const char* rtsp_get_field(rtsp_header* header, const char* name);
const char* rtsp_next_field(rtsp_header* header);
// "Content-Length" as a non-negative number, 0 when absent or invalid.
int32_t rtsp_content_length(rtsp_header* header);

#endif  // KESTREL_MEDIA_NET_RTSP_HEADER_H_
