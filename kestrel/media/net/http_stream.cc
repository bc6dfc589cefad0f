#include "kestrel/media/net/http_stream.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>

#include "kestrel/media/net/net_log.h"
#include "kestrel/media/net/net_text.h"
#include "platform/winsock.h"

namespace {

constexpr int32_t kHeaderReadStep = 1024;

http_record* HttpRecord(net_stream* stream) {
  return static_cast<http_record*>(stream->control->protocol_record);
}

// The range to ask for, or empty; the resume option replaces the options'.
std::string RequestedRange(net_stream* stream) {
  stream_options* options = stream->options;
  if (options->resume && stream->local_file) {
    const int64_t size = get_filesize(stream->local_file);
    if (size < 0) {
      print_message(MSGL_NORMAL,
                    "http resume: no such file \"%s\", not resuming\n",
                    stream->local_file);
      *stream->resume = resume_info();
    } else {
      stream->resume->position = size;
      print_message(MSGL_TRACE,
                    "http resume: start pos: %" PRId64 " [%" PRIx64 "]\n", size,
                    size);
      return std::to_string(static_cast<unsigned long long>(size)) + "-";
    }
  }
  if (options->byte_range) {
    const char* problem = check_byte_range(
        options->byte_range, "http: byterange must be all digits");
    if (problem) {
      print_message(MSGL_ERROR, "invalid byterange \"%s\"\n%s\n",
                    options->byte_range, problem);
      return std::string();
    }
    return options->byte_range;
  }
  return std::string();
}

int32_t http_start(net_stream* stream) {
  stream_ctrl* control = stream->control;
  parsed_url* url = stream->url;
  stream_options* options = stream->options;
  control->status = STREAM_STATUS_START;
  const bool via_proxy = options->http_proxy != nullptr;
  if (via_proxy) {
    set_http_proxy_serverinfo(stream->server, url->host, url->port,
                              options->http_proxy);
  } else {
    set_serverinfo(stream->server, 0, url->host, url->port, nullptr, 80);
  }
  const int s = net_connect_socks_or_direct(stream);
  if (s <= 0)
    return 0;
  stream->connection->socket = s;

  http_header* request = new_http_header();
  if (!request)
    return 0;
  http_add_field(request, "Accept: */*");
  http_add_field(request, "User-Agent: ZAVE");
  if (!http_add_credentials(request, url, options)) {
    free_http_header(request);
    return 0;
  }
  http_set_target(request,
                  via_proxy ? url->url : (url->path ? url->path : "/"));
  char line[300];
  snprintf(line, sizeof(line), "Host: %.220s:%d", stream->server->server_host,
           stream->server->server_port);
  http_add_field(request, line);
  http_add_field(request, "Connection: Close");
  const std::string range = RequestedRange(stream);
  if (!range.empty()) {
    const std::string field = "Range: bytes=" + range;
    http_add_field(request, field.c_str());
  }
  http_set_method(request, "GET");
  http_build_request(request);
  const int sent = http_send_header(stream, request);
  free_http_header(request);
  if (sent <= 0)
    return 0;

  http_header* response = new_http_header();
  if (!response)
    return 0;
  http_recv_header(stream, response);
  if (!http_handle_status(response, stream)) {
    free_http_header(response);
    return 0;
  }
  http_record* record = HttpRecord(stream);
  record->content_length = http_content_length(response);
  record->bytes_received = 0;
  free_http_header(response);
  control->file_size = record->content_length;
  control->status = STREAM_STATUS_STREAMING;
  control->protocol_kind = PROTOCOL_HTTP;
  return 1;
}

int32_t http_read(net_stream* stream, char* buffer, int32_t length) {
  http_record* record = HttpRecord(stream);
  int n = 0;
  if (record->content_length > 0) {
    const int64_t left = record->content_length - record->bytes_received;
    if (left <= 0) {
      stream->control->status = STREAM_STATUS_FINISHED;
      return 0;
    }
    n = recv_data(stream, left < length ? static_cast<int>(left) : length,
                  buffer);
    if (n > 0)
      record->bytes_received += n;
  } else {
    n = recv_data(stream, length, buffer);
  }
  if (n == 0)
    stream->control->status = STREAM_STATUS_FINISHED;
  return n;
}

void http_close(net_stream* stream) {
  if (!stream)
    return;
  net_close_socket(stream);
  delete HttpRecord(stream);
  free_net_stream_base(stream);
}

}  // namespace

net_stream* new_http_stream(parsed_url* url, stream_options* options) {
  net_stream* stream = new_net_stream_base(url, options);
  if (!stream)
    return nullptr;
  http_record* record = new (std::nothrow) http_record();
  if (!record) {
    free_net_stream_base(stream);
    return nullptr;
  }
  stream->control->protocol_record = record;
  stream->start = http_start;
  stream->read = http_read;
  stream->close = http_close;
  return stream;
}

bool http_take_over(net_stream* stream, int64_t content_length) {
  http_record* record = new (std::nothrow) http_record();
  stream->control->protocol_record = record;
  stream->start = http_start;
  stream->read = http_read;
  stream->close = http_close;
  if (!record)
    return false;
  record->content_length = content_length;
  stream->control->file_size = content_length;
  stream->control->status = STREAM_STATUS_STREAMING;
  stream->control->protocol_kind = PROTOCOL_HTTP;
  return true;
}

int http_send_header(net_stream* stream, http_header* header) {
  print_message(MSGL_TRACE, "--- request ---\n%s\n", header->buffer);
  return send_data(stream->connection->socket, header->buffer,
                   header->buffer_length);
}

int http_recv_header(net_stream* stream, http_header* header) {
  char chunk[kHeaderReadStep];
  do {
    if (header->buffer_length >= kMaxHttpHeaderSize) {
      print_message(MSGL_ERROR, "response HTTP header too long\n");
      return -1;
    }
    const int n = recv_data(stream, kHeaderReadStep, chunk);
    if (n <= 0) {
      print_message(MSGL_ERROR,
                    "http_recv_header error: recv_data() returned %d\n", n);
      return -1;
    }
    if (!http_append_bytes(header, chunk, n))
      return -1;
  } while (!http_header_complete(header));
  if (http_parse_header(header) < 0) {
    print_message(MSGL_ERROR, "response HTTP header parse failed\n");
    return -1;
  }
  if (header->body_length > 0) {
    unread_data(stream, header->body_length, header->body);
    header->buffer_length -= header->body_length;
    header->body_length = 0;
  }
  return header->status_code;
}

int http_handle_status(http_header* response, net_stream* stream) {
  stream_ctrl* control = stream->control;
  const int code = response->parsed ? response->status_code : -1;
  if (code < 0) {
    print_message(MSGL_ERROR, "response HTTP header parse failed\n");
    return 0;
  }
  if (stream->options->resume && stream->local_file) {
    if (code == 206) {
      stream->resume->resumed = 1;
      return 1;
    }
    stream->resume->resumed = 0;
    if (code == 416) {
      control->status = STREAM_STATUS_RANGE_REFUSED;
      return 0;
    }
  }
  if (code >= 200 && code <= 299)
    return 1;
  switch (code) {
    case 301:
    case 302:
    case 303:
    case 307: {
      const char* location = http_get_field(response, "Location");
      if (!location) {
        print_message(
            MSGL_ERROR,
            "Location: field does not exist, maybe invalid redirection\n");
        return 0;
      }
      print_message(MSGL_NORMAL, "redirect to %s\n", location);
      net_set_text(&control->redirect_location, location);
      control->status = STREAM_STATUS_REDIRECT;
      return 0;
    }
    case 401: {
      const char* authenticate = http_get_field(response, "WWW-Authenticate");
      const char* realm =
          authenticate ? strstr(authenticate, "realm=") : nullptr;
      if (authenticate) {
        print_message(MSGL_ERROR, "authentication required %s!!\n",
                      realm ? realm + 6 : "");
      } else {
        print_message(MSGL_ERROR, "authentication required!!\n");
      }
      return 0;
    }
    default:
      print_message(MSGL_ERROR, "%d %s\n", code,
                    response->reason ? response->reason : "");
      return 0;
  }
}

bool http_add_credentials(http_header* request,
                          const parsed_url* url,
                          const stream_options* options) {
  const char* user = url->user ? url->user : options->default_user;
  if (!user)
    return true;
  const char* password =
      url->password ? url->password : options->default_password;
  return http_add_basic_auth(request, user, password);
}

int64_t http_content_length(http_header* response) {
  const char* value = http_get_field(response, "Content-Length");
  if (!value)
    return 0;
  char* end = nullptr;
  const long long length = strtoll(value, &end, 10);
  return end != value && length > 0 ? static_cast<int64_t>(length) : 0;
}
