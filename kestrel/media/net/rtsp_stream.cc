/*
 * Opens, reads and closes an RTSP stream through the callbacks that new_rtsp_stream installs.
 * rtsp_start asks the server for its name with OPTIONS, unless MMS was chosen, and hands over to
 * the Real or the Windows Media flow; the flow runs its session and leaves a reader in the record.
 * rtsp_read first drains the pending bytes of the receive buffer, then calls that reader. The
 * message helpers share the record: requests take their number and session from it, and received
 * headers update it. Each message head must be followed by reading its body, or the next read
 * starts in the wrong place.
 */
#include "kestrel/media/net/rtsp_stream.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <new>
#include <string>
#include <vector>

#include "kestrel/media/net/asf_header.h"
#include "kestrel/media/net/net_log.h"
#include "kestrel/media/net/net_option_text.h"
#include "kestrel/media/net/net_text.h"
#include "kestrel/media/net/real_stream.h"
#include "kestrel/media/net/rmff_header.h"
#include "kestrel/media/net/wms_stream.h"
#include "platform/winsock.h"

namespace {

// One read may reach past the end of a head; rtsp_recv_header gives the surplus back.
constexpr int32_t kHeaderReadStep = 1024;
constexpr char kDefaultRange[] = "Range: npt=0.000-";

// The parentheses ask for value-initialisation, and FreeRecord counts on pointers that were never
// filled being null.
rtsp_record* NewRecord() {
  rtsp_record* record = new (std::nothrow) rtsp_record();
  if (record) {
    record->last_timestamp = 0xFFFFFFFFu;
    record->last_stream = -1;
  }
  return record;
}

// The strings live on the C heap and the record comes from new, hence free() for the one and
// delete for the other. The caller must replace or clear control->protocol_record, which would
// otherwise still point here.
void FreeRecord(rtsp_record* record) {
  if (!record)
    return;
  free(record->base_url);
  free(record->server_name);
  free(record->session);
  free(record->etag);
  free(record->challenge);
  free_rmff_header(record->real_header);
  free_asf_info(record->asf_header);
  delete record;
}

// Leaves |bytes| in the receive buffer as the first thing reads return.
bool SetPending(net_stream* stream, const unsigned char* bytes, int length) {
  stream_ctrl* control = stream->control;
  // Checked before the copy, as |length| comes from a header built out of what the server
  // described. A header that fills the buffer exactly is accepted.
  if (length < 0 || length > control->buffer_size) {
    print_message(MSGL_ERROR, "media header of %d bytes is too large\n",
                  length);
    return false;
  }
  memcpy(control->buffer, bytes, static_cast<size_t>(length));
  control->pending_offset = 0;
  control->pending_count = length;
  return true;
}

// Returns 1 when the stream is ready and -1 otherwise. real_session has to succeed first, because
// the header dumped and measured below is the one in the record.
int StartReal(net_stream* stream, const std::string& location) {
  rtsp_record* record = rtsp_get_record(stream);
  stream_ctrl* control = stream->control;
  if (real_session(stream) < 0) {
    // A server that named another Location in its OPTIONS answer is reported as a redirect rather
    // than as a failed connection.
    if (!location.empty())
      print_message(MSGL_NORMAL, "redirected to %s\n", location.c_str());
    else
      print_message(MSGL_ERROR, "real/helix connection not established\n");
    return -1;
  }
  std::vector<unsigned char> bytes;
  rmff_dump_header(record->real_header, &bytes);
  print_message(MSGL_VERBOSE, "rmff_header_size = %d\n",
                static_cast<int>(bytes.size()));
  // The rebuilt file header becomes the first bytes rtsp_read delivers; packets from real_read
  // follow it.
  if (!SetPending(stream, bytes.data(), static_cast<int>(bytes.size())))
    return -1;
  control->packet_length =
      static_cast<int32_t>(record->real_header->prop.max_packet_size);
  control->file_size = record->real_header->data.size;
  control->total_packets =
      static_cast<int32_t>(record->real_header->data.num_packets);
  record->server_kind = RTSP_KIND_REAL;
  // Set after everything that can fail, so a stream that did not start has no reader and rtsp_read
  // does not call one.
  record->read = real_read;
  control->protocol_kind = PROTOCOL_RTSP_PROBED;
  // From this status on rtsp_close sends a TEARDOWN.
  control->status = STREAM_STATUS_STREAMING;
  return 1;
}

// Returns 1 when the stream is ready and -1 otherwise. STREAM_STATUS_WRONG_PROTOCOL tells the
// caller that another protocol may still work, which a plain -1 does not.
int StartWms(net_stream* stream) {
  stream_ctrl* control = stream->control;
  // The flow begins on a connection of its own with a fresh record.
  net_close_socket(stream);
  // Record pointers fetched before this call are dead from here on, and so is the server name
  // inside the old record.
  FreeRecord(rtsp_get_record(stream));
  rtsp_record* record = NewRecord();
  // Stored even when null, so the stream does not keep the freed record; rtsp_close copes with a
  // missing one.
  control->protocol_record = record;
  free_server_info(stream->server);
  stream->server = new_server_info();
  if (!record || !stream->server)
    return -1;
  const int s = rtsp_connect(stream);
  if (s < 0) {
    print_message(MSGL_ERROR, "rtsp-wms connection not established\n");
    print_message(MSGL_ERROR,
                  "server probably does not accept rtsp\n"
                  "retry using mmst protocol\n");
    control->status = STREAM_STATUS_WRONG_PROTOCOL;
    return -1;
  }
  const int result = wms_session(stream);
  // Zero means the server does not take RTSP, which is worth a retry with another protocol. A
  // negative result is a setup that broke off and leaves the status alone.
  if (result == 0) {
    print_message(MSGL_ERROR,
                  "server probably does not accept rtsp\n"
                  "retry using mmst protocol\n");
    control->status = STREAM_STATUS_WRONG_PROTOCOL;
    return -1;
  }
  if (result < 0) {
    print_message(MSGL_ERROR, "rtsp setup failed\n");
    return -1;
  }
  const unsigned char* properties = record->asf_header->file_properties;
  control->packet_length = static_cast<int32_t>(asf_packet_size(properties));
  control->file_size = asf_file_size(properties);
  control->total_packets = static_cast<int32_t>(asf_packet_count(properties));
  record->server_kind = RTSP_KIND_WMS;
  record->read = wms_read;
  control->protocol_kind = PROTOCOL_MMS;
  control->status = STREAM_STATUS_STREAMING;
  return 1;
}

// Returns 1 when media can be read and -1 on failure. Failures leave the record and any open
// socket in place for rtsp_close to release.
int32_t rtsp_start(net_stream* stream) {
  stream_ctrl* control = stream->control;
  control->status = STREAM_STATUS_START;
  rtsp_record* record = rtsp_get_record(stream);
  std::string location;
  // With MMS asked for there is no probe: the name is filled in by hand so that the choice below
  // lands in StartWms, which connects by itself.
  if (stream->options->protocol == PROTOCOL_MMS) {
    net_set_text(&record->server_name, "WMServer");
  } else {
    const int s = rtsp_connect(stream);
    if (s < 0) {
      print_message(MSGL_ERROR, "cannot establish rtsp connection\n");
      return -1;
    }
    rtsp_header* response = new_rtsp_header();
    if (!response)
      return -1;
    const int code = real_options_request(stream, response);
    // Any status that is not negative passes, a 404 included, since the probe is after the fields
    // and not the success of the request.
    if (code < 0) {
      free_rtsp_header(response);
      print_message(MSGL_ERROR, "rtsp connection failed\n");
      return -1;
    }
    // A body of the probe's answer must not be taken for the next answer.
    std::string body;
    if (!rtsp_read_body(stream, response, &body)) {
      free_rtsp_header(response);
      print_message(MSGL_ERROR, "rtsp connection failed\n");
      return -1;
    }
    // Copied into a string because the field's text belongs to the response freed below.
    if (const char* where = rtsp_get_field(response, "Location"))
      location = where;
    // Without a Server field the challenge still gives a Real server away. "Unknown Server"
    // matches none of the names below and ends in the unsupported message.
    if (!rtsp_get_field(response, "Server")) {
      net_set_text(&record->server_name,
                   rtsp_get_field(response, "RealChallenge1")
                       ? "Real"
                       : "Unknown Server");
    }
    free_rtsp_header(response);
  }
  // The names are matched as case-sensitive substrings, so a version after the name does no harm:
  // "WMServer/9.0" goes to StartWms. Both flows are entered by return, as StartWms frees the text
  // |name| points to.
  const char* name = record->server_name ? record->server_name : "";
  if (strstr(name, "Real") || strstr(name, "Helix"))
    return StartReal(stream, location);
  if (strstr(name, "WMServer"))
    return StartWms(stream);
  print_message(MSGL_ERROR, "server type [%s] not supported\n", name);
  record->server_kind = RTSP_KIND_UNKNOWN;
  return -1;
}

// Fills |buffer| from the pending bytes first and from the reader for the rest. With 300 pending
// and room for 1000, the reader is asked for 700; with room for 100, 100 are copied and 200 stay
// pending. 0 means the end, -1 an error.
int32_t rtsp_read(net_stream* stream, char* buffer, int32_t length) {
  stream_ctrl* control = stream->control;
  if (length <= 0) {
    print_message(MSGL_ERROR, "buffer_size must be bigger than 0\n");
    return -1;
  }
  int32_t from_pending = 0;
  if (control->pending_count > 0) {
    from_pending =
        control->pending_count < length ? control->pending_count : length;
    memcpy(buffer, control->buffer + control->pending_offset,
           static_cast<size_t>(from_pending));
    control->pending_offset += from_pending;
    control->pending_count -= from_pending;
    // Past this point nothing is pending any more, as a smaller copy means that all of it was
    // taken.
    if (from_pending == length)
      return from_pending;
  }
  rtsp_record* record = rtsp_get_record(stream);
  // A finished stream still hands out what was pending; the read after that returns 0.
  if (control->status == STREAM_STATUS_FINISHED || !record->read)
    return from_pending;
  const int32_t n =
      record->read(stream, buffer + from_pending, length - from_pending);
  // Bytes already taken from the receive buffer are delivered; a failure
  // of the rest shows on the next read.
  if (n < 0)
    return from_pending > 0 ? from_pending : -1;
  return from_pending + n;
}

// Accepts null. The TEARDOWN has to go out before the socket is closed, and it needs base_url and
// session, so the record is freed after it.
void rtsp_close(net_stream* stream) {
  if (!stream)
    return;
  rtsp_record* record = rtsp_get_record(stream);
  const int32_t status = stream->control->status;
  // A stream that failed to start has none of these statuses and is closed without a TEARDOWN. A
  // finished one still sends it.
  if (record &&
      (status == STREAM_STATUS_STREAMING || status == STREAM_STATUS_FINISHED ||
       status == STREAM_STATUS_HEADER_CHANGED) &&
      stream->connection->socket > 0) {
    if (rtsp_header* teardown =
            rtsp_new_request(stream, "TEARDOWN", record->base_url)) {
      // Neither the result nor an answer is waited for, as the socket is closed right after.
      rtsp_send_request(stream, teardown);
      free_rtsp_header(teardown);
    }
  }
  net_close_socket(stream);
  FreeRecord(record);
  stream->control->protocol_record = nullptr;
  free_net_stream_base(stream);
}

// Stores a field's value (leading blanks skipped) when it differs.
void StoreField(rtsp_header* header, const char* name, char** target) {
  const char* value = rtsp_get_field(header, name);
  // A message without the field leaves the stored value as it was, so a session given once lasts
  // through later answers that omit it.
  if (!value)
    return;
  while (*value == ' ')
    ++value;
  // |value| has lost its leading blanks here, so the comparison is with the text as it was stored.
  if (!*target || strcmp(*target, value) != 0)
    net_set_text(target, value);
}

}  // namespace

// Allocates and wires up the callbacks without touching the network; connecting is left to
// rtsp_start. On failure it returns null and frees what it had made.
net_stream* new_rtsp_stream(parsed_url* url, stream_options* options) {
  net_stream* stream = new_net_stream_base(url, options);
  if (!stream)
    return nullptr;
  rtsp_record* record = NewRecord();
  if (!record) {
    free_net_stream_base(stream);
    return nullptr;
  }
  stream->control->protocol_record = record;
  stream->start = rtsp_start;
  stream->read = rtsp_read;
  stream->close = rtsp_close;
  return stream;
}

// Fetch the record anew after rtsp_start, because StartWms puts another in its place. The result
// can be null when that replacement failed.
rtsp_record* rtsp_get_record(net_stream* stream) {
  return static_cast<rtsp_record*>(stream->control->protocol_record);
}

// Returns the socket or -1. Also prepares the record for a new connection, so it must run before
// the first request is built.
int rtsp_connect(net_stream* stream) {
  rtsp_record* record = rtsp_get_record(stream);
  parsed_url* url = stream->url;
  set_serverinfo(stream->server, 0, url->host, url->port, nullptr,
                 kRtspDefaultPort);
  // Numbering starts over with each connection: the first request carries "Cseq: 1".
  record->cseq = 1;
  const server_info* server = stream->server;
  char base[2048];
  snprintf(base, sizeof(base), "rtsp://%s:%i%s", server->server_host,
           server->server_port, url->path ? url->path : "");
  net_set_text(&record->base_url, base);

  const int s = net_connect_tunnel_or_direct(stream);
  // 0 counts as a failure too, in line with rtsp_close, which takes a socket above 0 as open.
  if (s <= 0)
    return -1;
  stream->connection->socket = s;
  return s;
}

// Starts a request with its number and, once the server has given one, the session. The caller
// adds further fields, sends it with rtsp_send_request and frees it. The number moves on at
// sending, so build and send one request before building the next.
rtsp_header* rtsp_new_request(net_stream* stream,
                              const char* method,
                              const char* target) {
  rtsp_record* record = rtsp_get_record(stream);
  rtsp_header* request = new_rtsp_header();
  if (!request)
    return nullptr;
  rtsp_set_request(request, method, target);
  char line[64];
  snprintf(line, sizeof(line), "Cseq: %u", record->cseq);
  rtsp_add_field(request, line);
  if (record->session) {
    const std::string session = std::string("Session: ") + record->session;
    rtsp_add_field(request, session.c_str());
  }
  return request;
}

// The request stays with the caller. Counting up here is what lets rtsp_process_fields expect cseq
// - 1 in the answer; a request that cannot be built uses up no number.
int rtsp_send_request(net_stream* stream, rtsp_header* request) {
  if (!rtsp_build_request(request))
    return -1;
  print_message(MSGL_TRACE, "send rtsp request --->\n%s\n", request->buffer);
  const int sent = send_data(stream->connection->socket, request->buffer,
                             request->buffer_length);
  ++rtsp_get_record(stream)->cseq;
  return sent;
}

// Answers a request of the server with the number that request carried. The record's own counter
// stays untouched, as the two sides count separately.
int rtsp_send_ok(net_stream* stream, uint32_t cseq) {
  rtsp_record* record = rtsp_get_record(stream);
  char reply[1200];
  const int length = snprintf(
      reply, sizeof(reply), "%s 200 OK\r\nCseq: %u\r\nSession: %s\r\n\r\n",
      "RTSP/1.0", cseq, record->session ? record->session : "");
  // snprintf returns the length it needed, so 1200 or more means the text was cut. Nothing is sent
  // then, since the client's reply would lack its closing blank line.
  if (length < 0 || length >= static_cast<int>(sizeof(reply)))
    return -1;
  return send_data(stream->connection->socket, reply, length);
}

// Returns the status code, or -1 on failure. The head is collected in steps of up to
// kHeaderReadStep bytes, and what was read beyond the blank line goes back to the stream for
// rtsp_read_body or the media reader.
int rtsp_recv_header(rtsp_header* header, net_stream* stream) {
  char chunk[kHeaderReadStep];
  do {
    // Tested before each read, so a server that sends no blank line cannot make the buffer grow
    // without end.
    if (header->buffer_length >= kMaxRtspHeaderSize) {
      print_message(MSGL_ERROR, "response RTSP header too long\n");
      return -1;
    }
    const int n = recv_data(stream, kHeaderReadStep, chunk);
    if (n <= 0) {
      print_message(MSGL_ERROR,
                    "rtsp_recv_header error: recv_data() returned %d\n", n);
      return -1;
    }
    if (!rtsp_append_bytes(header, chunk, n))
      return -1;
  } while (!rtsp_header_complete(header));
  if (rtsp_parse_header(header) < 0) {
    print_message(MSGL_ERROR, "response RTSP header parse failed\n");
    return -1;
  }
  // If a read of 1024 bytes holds a head of 200, the other 824 are handed back and the length
  // returns to 200. They are handed back first because the NUL goes where they begin.
  if (header->body_length > 0) {
    unread_data(stream, header->body_length, header->body);
    header->buffer_length -= header->body_length;
    header->buffer[header->buffer_length] = '\0';
    header->body_length = 0;
  }
  print_message(MSGL_TRACE, "rtsp message <---\n%s\n", header->buffer);
  rtsp_process_fields(rtsp_get_record(stream), header);
  return header->status_code;
}

// Runs for every head received, requests of the server included. Those carry the server's own
// numbers, so a mismatch is traced and not treated as an error.
void rtsp_process_fields(rtsp_record* record, rtsp_header* header) {
  if (const char* alert = rtsp_get_field(header, "Alert"))
    print_message(MSGL_ERROR, "*** Alert ***\n%s\n", alert);
  if (const char* cseq = rtsp_get_field(header, "Cseq")) {
    const unsigned long number = strtoul(cseq, nullptr, 10);
    // The counter has already moved on: after request 3 was sent it stands at 4, and the answer
    // should say 3.
    if (number != record->cseq - 1) {
      print_message(MSGL_TRACE, "CSeq mismatch: expected %u, got %lu\n",
                    record->cseq - 1, number);
    }
  }
  StoreField(header, "Server", &record->server_name);
  StoreField(header, "Session", &record->session);
  StoreField(header, "RealChallenge1", &record->challenge);
}

// True with an empty |body| when the message announces none. On false the content of |body| is not
// to be used.
bool rtsp_read_body(net_stream* stream,
                    rtsp_header* header,
                    std::string* body) {
  const int32_t length = rtsp_content_length(header);
  body->clear();
  if (length <= 0)
    return true;
  // The length is the server's word, so it is held against the limit before memory is taken for
  // it.
  if (length > kMaxRtspBodySize) {
    print_message(MSGL_ERROR, "rtsp message body of %d bytes is too large\n",
                  length);
    return false;
  }
  body->resize(static_cast<size_t>(length));
  // A short read counts as a failure, since the rest of the body can no longer be told from the
  // next message.
  return read_data(stream, length, &(*body)[0]) == length;
}

// For answers where the status code is enough. The body is read and dropped to keep the connection
// in step, while session and server name have already gone into the record.
int rtsp_read_response(net_stream* stream) {
  rtsp_header* response = new_rtsp_header();
  if (!response)
    return -1;
  int code = rtsp_recv_header(response, stream);
  std::string body;
  if (code >= 0 && !rtsp_read_body(stream, response, &body))
    code = -1;
  free_rtsp_header(response);
  return code;
}

// Adds exactly one Range field whatever |range| holds. A valid text such as 10-20 is sent as it
// stands, and a bad one falls back to the start of the stream with a message instead of failing
// the request.
void rtsp_add_range(rtsp_header* request, const char* range) {
  if (!range) {
    rtsp_add_field(request, kDefaultRange);
    return;
  }
  std::string converted;
  const char* reason = nullptr;
  switch (check_time_range(range, &converted, &reason)) {
    case TIME_RANGE_VALID:
      rtsp_add_field(request, (std::string("Range: npt=") + range).c_str());
      return;
    case TIME_RANGE_CONVERTED: {
      const std::string field = "Range: npt=" + converted;
      print_message(MSGL_NORMAL, "send \"%s\" for Range\n", field.c_str());
      rtsp_add_field(request, field.c_str());
      return;
    }
    default:
      rtsp_add_field(request, kDefaultRange);
      print_message(MSGL_ERROR,
                    "option \"-r %s\" is invalid as a rtsp range request\n"
                    ": %s\nsend \"%s\" instead\n",
                    range, reason, kDefaultRange);
  }
}

void rtsp_print_alert(rtsp_header* response) {
  if (const char* alert = rtsp_get_field(response, "Alert"))
    print_message(MSGL_ERROR, "message from server --> %s\n", alert);
}

// Adds exactly one Speed field. check_speed returns null for a usable text and otherwise the
// reason that goes into the message.
void rtsp_add_speed(rtsp_header* request, const char* speed) {
  if (!speed) {
    rtsp_add_field(request, "Speed: 1.000");
    return;
  }
  const char* reason = check_speed(speed);
  if (!reason) {
    rtsp_add_field(request, (std::string("Speed: ") + speed).c_str());
    return;
  }
  // Saves the leading whole number of a rejected text: "2x" becomes 2.000. Text without a number,
  // zero and negative values become 1.000.
  int whole = atoi(speed);
  if (whole < 1)
    whole = 1;
  char field[64];
  snprintf(field, sizeof(field), "Speed: %d.000", whole);
  rtsp_add_field(request, field);
  print_message(MSGL_ERROR,
                "option \"-s %s\" is invalid as a rtsp speed request\n"
                ": %s\nsend \"%s\" instead\n",
                speed, reason, field);
}

// Tells a text message from a media frame by its first four bytes, ignoring case; |bytes| must
// hold that many. "RTSP" stands for an answer, the other words for requests of the server.
bool rtsp_starts_message(const char* bytes) {
  for (const char* word : {"SET_", "GET_", "OPTI", "RTSP", "ANNO"}) {
    if (strncasecmp(bytes, word, 4) == 0)
      return true;
  }
  return false;
}

// Takes over when a reader finds a message where it expected media. |first_bytes| holds the 8
// bytes already read, which go back so that the head can be parsed from its start. 0 means the
// message was dealt with, the end notice included, so the caller looks at control->status to learn
// of the end.
int rtsp_handle_stream_message(net_stream* stream,
                               const char* first_bytes,
                               bool end_notice) {
  unread_data(stream, 8, first_bytes);
  rtsp_header* message = new_rtsp_header();
  if (!message)
    return -1;
  std::string body;
  if (rtsp_recv_header(message, stream) < 0 ||
      !rtsp_read_body(stream, message, &body)) {
    free_rtsp_header(message);
    return -1;
  }
  // An answer begins with the protocol itself. It is read to its end and dropped, as replying to
  // it would be wrong.
  const bool request = strncasecmp(message->protocol, "RTSP", 4) != 0;
  if (request) {
    bool finished = false;
    if (end_notice && message->status_code == RTSP_SERVER_SET_PARAMETER) {
      const size_t eof = body.find("EOF:");
      if (eof != std::string::npos) {
        // For "EOF:  true" the value starts at 4 and moves on to 6. If nothing follows the blanks,
        // the comparison below is with an empty text and fails.
        size_t value = eof + 4;
        while (value < body.size() &&
               (body[value] == ' ' || body[value] == '\t'))
          ++value;
        finished = body.compare(value, 4, "true") == 0;
      }
    }
    // The end notice gets no OK; the finished status makes later rtsp_read calls stop. Other
    // requests are acknowledged whatever they ask, with number 0 if they carried none.
    if (finished) {
      print_message(MSGL_NORMAL, "End of file packet received\n");
      stream->control->status = STREAM_STATUS_FINISHED;
    } else {
      const char* cseq = rtsp_get_field(message, "Cseq");
      rtsp_send_ok(
          stream, cseq ? static_cast<uint32_t>(strtoul(cseq, nullptr, 10)) : 0);
    }
  }
  free_rtsp_header(message);
  return 0;
}
