// HTTP messages of the network stream engine: a request built field by field
// and serialised, and a response parsed from the bytes a server sent.

#ifndef KESTREL_MEDIA_NET_HTTP_HEADER_H_
#define KESTREL_MEDIA_NET_HTTP_HEADER_H_

#include <stdint.h>
#include <stdlib.h>

#include <new>
#include <string>

#include "kestrel/media/net/net_text.h"

// A response header larger than this is refused instead of growing without
// end.
constexpr int32_t kMaxHttpHeaderSize = 64 * 1024;

struct http_header {
  char* protocol;
  char* method;
  char* target;
  int32_t status_code;
  char* reason;
  int32_t minor_version;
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

http_header* new_http_header();
void free_http_header(http_header* header);

void http_add_field(http_header* header, const char* line);
// Escapes |text| as an address.
void http_set_target(http_header* header, const char* text);
void http_set_method(http_header* header, const char* method);
// Serialises the request into the buffer; the buffer, or null.
char* http_build_request(http_header* header);
// Appends received bytes to the response buffer; false when out of memory.
bool http_append_bytes(http_header* header, const char* bytes, int32_t length);
// True when the buffer holds the blank line that ends a header.
bool http_header_complete(const http_header* header);
// Parses the buffer once: 0 on success, -1 on a malformed response.
int http_parse_header(http_header* header);
// The value of the first field named |name| (case-insensitive), blanks
// after the colon skipped; null when none. http_next_field continues after
// the previous match of the same name.
const char* http_get_field(http_header* header, const char* name);
const char* http_next_field(http_header* header);
// "Authorization: Basic " with user ":" password; false on overflow.
bool http_add_basic_auth(http_header* header,
                         const char* user,
                         const char* password);

// RTSP messages keep their field lines and received bytes as HTTP ones do, so
// both message kinds share these on their members.

// Appends a copy of |line| to the |*count| lines of |*fields|.
void net_add_field_line(char*** fields, int32_t* count, const char* line);
// Stores |first_line| (line end included), the field lines and the blank
// line ending them as |*buffer|; the buffer, or null.
char* net_store_request(const std::string& first_line,
                        char* const* fields,
                        int32_t count,
                        char** buffer,
                        int32_t* buffer_length);
// Appends received bytes, keeping the buffer terminated; false when out of
// memory.
bool net_append_received(char** buffer,
                         int32_t* buffer_length,
                         const char* bytes,
                         int32_t length);
// True when the bytes hold the blank line that ends a header.
bool net_holds_header_end(const char* buffer, int32_t length);

// The parts of a received HTTP or RTSP header both parsers read. Nothing
// lies past |limit|, so body bytes never become the first line or fields.
struct NetHeaderView {
  // The blank line ending the header (CRLF CRLF or a bare LF LF, whichever
  // comes first) and its length; null while it has not arrived.
  const char* header_end;
  int32_t end_length;
  // Past the blank line, or the buffer's end while there is none.
  const char* limit;
  // The end of the first line, at most |limit|; the first space on that
  // line, or null.
  const char* line_end;
  const char* space;
};
NetHeaderView net_view_header(const char* buffer, int32_t length);
// The status code whose digits start at |number|, read up to |end|.
int32_t net_read_status_code(const char* number, const char* end);
// A copy of the reason phrase after the status code of the view's first
// line (empty when the line holds none); null when out of memory.
char* net_copy_reason(const NetHeaderView& view);
// The field lines after the view's first line, up to the blank line; false
// when out of memory.
bool net_parse_header_fields(const NetHeaderView& view,
                             char*** fields,
                             int32_t* count);
// Adds each line from |cursor| up to |header_end| as a field, stopping at the
// first empty one; false when out of memory.
bool net_parse_field_lines(const char* cursor,
                           const char* header_end,
                           char*** fields,
                           int32_t* count);
// The value of the first field at or after |from| named |name|
// (case-insensitive), blanks after the colon skipped, or null; a line without
// a colon ends the search. |*cursor| is left past the match (or at |count|).
const char* net_find_field(char* const* fields,
                           int32_t count,
                           const char* name,
                           int32_t from,
                           int32_t* cursor);

// The making and freeing both message kinds share: HTTP and RTSP headers
// hold the same text members, fields and receive buffer.
template <typename Header>
Header* NewMessageHeader() {
  Header* header = new (std::nothrow) Header();
  if (header)
    header->buffer = static_cast<char*>(net_calloc(1));
  if (header && !header->buffer) {
    delete header;
    return nullptr;
  }
  return header;
}

template <typename Header>
void FreeMessageHeader(Header* header) {
  if (!header)
    return;
  free(header->protocol);
  free(header->method);
  free(header->target);
  free(header->reason);
  for (int32_t i = 0; i < header->field_count; ++i)
    free(header->fields[i]);
  free(header->fields);
  free(header->search_name);
  free(header->buffer);
  delete header;
}

#endif  // KESTREL_MEDIA_NET_HTTP_HEADER_H_
