#include "kestrel/media/net/http_header.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <new>
#include <string>
#include <vector>

#include "kestrel/media/net/net_log.h"
#include "kestrel/media/net/net_text.h"

http_header* new_http_header() {
  return NewMessageHeader<http_header>();
}

void free_http_header(http_header* header) {
  FreeMessageHeader(header);
}

void http_add_field(http_header* header, const char* line) {
  if (!header)
    return;
  net_add_field_line(&header->fields, &header->field_count, line);
}

void http_set_target(http_header* header, const char* text) {
  char* escaped = url_escape(text);
  free(header->target);
  header->target = escaped;
}

void http_set_method(http_header* header, const char* method) {
  net_set_text(&header->method, method);
}

char* http_build_request(http_header* header) {
  std::string request;
  char line[64];
  request += header->method ? header->method : "GET";
  request += ' ';
  request += header->target && *header->target ? header->target : "/";
  snprintf(line, sizeof(line), " HTTP/1.%d\r\n", header->minor_version);
  request += line;
  return net_store_request(request, header->fields, header->field_count,
                           &header->buffer, &header->buffer_length);
}

bool http_append_bytes(http_header* header, const char* bytes, int32_t length) {
  return net_append_received(&header->buffer, &header->buffer_length, bytes,
                             length);
}

bool http_header_complete(const http_header* header) {
  return net_holds_header_end(header->buffer, header->buffer_length);
}

int http_parse_header(http_header* header) {
  if (!header || !header->buffer)
    return -1;
  if (header->parsed)
    return 0;
  const char* buffer = header->buffer;
  const NetHeaderView view = net_view_header(buffer, header->buffer_length);
  if (!view.space) {
    print_message(MSGL_ERROR, "Malformed answer : No %%20 separator\n");
    return -1;
  }
  free(header->protocol);
  header->protocol = net_copy_range(buffer, view.space);
  if (!header->protocol)
    return -1;
  if (strncasecmp(header->protocol, "HTTP", 4) == 0) {
    if (strlen(header->protocol) < 5 ||
        sscanf(header->protocol + 5, "1.%d", &header->minor_version) != 1) {
      print_message(MSGL_ERROR,
                    "Malformed answer: http minor version unsepcified\n");
    }
  }
  const char* number = view.space + 1;
  if (number >= view.line_end || *number < '0' || *number > '9') {
    print_message(MSGL_ERROR, "Malformed answer : No http status code!!\n");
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
  if (!view.header_end) {
    print_message(MSGL_ERROR, "Header may be incomplete!\n");
    return -1;
  }
  if (!net_parse_header_fields(view, &header->fields, &header->field_count))
    return -1;
  header->body = const_cast<char*>(view.header_end) + view.end_length;
  header->body_length =
      static_cast<int32_t>(buffer + header->buffer_length - header->body);
  header->parsed = 1;
  return 0;
}

const char* http_get_field(http_header* header, const char* name) {
  if (!header || !name)
    return nullptr;
  net_set_text(&header->search_name, name);
  if (!header->search_name)
    return nullptr;
  return net_find_field(header->fields, header->field_count,
                        header->search_name, 0, &header->search_cursor);
}

const char* http_next_field(http_header* header) {
  if (!header || !header->search_name)
    return nullptr;
  return net_find_field(header->fields, header->field_count,
                        header->search_name, header->search_cursor,
                        &header->search_cursor);
}

bool http_add_basic_auth(http_header* header,
                         const char* user,
                         const char* password) {
  const std::string credentials =
      std::string(user ? user : "") + ":" + (password ? password : "");
  std::vector<char> encoded(credentials.size() / 3 * 4 + 8);
  if (base64_encode(reinterpret_cast<const unsigned char*>(credentials.data()),
                    credentials.size(), encoded.data(), encoded.size()) < 0) {
    print_message(MSGL_ERROR, "Base64 output overflow!!\n");
    return false;
  }
  const std::string line =
      std::string("Authorization: Basic ") + encoded.data();
  http_add_field(header, line.c_str());
  return true;
}

void net_add_field_line(char*** fields, int32_t* count, const char* line) {
  if (!line)
    return;
  char* copy = net_strdup(line);
  if (!copy)
    return;
  char** grown = static_cast<char**>(
      realloc(*fields, sizeof(char*) * static_cast<size_t>(*count + 1)));
  if (!grown) {
    print_message(MSGL_ERROR, "could not reallocate memory\n");
    free(copy);
    return;
  }
  *fields = grown;
  (*fields)[(*count)++] = copy;
}

char* net_store_request(const std::string& first_line,
                        char* const* fields,
                        int32_t count,
                        char** buffer,
                        int32_t* buffer_length) {
  std::string request = first_line;
  for (int32_t i = 0; i < count; ++i) {
    request += fields[i];
    request += "\r\n";
  }
  request += "\r\n";
  char* stored = static_cast<char*>(net_calloc(request.size() + 1));
  if (!stored)
    return nullptr;
  memcpy(stored, request.data(), request.size());
  free(*buffer);
  *buffer = stored;
  *buffer_length = static_cast<int32_t>(request.size());
  return stored;
}

bool net_append_received(char** buffer,
                         int32_t* buffer_length,
                         const char* bytes,
                         int32_t length) {
  if (length <= 0)
    return true;
  char* grown =
      static_cast<char*>(realloc(*buffer, static_cast<size_t>(*buffer_length) +
                                              static_cast<size_t>(length) + 1));
  if (!grown) {
    print_message(MSGL_ERROR, "could not reallocate memory\n");
    return false;
  }
  memcpy(grown + *buffer_length, bytes, static_cast<size_t>(length));
  *buffer = grown;
  *buffer_length += length;
  (*buffer)[*buffer_length] = '\0';
  return true;
}

bool net_holds_header_end(const char* buffer, int32_t length) {
  return net_find_bytes(buffer, length, "\r\n\r\n") ||
         net_find_bytes(buffer, length, "\n\n");
}

int32_t net_read_status_code(const char* number, const char* end) {
  long code = 0;
  while (number < end && *number >= '0' && *number <= '9' && code < 100000) {
    code = code * 10 + (*number - '0');
    ++number;
  }
  return static_cast<int32_t>(code);
}

char* net_copy_reason(const NetHeaderView& view) {
  // The status code's three digits and a space come first.
  const char* reason =
      view.space + 5 < view.line_end ? view.space + 5 : view.line_end;
  return net_copy_range(reason, view.line_end);
}

NetHeaderView net_view_header(const char* buffer, int32_t length) {
  NetHeaderView view;
  view.header_end = net_find_bytes(buffer, length, "\r\n\r\n");
  view.end_length = 4;
  const char* bare_end = net_find_bytes(buffer, length, "\n\n");
  if (!view.header_end || (bare_end && bare_end < view.header_end)) {
    view.header_end = bare_end;
    view.end_length = 2;
  }
  view.limit =
      view.header_end ? view.header_end + view.end_length : buffer + length;
  view.line_end = buffer;
  while (view.line_end < view.limit && *view.line_end != '\r' &&
         *view.line_end != '\n') {
    ++view.line_end;
  }
  view.space = static_cast<const char*>(
      memchr(buffer, ' ', static_cast<size_t>(view.line_end - buffer)));
  return view;
}

bool net_parse_header_fields(const NetHeaderView& view,
                             char*** fields,
                             int32_t* count) {
  const char* cursor = view.line_end;
  if (cursor < view.limit && *cursor == '\r' && cursor + 1 < view.limit &&
      cursor[1] == '\n') {
    cursor += 2;
  } else if (cursor < view.limit) {
    ++cursor;
  }
  return net_parse_field_lines(cursor, view.header_end, fields, count);
}

bool net_parse_field_lines(const char* cursor,
                           const char* header_end,
                           char*** fields,
                           int32_t* count) {
  while (cursor < header_end) {
    const char* field_end = cursor;
    while (field_end < header_end && *field_end != '\r' && *field_end != '\n')
      ++field_end;
    if (field_end == cursor)
      break;
    char* field = net_copy_range(cursor, field_end);
    if (!field)
      return false;
    net_add_field_line(fields, count, field);
    free(field);
    cursor = field_end;
    if (cursor < header_end && *cursor == '\r' && cursor + 1 < header_end &&
        cursor[1] == '\n') {
      cursor += 2;
    } else if (cursor < header_end) {
      ++cursor;
    }
  }
  return true;
}

const char* net_find_field(char* const* fields,
                           int32_t count,
                           const char* name,
                           int32_t from,
                           int32_t* cursor) {
  const size_t name_length = strlen(name);
  for (int32_t i = from; i < count; ++i) {
    const char* field = fields[i];
    const char* colon = strchr(field, ':');
    if (!colon)
      break;  // A line without a colon ends the search.
    const size_t field_name_length = static_cast<size_t>(colon - field);
    if (field_name_length == name_length &&
        strncasecmp(field, name, name_length) == 0) {
      *cursor = i + 1;
      const char* value = colon + 1;
      while (*value == ' ' || *value == '\t')
        ++value;
      return value;
    }
  }
  *cursor = count;
  return nullptr;
}
