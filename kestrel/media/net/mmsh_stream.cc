/*
 * Streams Windows Media over HTTP as a sequence of small typed chunks. new_mmsh_stream installs
 * the start, read and close functions; start must succeed before read is used. Starting takes two
 * GET requests on separate connections: the first fetches the ASF header, from which the streams
 * and the packet length are chosen, and the second asks for those streams. Reading turns each data
 * chunk into a packet padded to that fixed length, and leaves what the caller's buffer cannot take
 * as pending bytes in the control's buffer. The mmsh_record behind protocol_record carries the
 * header, client id, packet length and keep-alive socket between these steps.
 */
#include "kestrel/media/net/mmsh_stream.h"

#include <inttypes.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <new>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "kestrel/media/net/http_stream.h"
#include "kestrel/media/net/net_log.h"
#include "kestrel/media/net/net_option_text.h"
#include "kestrel/media/net/net_text.h"
#include "kestrel/media/net/stream_resume.h"
#include "platform/winsock.h"

namespace {

// Two bytes of type, two of length and four more. The length field counts the payload plus 8, and
// does so even for chunks that carry the 4 further header bytes, which it leaves out.
constexpr int kChunkHeaderSize = 8;
constexpr int kFurtherHeaderSize = 4;
// Fixed part of the ASF Header Object. It includes the 8-byte object size at offset 16, so this
// many bytes must be there before that size is read.
constexpr int kAsfHeaderObjectSize = 30;
constexpr int kMaxFeaturesLength = 127;
// Used when the options give a bandwidth of 0. It is the same number that PlayFields sends as
// LinkBW and AccelBW.
constexpr int32_t kMmshUnlimitedBandwidth = 0x7FFFFFFF;
constexpr int kSkipStep = 4096;
// A local file holding no more than this is fetched again from its start.
constexpr char kPlaylistGenId[] = "playlist-gen-id=";
// Compared with the whole Content-Type value, ignoring case. An answer with another type is handed
// over to plain HTTP.
const char* const kAsfContentTypes[] = {
    "application/octet-stream", "application/vnd.ms.wms-hdr.asfv1",
    "application/x-mms-framed", "video/x-ms-asf"};

// The record is null after FallBackToHttp has freed it, so this is for streams still run by this
// protocol; mmsh_close tests the result.
mmsh_record* MmshRecord(net_stream* stream) {
  return static_cast<mmsh_record*>(stream->control->protocol_record);
}

bool ReadExactly(net_stream* stream, int length, void* buffer) {
  // A short read counts as a failure, so callers never work on a partly filled buffer.
  return read_data(stream, length, static_cast<char*>(buffer)) == length;
}

// Declared apart from the definition because GCC accepts an attribute after the parameter list
// only on a declaration. It makes the compiler check the arguments against the format.
std::string Format(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Longer results are cut to 511 characters. Text of unbounded length therefore needs a
  // precision, as the host name has in BuildRequest.
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  return line;
}

// A request with the fields every MMS-over-HTTP request carries, in their
// order, and then |extra|.
http_header* BuildRequest(net_stream* stream,
                          const char* method,
                          const std::vector<std::string>& extra,
                          bool with_range) {
  // The caller owns the returned request. Null means that memory ran out or the credentials could
  // not be added; Exchange accepts that null and reports a failure.
  parsed_url* url = stream->url;
  stream_options* options = stream->options;
  http_header* request = new_http_header();
  if (!request)
    return nullptr;
  if (with_range && options->byte_range) {
    http_add_field(
        request, ("Range: bytes=" + std::string(options->byte_range)).c_str());
  }
  http_add_field(request, "Accept: */*");
  http_add_field(request, "User-Agent: NSPlayer/11.08.0005.0000");
  if (!http_add_credentials(request, url, options)) {
    free_http_header(request);
    return nullptr;
  }
  if (options->http_proxy) {
    const char* after = url->url ? strstr(url->url, "://") : nullptr;
    http_set_target(request,
                    ("http://" + std::string(after ? after + 3 : "")).c_str());
  } else {
    http_set_target(request, url->path ? url->path : "/");
  }
  http_add_field(request,
                 Format("Host: %.220s", url->host ? url->host : "").c_str());
  http_add_field(request,
                 "Pragma: xclientGuid={00000000-0000-0000-0000-000000000000}");
  for (const std::string& field : extra)
    http_add_field(request, field.c_str());
  http_set_method(request, method);
  http_build_request(request);
  return request;
}

std::string StreamPragma(uint32_t stream_time) {
  // Only the stream time varies: 0 for the describe request, the resume time for the play request.
  // The other position fields stay at the largest 32-bit value.
  return Format(
      "Pragma: no-cache,rate=1.000,stream-time=%u,stream-offset=%u:%u,"
      "packet-num=%u,max-duration=%u",
      stream_time, 4294967295u, 4294967295u, 4294967295u, 0u);
}

// Sends |request| and reads the answer's header into |response|.
bool Exchange(net_stream* stream, http_header* request, http_header* response) {
  // Null arguments count as a failed exchange, so callers can pass in fresh allocations unchecked
  // and clean up in one place.
  if (!request || !response || http_send_header(stream, request) <= 0)
    return false;
  return http_recv_header(stream, response) >= 0;
}

// The rest of a metadata chunk: its playlist generation id is kept.
bool ReadMetadata(net_stream* stream, const unsigned char* chunk) {
  // Only 4 is taken off, so the text read below begins with the 4 further header bytes. For a
  // payload of 33 bytes the field says 41, and 37 bytes are read.
  const int length = base::ReadLe16(chunk + 2) - kFurtherHeaderSize;
  if (length < 0) {
    print_message(MSGL_ERROR, "invalid chunk length %d\n", length);
    return false;
  }
  std::string text(static_cast<size_t>(length), '\0');
  if (!ReadExactly(stream, length, &text[0]))
    return false;
  // The search starts behind the further header bytes. In "playlist-gen-id=42,broadcast-id=7" atoi
  // then stops at the comma and gives 42.
  const size_t at = text.find(kPlaylistGenId, kFurtherHeaderSize);
  if (length > kFurtherHeaderSize && at != std::string::npos) {
    MmshRecord(stream)->playlist_gen_id =
        atoi(text.c_str() + at + sizeof(kPlaylistGenId) - 1);
  }
  return true;
}

// Appends |length| bytes to the header being collected.
bool AppendHeader(asf_info* asf, const char* bytes, int length) {
  // Checked against the total collected so far, not the single chunk, so many small chunks cannot
  // grow the header past the limit.
  if (asf->header_length + length > kMmshMaxHeaderSize) {
    print_message(MSGL_ERROR, "asf header too large\n");
    return false;
  }
  // Kept in a separate pointer: if realloc fails, asf->header still owns the old block.
  unsigned char* grown = static_cast<unsigned char*>(
      realloc(asf->header, static_cast<size_t>(asf->header_length + length)));
  // With a total of 0, after an empty first chunk, realloc may return null without having failed.
  if (!grown && asf->header_length + length > 0)
    return false;
  asf->header = grown;
  memcpy(asf->header + asf->header_length, bytes, static_cast<size_t>(length));
  asf->header_length += length;
  return true;
}

// The packet length of a header's File Properties, checked against the
// receive buffer every packet is padded in: the length, or -1.
int PacketLengthOf(net_stream* stream, const unsigned char* properties) {
  const uint32_t length = asf_packet_size(properties);
  // Compared while still unsigned. After a cast to int, a length such as 0x80000000 would be
  // negative and pass the upper bound.
  if (length == 0 ||
      length > static_cast<uint32_t>(stream->control->buffer_size)) {
    print_message(MSGL_ERROR, "invalid packet length %u\n", length);
    return -1;
  }
  return static_cast<int>(length);
}

// Collects the ASF header from $H chunks, the first chunk's 8 header bytes
// given: 1, or -1.
int ReadHeaderChunks(net_stream* stream, const unsigned char* first) {
  // Adds chunk after chunk until the size announced in the Header Object is reached. With 5000
  // bytes in chunks of 1667, 1667 and 1666, the size is learned from the first and the loop ends
  // after the third.
  asf_info* asf = MmshRecord(stream)->asf;
  unsigned char chunk[kChunkHeaderSize];
  memcpy(chunk, first, sizeof(chunk));
  uint64_t header_size = 0;
  bool first_chunk = true;
  while (true) {
    unsigned char further[kFurtherHeaderSize];
    if (!ReadExactly(stream, kFurtherHeaderSize, further))
      return -1;
    const int length = base::ReadLe16(chunk + 2) - kChunkHeaderSize;
    if (length < 0) {
      print_message(MSGL_ERROR, "invalid chunk length %d\n", length);
      return -1;
    }
    std::vector<char> bytes(static_cast<size_t>(length));
    if (!ReadExactly(stream, length, bytes.data()) ||
        !AppendHeader(asf, bytes.data(), length)) {
      return -1;
    }
    // Header chunks count towards the keep-alive interval just as data chunks do in ReadChunk.
    ++stream->control->packet_counter;
    if (first_chunk) {
      // The object size is read from this first chunk, so it has to hold the whole fixed part.
      if (asf->header_length < kAsfHeaderObjectSize) {
        print_message(MSGL_ERROR, "1st chunk %d shorter than asf_header_t\n",
                      asf->header_length);
        return -1;
      }
      header_size = base::ReadLe64(asf->header + 16);
      if (header_size == 0) {
        print_message(MSGL_ERROR, "asf_header_len is zero\n");
        return -1;
      }
      // Refused at once; otherwise chunks would be read until AppendHeader hit the same limit.
      if (header_size > static_cast<uint64_t>(kMmshMaxHeaderSize)) {
        print_message(MSGL_ERROR, "asf header too large\n");
        return -1;
      }
      first_chunk = false;
    }
    // More bytes than the object size are allowed, since servers may send the Data Object's own
    // 50-byte header along with it.
    if (static_cast<uint64_t>(asf->header_length) >= header_size)
      return 1;
    // Fetches the next chunk's header into the same array, from which the next turn of the loop
    // takes the length.
    if (!ReadExactly(stream, kChunkHeaderSize, chunk))
      return -1;
    if (base::ReadLe16(chunk) != MMSH_HEADER) {
      print_message(MSGL_ERROR,
                    "non-header paceket when header packet expected\n");
      return -1;
    }
  }
}

// Replaces the MMS record by an HTTP one: the describe answer's body is the
// media.
int32_t FallBackToHttp(net_stream* stream, int64_t content_length) {
  print_message(MSGL_VERBOSE, "probably not mmsh. fallback to http.\n");
  // The connection stays open, because HTTP goes on reading the same answer. Callers must not use
  // their record pointer after this call.
  mmsh_record* record = MmshRecord(stream);
  free_asf_info(record->asf);
  delete record;
  // Cleared before the take-over, so that mmsh_close cannot free the record a second time if the
  // take-over fails.
  stream->control->protocol_record = nullptr;
  return http_take_over(stream, content_length) ? 1 : 0;
}

// The play request's stream time from a partial local file, 0 without.
uint32_t ResumeTime(net_stream* stream) {
  // Resuming needs both the option and an open local file. Without them, or when
  // take_packet_resume refuses the position, the play request asks for time 0, the start.
  if (!stream->options->resume || !stream->local_file)
    return 0;
  uint32_t send_time = 0;
  int64_t offset = 0;
  asf_resume_info(stream->local_file, &send_time, &offset);
  if (!take_packet_resume(stream, send_time, offset))
    return 0;
  print_message(MSGL_NORMAL,
                "mmsh resume: start ts: %d [0x%x]   pos: %" PRId64
                " [0x%" PRIx64 "]\n",
                static_cast<int>(send_time), send_time, offset, offset);
  print_message(MSGL_NORMAL, "mmsh request to stream from %ums\n", send_time);
  return send_time;
}

std::vector<std::string> PlayFields(net_stream* stream) {
  // Needs a finished describe step: the stream choice comes from the parsed header, and
  // resume_time_ms must already be set.
  mmsh_record* record = MmshRecord(stream);
  const asf_stream_choice& choice = *record->asf->choice;
  std::vector<std::string> fields = {
      StreamPragma(static_cast<uint32_t>(record->resume_time_ms)),
      Format("Pragma: client-id=%u", record->client_id),
      "Pragma: version11-enabled=1", "Pragma: xPlayStrm=1",
      "Pragma: LinkBW=2147483647, AccelBW=2147483647, AccelDuration=18000"};
  std::string entries = "Pragma: stream-switch-entry=";
  int count = 0;
  // The chosen stream gets 0 and the others 2. With audio 1 and 2 and video 3, of which 1 and 3
  // are chosen, the entries are "ffff:1:0 ffff:2:2 ffff:3:0 " and the count is 3.
  auto add = [&](int32_t number, int32_t chosen) {
    // The listed word carries flags above the 7-bit stream number.
    entries += Format("ffff:%d:%d ", number & 0x7F, number == chosen ? 0 : 2);
    ++count;
  };
  for (int i = 0; i < choice.audio_count; ++i)
    add(choice.audio_streams[i], choice.audio_stream);
  for (int i = 0; i < choice.video_count; ++i)
    add(choice.video_streams[i], choice.video_stream);
  fields.push_back(entries);
  fields.push_back(Format("Pragma: stream-switch-count=%d", count));
  if (const char* speed = stream->options->speed) {
    const char* problem = check_speed(speed);
    if (!problem) {
      fields.push_back(Format("Pragma: Speed=%s", speed));
    } else {
      // A speed that check_speed objects to is replaced by its leading whole number, at least 1:
      // text without a number gives "Speed=1.000".
      int whole = atoi(speed);
      if (whole < 1)
        whole = 1;
      const std::string sent = Format("Speed=%d.000", whole);
      print_message(MSGL_ERROR,
                    "option \"-s %s\" is invalid as a mmsh speed request\n: "
                    "%s\nsend \"%s\" instead\n",
                    speed, problem, sent.c_str());
      fields.push_back("Pragma: " + sent);
    }
  }
  fields.push_back("Connection: Keep-Alive");
  return fields;
}

// Returns 1 when the stream is ready to be read, also after a fall-back to HTTP, and 0 on failure.
int32_t mmsh_start(net_stream* stream) {
  stream_ctrl* control = stream->control;
  mmsh_record* record = MmshRecord(stream);
  parsed_url* url = stream->url;
  control->status = STREAM_STATUS_START;
  record->stream_kind = MMSH_NOT_ASF;
  control->bandwidth = stream->options->bandwidth ? stream->options->bandwidth
                                                  : kMmshUnlimitedBandwidth;
  // The server entry prepared here is used again by SendKeepAlive when it opens its own
  // connection.
  set_http_proxy_serverinfo(stream->server, url->host, url->port,
                            stream->options->http_proxy);
  const int first = net_connect_socks_or_direct(stream);
  if (first <= 0)
    return 0;
  stream->connection->socket = first;
  // Reset here and not again before the play request, so the header chunks of both answers are
  // part of the count that times the keep-alives.
  control->packet_counter = 0;

  http_header* request =
      BuildRequest(stream, "GET", {StreamPragma(0), "Connection: Close"}, true);
  http_header* response = new_http_header();
  const bool answered = Exchange(stream, request, response);
  free_http_header(request);
  // The parse comes first because it refuses an answer that has no valid HTTP header, before its
  // status is looked at.
  if (!answered || mmsh_parse_response(response, record) < 0 ||
      !http_handle_status(response, stream)) {
    free_http_header(response);
    net_close_socket(stream);
    return 0;
  }
  // Read before the response is freed, as both fall-backs below need it.
  const int64_t content_length = http_content_length(response);
  free_http_header(response);
  if (record->stream_kind == MMSH_NOT_ASF)
    return FallBackToHttp(stream, content_length);
  control->protocol_kind = PROTOCOL_MMSH;

  const int described = mmsh_read_describe_chunks(stream);
  // The first bytes were no known chunk and have been put back, so HTTP can read them as part of
  // the body.
  if (described == 0)
    return FallBackToHttp(stream, content_length);
  // Closed whether or not the header could be used; the play request gets a new connection.
  net_close_socket(stream);
  if (described < 0)
    return 0;

  // Must come before PlayFields, which puts this time into the request.
  record->resume_time_ms = static_cast<int32_t>(ResumeTime(stream));
  const int second = net_connect_socks_or_direct(stream);
  if (second <= 0)
    return 0;
  // From here on a failure leaves this socket open in the stream, and mmsh_close closes it.
  stream->connection->socket = second;
  request = BuildRequest(stream, "GET", PlayFields(stream), false);
  response = new_http_header();
  const bool played = Exchange(stream, request, response);
  free_http_header(request);
  if (!played || !response->parsed) {
    print_message(MSGL_ERROR, "MMSH connection failed\n");
    free_http_header(response);
    return 0;
  }
  if (response->status_code < 200 || response->status_code > 299) {
    print_message(MSGL_ERROR, "%d %s\n", response->status_code,
                  response->reason ? response->reason : "");
    free_http_header(response);
    return 0;
  }
  // Takes the client id and the stream kind from the play answer. The result needs no check, since
  // response->parsed was tested above.
  mmsh_parse_response(response, record);
  free_http_header(response);
  if (record->stream_kind != MMSH_SEEKABLE_ASF &&
      record->stream_kind != MMSH_LIVE_ASF) {
    print_message(MSGL_ERROR, "mmsh request failed\n");
    return 0;
  }
  // The play answer sends the header again; it is collected afresh.
  free(record->asf->header);
  record->asf->header = nullptr;
  record->asf->header_length = 0;
  control->status = STREAM_STATUS_STREAMING;
  return 1;
}

void SendKeepAlive(net_stream* stream) {
  mmsh_record* record = MmshRecord(stream);
  // The play connection is busy carrying media, so keep-alives use a socket of their own, opened
  // at the first one and then reused. If it cannot be opened the stream goes on, and the next due
  // keep-alive tries again.
  if (record->keepalive_socket <= 0) {
    const int s =
        connect_tcp(stream->server->connect_host, stream->server->connect_port,
                    kMmshKeepAliveConnectSeconds, stream->connection);
    // 0 is the value for no socket, which mmsh_close also tests for.
    record->keepalive_socket = s > 0 ? s : 0;
  }
  if (record->keepalive_socket <= 0)
    return;
  http_header* request =
      BuildRequest(stream, "POST",
                   {Format("Pragma: client-id=%u", record->client_id),
                    "Pragma: xKeepAliveInPause=1", "Connection: Keep-Alive"},
                   false);
  const bool sent =
      request && send_data(record->keepalive_socket, request->buffer,
                           request->buffer_length) == request->buffer_length;
  free_http_header(request);
  if (!sent) {
    print_message(MSGL_TRACE, "mmsh: Keepalive request send failed\n");
    // Closed and set to 0 after a failed or partial send, so the next keep-alive connects afresh.
    closesocket(record->keepalive_socket);
    record->keepalive_socket = 0;
  }
}

// Skips the body of an HTTP response that arrived inside the stream.
bool SkipInStreamResponse(net_stream* stream) {
  http_header* response = new_http_header();
  if (!response)
    return false;
  const bool read = http_recv_header(stream, response) >= 0;
  int64_t left = read ? http_content_length(response) : 0;
  free_http_header(response);
  char scratch[kSkipStep];
  // The body has to be read completely, or the next chunk header would be taken from the middle of
  // it. A body of 10000 bytes is read as 4096, 4096 and 1808.
  while (read && left > 0) {
    const int step = left < kSkipStep ? static_cast<int>(left) : kSkipStep;
    if (!ReadExactly(stream, step, scratch))
      return false;
    left -= step;
  }
  return read;
}

// Moves |payload| bytes from the connection into |buffer| (at most
// |length|), the rest into the receive buffer as pending bytes, zero
// bytes added up to |padded|: the count placed in |buffer|, or -1.
int Deliver(net_stream* stream,
            char* buffer,
            int length,
            int payload,
            int padded,
            std::vector<char>* copy) {
  stream_ctrl* control = stream->control;
  // With a packet length of 2000, a payload of 1500 and room for 800, the packet is built in the
  // control's buffer with 500 zeros at its end. The first 800 bytes are returned and 1200 stay
  // pending from offset 800. With room for 2000 or more it is built straight in the caller's
  // buffer.
  const bool direct = length >= padded;
  char* target = direct ? buffer : control->buffer;
  if (!ReadExactly(stream, payload, target))
    return -1;
  // Holds the complete payload without padding, even when the caller's buffer can take only part
  // of it.
  if (copy)
    copy->assign(target, target + payload);
  // The payload must not be longer than padded, as the difference would wrap to a huge size.
  memset(target + payload, 0, static_cast<size_t>(padded - payload));
  if (direct)
    return padded;
  memcpy(buffer, control->buffer, static_cast<size_t>(length));
  control->pending_offset = length;
  control->pending_count = padded - length;
  return length;
}

// Reads chunks until one delivers bytes (their count) or the transfer ends
// (0): -1 on any failure.
int ReadChunk(net_stream* stream, char* buffer, int length) {
  stream_ctrl* control = stream->control;
  mmsh_record* record = MmshRecord(stream);
  while (true) {
    unsigned char chunk[kChunkHeaderSize];
    if (!ReadExactly(stream, kChunkHeaderSize, chunk))
      return -1;
    // An HTTP answer can stand where a chunk header is expected. The 8 bytes are put back so that
    // its status line is read from the start.
    if (memcmp(chunk, "HTTP", 4) == 0) {
      unread_data(stream, kChunkHeaderSize, reinterpret_cast<char*>(chunk));
      if (!SkipInStreamResponse(stream))
        return -1;
      continue;
    }
    const int type = base::ReadLe16(chunk);
    switch (type) {
      case MMSH_CLEAR: {
        control->status = STREAM_STATUS_HEADER_CHANGED;
        // Allocated before the old one is freed, so record->asf stays valid if memory runs out.
        // The header chunks that follow are collected into the new one.
        asf_info* fresh = new_asf_info();
        if (!fresh)
          return -1;
        free_asf_info(record->asf);
        record->asf = fresh;
        print_message(MSGL_VERBOSE, "\nClear Configuration! reset!\n");
        continue;
      }
      case MMSH_END:
        control->status = STREAM_STATUS_FINISHED;
        print_message(MSGL_VERBOSE, "Transaction finished normally!\n");
        return 0;
      case MMSH_METADATA:
        if (!ReadMetadata(stream, chunk))
          return -1;
        continue;
      case MMSH_DATA:
      case MMSH_DATA_CHANGED:
      case MMSH_HEADER: {
        unsigned char further[kFurtherHeaderSize];
        if (!ReadExactly(stream, kFurtherHeaderSize, further))
          return -1;
        break;
      }
      default:
        print_message(MSGL_ERROR, "unknown packet type!!\n");
        break;
    }
    const int payload = base::ReadLe16(chunk + 2) - kChunkHeaderSize;
    if (payload < 0) {
      print_message(MSGL_ERROR, "invalid chunk length %d\n", payload);
      return -1;
    }
    // Counts the chunks that reach this point. Metadata, clear and end chunks left the switch
    // earlier and are not part of the keep-alive interval.
    ++control->packet_counter;
    if (control->packet_counter % kMmshKeepAliveEvery == 0)
      SendKeepAlive(stream);

    if (type == MMSH_HEADER) {
      std::vector<char> bytes;
      // Header bytes go to the caller as they came, since padded equals payload. The copy is
      // needed to collect the header as well.
      const int n = Deliver(stream, buffer, length, payload, payload, &bytes);
      asf_info* asf = record->asf;
      if (n < 0 || !AppendHeader(asf, bytes.data(), payload))
        return -1;
      // The size field can be read once 30 bytes are there. Until the header is complete, the
      // earlier packet length stays in force.
      if (asf->header_length >= kAsfHeaderObjectSize &&
          static_cast<uint64_t>(asf->header_length) >=
              base::ReadLe64(asf->header + 16)) {
        if (asf_get_file_property(asf->header, asf->file_properties,
                                  asf->header_length) < 0) {
          print_message(MSGL_ERROR, "asf_get_file_property error\n");
          return -1;
        }
        const int packet_length = PacketLengthOf(stream, asf->file_properties);
        if (packet_length < 0)
          return -1;
        // Replaces the value from the describe step. After a clear chunk the new header may
        // announce another packet length, and later data chunks are padded to it.
        record->packet_length = packet_length;
        control->packet_length = packet_length;
        control->file_size = asf_file_size(asf->file_properties);
      }
      // An empty header chunk is no end of the stream.
      if (n == 0)
        continue;
      return n;
    }
    const int packet_length = record->packet_length;
    // Shorter payloads are normal, because servers cut trailing zeros; a longer one cannot be
    // padded and ends the read with an error.
    if (payload > packet_length) {
      print_message(MSGL_ERROR,
                    "chunk size(%d) bigger than pakcet size(%d). Possible an "
                    "error\n",
                    payload, packet_length);
      return -1;
    }
    return Deliver(stream, buffer, length, payload, packet_length, nullptr);
  }
}

int32_t mmsh_read(net_stream* stream, char* buffer, int32_t length) {
  // A result of 0 from ReadChunk means the end of the transfer, so a request for no bytes gets -1
  // and cannot be mistaken for it.
  if (length <= 0) {
    print_message(MSGL_ERROR, "buffer_size must be bigger than 0\n");
    return -1;
  }
  return net_read_pending_first(stream, buffer, length,
                                &MmshRecord(stream)->failed, ReadChunk);
}

void mmsh_close(net_stream* stream) {
  if (!stream)
    return;
  net_close_socket(stream);
  // Freed before the base, because the record is reached through the stream's control. It can be
  // null after a fall-back to HTTP.
  if (mmsh_record* record = MmshRecord(stream)) {
    if (record->keepalive_socket > 0)
      closesocket(record->keepalive_socket);
    free_asf_info(record->asf);
    delete record;
  }
  free_net_stream_base(stream);
}

}  // namespace

// Used for both answers. It returns 0 for any answer that was parsed; whether it carries ASF is
// told by stream_kind alone.
int mmsh_parse_response(http_header* response, mmsh_record* record) {
  if (!response || !response->parsed) {
    print_message(MSGL_ERROR,
                  "MMSH header parse error by http header parse error\n");
    return -1;
  }
  const char* content_type = http_get_field(response, "Content-Type");
  char features[kMaxFeaturesLength + 1] = "";
  for (const char* value = http_get_field(response, "Pragma"); value;
       value = http_next_field(response)) {
    if (const char* at = strstr(value, "features=")) {
      at += strlen("features=");
      // A quoted list ends at the closing quote and may hold commas: features="broadcast,seekable"
      // gives both words. Without quotes the value ends at the first comma.
      const char end = *at == '"' ? '"' : ',';
      if (*at == '"')
        ++at;
      size_t length = 0;
      while (at[length] && at[length] != end &&
             length < static_cast<size_t>(kMaxFeaturesLength)) {
        ++length;
      }
      memcpy(features, at, length);
      features[length] = '\0';
    }
    // The number ends at the first character that is no digit. Without this entry the earlier
    // client id is kept.
    if (const char* at = strstr(value, "client-id="))
      record->client_id = static_cast<uint32_t>(
          strtoul(at + strlen("client-id="), nullptr, 10));
  }
  record->stream_kind = MMSH_NOT_ASF;
  if (content_type) {
    for (const char* asf_type : kAsfContentTypes) {
      if (strcasecmp(content_type, asf_type) == 0) {
        record->stream_kind =
            strstr(features, "seekable") ? MMSH_SEEKABLE_ASF : MMSH_LIVE_ASF;
      }
    }
  }
  return 0;
}

// Returns 1 once the header is parsed and usable, 0 when the body is not made of known chunks, and
// -1 on failure. On 0 the caller may still treat the body as plain HTTP.
int mmsh_read_describe_chunks(net_stream* stream) {
  stream_ctrl* control = stream->control;
  mmsh_record* record = MmshRecord(stream);
  while (true) {
    unsigned char chunk[kChunkHeaderSize];
    if (!ReadExactly(stream, kChunkHeaderSize, chunk))
      return -1;
    switch (base::ReadLe16(chunk)) {
      case MMSH_CLEAR:
      case MMSH_DATA:
      case MMSH_DATA_CHANGED:
      case MMSH_END:
        print_message(MSGL_ERROR, "ASF header expected!!\n");
        return -1;
      case MMSH_METADATA:
        if (!ReadMetadata(stream, chunk))
          return -1;
        continue;
      case MMSH_HEADER:
        break;
      default:
        unread_data(stream, kChunkHeaderSize, reinterpret_cast<char*>(chunk));
        return 0;
    }
    asf_info* asf = record->asf;
    // The header must be complete before it is parsed. The bandwidth goes into that parse, so
    // mmsh_start sets it before calling here.
    if (ReadHeaderChunks(stream, chunk) < 0 ||
        asf_parse_header(asf, control->bandwidth, asf->header,
                         asf->header_length) < 0) {
      return -1;
    }
    const int packet_length = PacketLengthOf(stream, asf->file_properties);
    if (packet_length < 0)
      return -1;
    control->file_size = asf_file_size(asf->file_properties);
    control->packet_length = packet_length;
    control->total_packets =
        static_cast<int32_t>(asf_packet_count(asf->file_properties));
    record->packet_length = packet_length;
    // Without a listed audio or video stream the play request would have nothing to ask for.
    if (asf->choice->audio_count == 0 && asf->choice->video_count == 0) {
      print_message(MSGL_ERROR, "No stream to download!\n");
      return -1;
    }
    return 1;
  }
}

// Connects to nothing yet; that is left to the start function. On failure everything made here is
// freed again and null is returned.
net_stream* new_mmsh_stream(parsed_url* url, stream_options* options) {
  net_stream* stream = new_net_stream_base(url, options);
  if (!stream)
    return nullptr;
  mmsh_record* record = new (std::nothrow) mmsh_record();
  asf_info* asf = record ? new_asf_info() : nullptr;
  if (!asf) {
    // Reached with a null record too, which delete accepts.
    delete record;
    free_net_stream_base(stream);
    return nullptr;
  }
  record->asf = asf;
  stream->control->protocol_record = record;
  stream->start = mmsh_start;
  stream->read = mmsh_read;
  stream->close = mmsh_close;
  return stream;
}
