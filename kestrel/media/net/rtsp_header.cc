/*
 * Builds outgoing RTSP requests and parses received messages, both through one rtsp_header and its
 * single buffer. To send, the request line and fields are set and then serialised; to receive,
 * bytes are appended until the header is complete, then parsed once into status, fields and body.
 * Field lookups share one stored name and cursor, so only one search can be in progress per
 * header.
 */
#include "kestrel/media/net/rtsp_header.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <new>
#include <string>

#include "kestrel/media/net/http_header.h"
#include "kestrel/media/net/net_log.h"
#include "kestrel/media/net/net_text.h"

namespace {

// The code a request of the server is known by, or -1.
int32_t ServerRequestCode(const char* method) {
  // Matching is case-sensitive. The codes are below 100, so they cannot be mistaken for the
  // three-digit status codes of RTSP responses.
  if (strcmp(method, "SET_PARAMETER") == 0)
    return RTSP_SERVER_SET_PARAMETER;
  if (strcmp(method, "OPTIONS") == 0)
    return RTSP_SERVER_OPTIONS;
  if (strcmp(method, "ANNOUNCE") == 0)
    return RTSP_SERVER_ANNOUNCE;
  return -1;
}

}  // namespace

rtsp_header* new_rtsp_header() {
  return NewMessageHeader<rtsp_header>();
}

void free_rtsp_header(rtsp_header* header) {
  FreeMessageHeader(header);
}

void rtsp_add_field(rtsp_header* header, const char* line) {
  if (!header)
    return;
  net_add_field_line(&header->fields, &header->field_count, line);
}

void rtsp_set_request(rtsp_header* header,
                      const char* method,
                      const char* target) {
  // The method goes into protocol as well because rtsp_build_request starts the request line from
  // there: "OPTIONS" with target "*" becomes "OPTIONS * RTSP/1.0".
  net_set_text(&header->protocol, method);
  net_set_text(&header->method, method);
  net_set_text(&header->target, target);
}

char* rtsp_build_request(rtsp_header* header) {
  std::string request;
  request += header->protocol ? header->protocol : "";
  request += ' ';
  request += header->target ? header->target : "";
  request += " RTSP/1.0\r\n";
  return net_store_request(request, header->fields, header->field_count,
                           &header->buffer, &header->buffer_length);
}

bool rtsp_append_bytes(rtsp_header* header, const char* bytes, int32_t length) {
  return net_append_received(&header->buffer, &header->buffer_length, bytes,
                             length);
}

bool rtsp_header_complete(const rtsp_header* header) {
  return net_holds_header_end(header->buffer, header->buffer_length);
}

int rtsp_parse_header(rtsp_header* header) {
  if (!header || !header->buffer)
    return -1;
  // Set only after a full success, so a failed parse can be tried again once more bytes have
  // arrived, while bytes added after a success are not parsed.
  if (header->parsed)
    return 0;
  const char* buffer = header->buffer;
  const NetHeaderView view = net_view_header(buffer, header->buffer_length);
  if (!view.space) {
    print_message(MSGL_ERROR, "Malformed answer : No %%20 separator\n");
    return -1;
  }
  // An earlier failed attempt may have left copies here. Both are replaced before either is
  // checked.
  free(header->protocol);
  free(header->method);
  header->protocol = net_copy_range(buffer, view.space);
  header->method = net_copy_range(buffer, view.space);
  if (!header->protocol || !header->method)
    return -1;
  if (strncasecmp(header->protocol, "RTSP", 4) == 0) {
    const char* number = view.space + 1;
    if (number >= view.line_end || *number < '0' || *number > '9') {
      print_message(MSGL_ERROR, "Malformed answer : No rtsp status code!!\n");
      return -1;
    }
    header->status_code = net_read_status_code(number, view.line_end);
    if (view.line_end >= view.limit) {
      print_message(MSGL_ERROR,
                    "Malformed answer : unable to get reason_phrase\n");
      return -1;
    }
    free(header->reason);
    header->reason = net_copy_reason(view);
  } else {
    // In a server's request the first word is the method: "SET_PARAMETER * RTSP/1.0" gives status
    // 10 and target "*".
    header->status_code = ServerRequestCode(header->protocol);
    if (header->status_code < 0) {
      print_message(MSGL_ERROR, "Protocol not RTSP, server says '%s'\n",
                    header->protocol);
      return -1;
    }
    const char* target = view.space + 1;
    const char* target_end = target;
    while (target_end < view.line_end && *target_end != ' ')
      ++target_end;
    free(header->target);
    header->target = net_copy_range(target, target_end);
  }
  if (!view.header_end) {
    print_message(MSGL_ERROR, "Header may be incomplete!\n");
    return -1;
  }
  if (!net_parse_header_fields(view, &header->fields, &header->field_count))
    return -1;
  // The body shares the buffer's memory and is not a separate allocation. With 120 bytes held and
  // the blank line ending at 100, body_length is 20, which may be less than Content-Length
  // announces.
  header->body = const_cast<char*>(view.header_end) + view.end_length;
  header->body_length =
      static_cast<int32_t>(buffer + header->buffer_length - header->body);
  header->parsed = 1;
  return 0;
}

const char* rtsp_get_field(rtsp_header* header, const char* name) {
  if (!header || !name)
    return nullptr;
  // The name is copied so that rtsp_next_field can go on without the caller's string.
  net_set_text(&header->search_name, name);
  if (!header->search_name)
    return nullptr;
  return net_find_field(header->fields, header->field_count,
                        header->search_name, 0, &header->search_cursor);
}

const char* rtsp_next_field(rtsp_header* header) {
  if (!header || !header->search_name)
    return nullptr;
  return net_find_field(header->fields, header->field_count,
                        header->search_name, header->search_cursor,
                        &header->search_cursor);
}

// Runs its own rtsp_get_field, so calling it in the middle of an rtsp_next_field loop redirects
// that loop to "Content-Length".
int32_t rtsp_content_length(rtsp_header* header) {
  const char* value = rtsp_get_field(header, "Content-Length");
  if (!value)
    return 0;
  char* end = nullptr;
  const long long length = strtoll(value, &end, 10);
  // No digits, zero and negative values all give 0. Text after the digits is ignored, so "42
  // bytes" gives 42, and larger values are capped to fit int32_t.
  if (end == value || length <= 0)
    return 0;
  return length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(length);
}
