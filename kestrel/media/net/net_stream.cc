#include "kestrel/media/net/net_stream.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <new>

#include "kestrel/media/net/ftp_stream.h"
#include "kestrel/media/net/http_stream.h"
#include "kestrel/media/net/mmsh_stream.h"
#include "kestrel/media/net/mmst_stream.h"
#include "kestrel/media/net/net_log.h"
#include "kestrel/media/net/net_text.h"
#include "kestrel/media/net/rtsp_stream.h"
#include "platform/winsock.h"

stream_options* new_stream_options() {
  return new (std::nothrow) stream_options();
}

void free_stream_options(stream_options* options) {
  if (!options)
    return;
  free(options->speed);
  free(options->time_range);
  free(options->byte_range);
  free(options->http_proxy);
  free(options->socks_proxy);
  free(options->default_user);
  free(options->default_password);
  delete options;
}

net_stream* new_net_stream_base(parsed_url* url, stream_options* options) {
  net_stream* stream = new (std::nothrow) net_stream();
  if (!stream)
    return nullptr;
  stream->server = new_server_info();
  stream->connection = new_conn_buffer(kStreamBufferSize);
  stream->control = new (std::nothrow) stream_ctrl();
  stream->resume = new (std::nothrow) resume_info();
  if (stream->control) {
    stream->control->buffer = static_cast<char*>(net_calloc(kStreamBufferSize));
    stream->control->buffer_size = kStreamBufferSize;
  }
  stream->url = url;
  stream->options = options;
  if (!stream->server || !stream->connection || !stream->control ||
      !stream->control->buffer || !stream->resume) {
    free_net_stream_base(stream);
    return nullptr;
  }
  return stream;
}

void free_net_stream_base(net_stream* stream) {
  if (!stream)
    return;
  free_server_info(stream->server);
  free_conn_buffer(stream->connection);
  if (stream->control) {
    free(stream->control->buffer);
    free(stream->control->redirect_location);
    delete stream->control;
  }
  delete stream->resume;
  free(stream->local_file);
  delete stream;
}

net_stream* new_net_stream(parsed_url* url, stream_options* options) {
  if (!url || !options)
    return nullptr;
  switch (options->protocol) {
    case PROTOCOL_HTTP:
      return new_http_stream(url, options);
    case PROTOCOL_FTP:
      return new_ftp_stream(url, options);
    case PROTOCOL_MMST:
      return new_mmst_stream(url, options);
    case PROTOCOL_MMSH:
      return new_mmsh_stream(url, options);
    case PROTOCOL_RTSP:
    case PROTOCOL_RTSP_PROBED:
    // The first attempt at an mms address is RTSP to a Windows Media
    // server.
    case PROTOCOL_MMS:
      return new_rtsp_stream(url, options);
    default:
      print_message(MSGL_ERROR, "protocol [ %s:// ] not supported\n",
                    url->scheme ? url->scheme : "");
      return nullptr;
  }
}

void net_stream_abort(net_stream* stream) {
  if (!stream || !stream->connection)
    return;
  stream->connection->aborted = true;
  const int s = stream->connection->socket;
  // Closing here could hand the number to another open while the stream's
  // thread still uses it, and would not wake a blocked receive; shutting
  // down wakes it, and the close operation closes later.
  if (s > 0)
    shutdown(s, SHUT_RDWR);
}

int net_connect_socks_or_direct(net_stream* stream) {
  const server_info* server = stream->server;
  int s = 0;
  if (stream->options->socks_proxy) {
    if (parsed_url* proxy = parse_url(stream->options->socks_proxy)) {
      s = connect_via_proxy(stream->connection, server->connect_host,
                            server->connect_port, proxy->host, proxy->port,
                            proxy->user, proxy->password, PROXY_SOCKS5);
      free_url(proxy);
    }
  }
  if (s <= 0) {
    s = connect_tcp(server->connect_host, server->connect_port,
                    kConnectTimeoutSeconds, stream->connection);
  }
  return s;
}

int net_connect_tunnel_or_direct(net_stream* stream) {
  const server_info* server = stream->server;
  const stream_options* options = stream->options;
  const char* proxy_text =
      options->socks_proxy ? options->socks_proxy : options->http_proxy;
  const int kind = options->socks_proxy ? PROXY_SOCKS5 : PROXY_HTTP_CONNECT;
  int s = 0;
  if (proxy_text) {
    if (parsed_url* proxy = parse_url(proxy_text)) {
      s = connect_via_proxy(stream->connection, server->server_host,
                            server->server_port, proxy->host, proxy->port,
                            proxy->user, proxy->password, kind);
      free_url(proxy);
    }
  }
  if (s <= 0) {
    s = connect_tcp(server->connect_host, server->connect_port,
                    kConnectTimeoutSeconds, stream->connection);
  }
  return s;
}

void net_close_socket(net_stream* stream) {
  const int s = stream->connection->socket;
  if (s > 0)
    closesocket(s);
  stream->connection->socket = -1;
  stream->connection->pushback_count = 0;
  stream->connection->pushback_offset = 0;
}

int32_t net_read_pending_first(net_stream* stream,
                               char* buffer,
                               int32_t length,
                               int32_t* failed,
                               int (*read_more)(net_stream* stream,
                                                char* buffer,
                                                int length)) {
  stream_ctrl* control = stream->control;
  if (*failed)
    return -1;
  int delivered = 0;
  if (control->pending_count > 0) {
    delivered =
        length < control->pending_count ? length : control->pending_count;
    memcpy(buffer, control->buffer + control->pending_offset,
           static_cast<size_t>(delivered));
    control->pending_offset += delivered;
    control->pending_count -= delivered;
    if (control->pending_count == 0)
      control->pending_offset = 0;
    if (delivered == length)
      return delivered;
  }
  if (control->status == STREAM_STATUS_FINISHED)
    return delivered;
  const int n = read_more(stream, buffer + delivered, length - delivered);
  if (n < 0) {
    *failed = 1;
    return delivered > 0 ? delivered : -1;
  }
  return delivered + n;
}

const char* check_byte_range(const char* range, const char* digits_message) {
  const char* hyphen = strchr(range, '-');
  if (!hyphen)
    return "must use '-' to tell range";
  for (const char* c = range; *c; ++c) {
    if (c != hyphen && (*c < '0' || *c > '9'))
      return digits_message;
  }
  return nullptr;
}

int64_t get_filesize(const char* path) {
  struct stat status;
  if (!path || stat(path, &status) != 0) {
    print_message(MSGL_ERROR, "get_filesize %s: stat() error\n",
                  path ? path : "");
    return -1;
  }
  return static_cast<int64_t>(status.st_size);
}
