/*
 * Runs a Windows Media session over RTSP and hands its packets out as ASF file data. wms_session
 * sends DESCRIBE, takes the ASF header from the description, sets up the chosen streams, sends
 * PLAY and leaves the header pending in the control buffer. wms_read then takes interleaved
 * packets off the same connection, deals with RTSP messages found between them and pads each
 * packet to the size the header gave, so TakeHeader must have succeeded before the first read.
 * After an end notice, Announce can take a new header and repeat the set-up on the same
 * connection.
 */
#include "kestrel/media/net/wms_stream.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "kestrel/media/net/asf_header.h"
#include "kestrel/media/net/net_log.h"
#include "kestrel/media/net/net_text.h"
#include "kestrel/media/net/rtsp_stream.h"
#include "kestrel/media/net/stream_resume.h"

namespace {

constexpr char kWmsUserAgent[] =
    "User-Agent: WMPlayer/11.0.5721.5145 "
    "guid/3300AD50-2C39-46C0-AE0A-E1D79F0FD2D8";
constexpr char kSupported[] =
    "Supported: com.microsoft.wm.srvppair, com.microsoft.wm.sswitch, "
    "com.microsoft.wm.eosmsg, com.microsoft.wm.fastcache, "
    "com.microsoft.wm.packetpairssrc, com.microsoft.wm.startupprofile";
constexpr char kHeaderLine[] =
    "a=pgmpu:data:application/vnd.ms.wms-hdr.asfv1;base64,";
constexpr int kKeepAliveEvery = 200;
constexpr double kAnnounceWaitSeconds = 2.0;
constexpr int kAsfHeaderMinimum = 30;

// A bandwidth option of 0 means no limit and becomes the largest signed 32-bit value.
int32_t WmsBandwidth(net_stream* stream) {
  return stream->options->bandwidth ? stream->options->bandwidth : 0x7FFFFFFF;
}

// Strips one enclosing pair of quotes. The size test keeps a lone quote character from counting as
// both ends.
std::string Unquoted(std::string value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return value.substr(1, value.size() - 2);
  return value;
}

// The SETUP target of stream |number|: its control text, whole when it is
// an address, else under the base address.
std::string SetupTarget(net_stream* stream,
                        const wms_sdp& sdp,
                        int32_t number,
                        const char* fallback) {
  std::string control = fallback;
  for (const wms_media& media : sdp.media) {
    if (media.stream_number == number) {
      control = media.control;
      break;
    }
  }
  if (control.find("://") != std::string::npos)
    return control;
  return std::string(rtsp_get_record(stream)->base_url) + "/" + control;
}

// The header from a description, its streams chosen: false when too short
// or unusable.
bool TakeHeader(net_stream* stream, const wms_sdp& sdp) {
  if (sdp.asf_header.size() <= static_cast<size_t>(kAsfHeaderMinimum)) {
    print_message(MSGL_ERROR, "asf header smaller than asf_header_t\n");
    return false;
  }
  asf_info* info = new_asf_info();
  if (!info)
    return false;
  asf_parse_header(info, stream->control->bandwidth, sdp.asf_header.data(),
                   static_cast<int>(sdp.asf_header.size()));
  rtsp_record* record = rtsp_get_record(stream);
  // The record owns the new info from here on, even when the checks below fail, so those returns
  // must not free it. Pointers into the previous header, its stream choice included, are dead
  // after this.
  free_asf_info(record->asf_header);
  record->asf_header = info;
  // Packets are padded to this size inside the receive buffer.
  const uint32_t packet = asf_packet_size(info->file_properties);
  // Both sizes are bounded because both end up in the control buffer: wms_read pads packets there,
  // and wms_session and Announce copy the header there. A packet size of 0 would leave no room for
  // data.
  if (packet == 0 || packet > static_cast<uint32_t>(kStreamBufferSize) ||
      info->header_length > kStreamBufferSize) {
    print_message(MSGL_ERROR, "asf packet size %u is unusable\n", packet);
    return false;
  }
  stream->control->packet_length = static_cast<int32_t>(packet);
  return true;
}

// SETUP of the chosen streams, SET_PARAMETER and PLAY: 1, or -1.
int SetUpAndPlay(net_stream* stream, const wms_sdp& sdp) {
  rtsp_record* record = rtsp_get_record(stream);
  const asf_stream_choice* choice = record->asf_header->choice;
  if (choice->audio_count <= 0 && choice->video_count <= 0)
    return -1;
  int last = 0;
  const struct {
    int32_t count;
    int32_t number;
    const char* fallback;
  } kinds[] = {{choice->audio_count, choice->audio_stream, "audio"},
               {choice->video_count, choice->video_stream, "video"}};
  // Audio goes before video, and a kind with no streams is passed over. The check above has made
  // sure that at least one SETUP is sent.
  for (const auto& kind : kinds) {
    if (kind.count <= 0)
      continue;
    const std::string target =
        SetupTarget(stream, sdp, kind.number, kind.fallback);
    rtsp_header* setup = rtsp_new_request(stream, "SETUP", target.c_str());
    if (!setup)
      return -1;
    rtsp_add_field(setup, kSupported);
    rtsp_add_field(setup,
                   "Transport: RTP/AVP/TCP;unicast;interleaved=0-1;"
                   "ssrc=75afe1e1;mode=PLAY");
    rtsp_send_request(stream, setup);
    free_rtsp_header(setup);
    last = rtsp_read_response(stream);
  }
  if (last < 0)
    return -1;

  rtsp_header* parameter =
      rtsp_new_request(stream, "SET_PARAMETER", record->base_url);
  if (!parameter)
    return -1;
  rtsp_add_field(parameter, kWmsUserAgent);
  rtsp_send_request(stream, parameter);
  free_rtsp_header(parameter);
  if (rtsp_read_response(stream) < 0)
    return -1;

  stream_options* options = stream->options;
  rtsp_header* play = rtsp_new_request(stream, "PLAY", record->base_url);
  if (!play)
    return -1;
  rtsp_add_field(play, kWmsUserAgent);
  // This has to come before the Range field is added, since a resume replaces options->time_range,
  // which rtsp_add_range is given below.
  if (options->resume && stream->local_file) {
    uint32_t send_time = 0;
    int64_t offset = 0;
    asf_resume_info(stream->local_file, &send_time, &offset);
    if (!resume_rtsp_play(stream, send_time, offset,
                          "wms resume: start ts: %d [0x%x]   pos: %" PRId64
                          " [0x%" PRIx64 "]\n")) {
      free_rtsp_header(play);
      return -1;
    }
  }
  rtsp_add_range(play, options->time_range);
  rtsp_add_speed(play, options->speed);
  // The same no-limit value that WmsBandwidth gives, so the server is told the figure the header
  // was parsed with.
  const int32_t bandwidth =
      options->bandwidth ? options->bandwidth : 2147483647;
  char field[128];
  snprintf(field, sizeof(field), "Bandwidth: %d", bandwidth);
  rtsp_add_field(play, field);
  snprintf(field, sizeof(field),
           "X-Accelerate-Streaming: AccelDuration = 18000;AccelBandwidth=%d",
           bandwidth);
  rtsp_add_field(play, field);
  rtsp_send_request(stream, play);
  free_rtsp_header(play);

  rtsp_header* response = new_rtsp_header();
  if (!response)
    return -1;
  // The header is received here directly because the Speed and Range fields and the body are still
  // needed from it. A negative code, meaning no usable reply, also falls into the error branch
  // below.
  const int code = rtsp_recv_header(response, stream);
  std::string body;
  if (code < 200 || code > 299) {
    print_message(MSGL_ERROR, "PLAY request returned: %d (%s)\n", code,
                  response->reason ? response->reason : "");
    rtsp_print_alert(response);
    free_rtsp_header(response);
    return -1;
  }
  if (options->time_range && options->speed) {
    if (const char* speed = rtsp_get_field(response, "Speed"))
      print_message(MSGL_NORMAL, "Speed: %s\n", speed);
    if (const char* range = rtsp_get_field(response, "Range"))
      print_message(MSGL_NORMAL, "Range: %s\n", range);
  }
  // The body's text is not used, but it has to be taken off the connection: the media packets
  // follow on the same socket, and wms_read would take leftover bytes for a packet head.
  const bool read = rtsp_read_body(stream, response, &body);
  free_rtsp_header(response);
  return read ? 1 : -1;
}

// After the end notice: a new description within 2 s continues the stream
// with its header; anything else ends it.
int32_t Announce(net_stream* stream, char* buffer, int32_t length) {
  stream_ctrl* control = stream->control;
  if (sock_check_data(stream, kAnnounceWaitSeconds) > 0) {
    rtsp_header* message = new_rtsp_header();
    std::string body;
    const bool read = message && rtsp_recv_header(message, stream) >= 0 &&
                      rtsp_read_body(stream, message, &body);
    if (read) {
      const char* cseq = rtsp_get_field(message, "Cseq");
      // The message is acknowledged under its own sequence number before its kind is looked at, so
      // one that is not an announcement gets its answer too. Without a Cseq field the number is 0.
      rtsp_send_ok(
          stream, cseq ? static_cast<uint32_t>(strtoul(cseq, nullptr, 10)) : 0);
    }
    const bool announce = read && message->status_code == RTSP_SERVER_ANNOUNCE;
    free_rtsp_header(message);
    wms_sdp sdp;
    // The order matters: TakeHeader replaces the record's header only after the description has
    // parsed, and SetUpAndPlay then reads the stream choice from that new header.
    if (announce && wms_parse_sdp(body, &sdp) && TakeHeader(stream, sdp) &&
        SetUpAndPlay(stream, sdp) > 0) {
      print_message(MSGL_NORMAL,
                    "ANNOUNCE packet: streaming still continues!!\n");
      const asf_info* info = rtsp_get_record(stream)->asf_header;
      // The caller gets as much of the new header as fits and the rest waits in the control
      // buffer. A 5000-byte header read with length 2048 returns 2048 and leaves 2952 pending.
      const int32_t now =
          info->header_length < length ? info->header_length : length;
      memcpy(buffer, info->header, static_cast<size_t>(now));
      memcpy(control->buffer, info->header + now,
             static_cast<size_t>(info->header_length - now));
      control->pending_offset = 0;
      control->pending_count = info->header_length - now;
      // Tells the reader that these bytes begin a new ASF header and are not another data packet.
      control->status = STREAM_STATUS_HEADER_CHANGED;
      return now;
    }
  }
  print_message(MSGL_NORMAL, "finish rtsp streaming\n");
  // 0 marks a normal end of stream, as against the -1 that wms_read returns for errors.
  return 0;
}

}  // namespace

// Works line by line, with |current| naming the section opened by the latest "m=" line; control
// and stream lines apply to that section. Lines of other kinds are ignored.
bool wms_parse_sdp(const std::string& text, wms_sdp* sdp) {
  size_t start = 0;
  wms_media* current = nullptr;
  bool ok = true;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack its newline; it then runs to the end of the text.
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.compare(0, strlen(kHeaderLine), kHeaderLine) == 0) {
      const std::string encoded = Unquoted(line.substr(strlen(kHeaderLine)));
      // Four Base64 characters give three bytes, and the extra 3 cover an incomplete last group:
      // 10 characters get 2 * 3 + 3 = 9 bytes of room.
      std::vector<unsigned char> decoded(encoded.size() / 4 * 3 + 3);
      const int n =
          base64_decode(encoded.c_str(), decoded.data(), decoded.size());
      // A failed decode leaves an empty header, which TakeHeader later refuses as too short.
      decoded.resize(n > 0 ? static_cast<size_t>(n) : 0);
      sdp->asf_header = decoded;
    } else if (line.compare(0, 2, "m=") == 0) {
      sdp->media.emplace_back();
      // Taken again after each emplace_back, because growing the vector may move its elements and
      // leave an older pointer dangling.
      current = &sdp->media.back();
      current->media = Unquoted(line.substr(2));
    } else if (line.compare(0, 10, "a=control:") == 0 ||
               line.compare(0, 9, "a=stream:") == 0) {
      if (!current) {
        // Session-level control lines are not a stream's.
        if (line.compare(0, 9, "a=stream:") == 0) {
          print_message(MSGL_ERROR, "no 'm=' line\n");
          // The result is now false, but parsing goes on, so the header and later sections are
          // still filled in.
          ok = false;
        }
        continue;
      }
      // The character after "a=" tells the two prefixes apart: 'c' for control, 's' for stream.
      // The offsets 10 and 9 are the lengths of those prefixes.
      if (line[2] == 'c')
        current->control = Unquoted(line.substr(10));
      else
        current->stream_number = atoi(Unquoted(line.substr(9)).c_str());
    }
  }
  return ok;
}

int wms_session(net_stream* stream) {
  stream_ctrl* control = stream->control;
  rtsp_record* record = rtsp_get_record(stream);
  // Must be set before TakeHeader, which passes control->bandwidth to the header parse.
  control->bandwidth = WmsBandwidth(stream);
  record->cseq = 1;

  rtsp_header* describe =
      rtsp_new_request(stream, "DESCRIBE", record->base_url);
  if (!describe)
    return -1;
  rtsp_add_field(describe, kWmsUserAgent);
  rtsp_add_field(describe, kSupported);
  rtsp_send_request(stream, describe);
  free_rtsp_header(describe);

  rtsp_header* response = new_rtsp_header();
  if (!response)
    return -1;
  const int code = rtsp_recv_header(response, stream);
  // Tested ahead of the status range, which a negative code would also fail; otherwise an
  // unanswered DESCRIBE would return -1 like a refused one.
  if (code < 0) {
    free_rtsp_header(response);
    return 0;
  }
  if (code < 200 || code > 299) {
    print_message(MSGL_ERROR, "DESCRIBE request returned: %d (%s)\n", code,
                  response->reason ? response->reason : "");
    rtsp_print_alert(response);
    free_rtsp_header(response);
    return -1;
  }
  if (!rtsp_get_field(response, "Content-Length"))
    print_message(MSGL_NORMAL, "warning: No Content-Length in fields!!\n");
  if (!rtsp_get_field(response, "ETag"))
    print_message(MSGL_VERBOSE, "warning: No ETag!!\n");
  std::string description;
  const bool read = rtsp_read_body(stream, response, &description);
  free_rtsp_header(response);
  if (!read)
    return -1;

  wms_sdp sdp;
  if (!wms_parse_sdp(description, &sdp) || !TakeHeader(stream, sdp))
    return -1;
  if (SetUpAndPlay(stream, sdp) < 0)
    return -1;
  const asf_info* info = record->asf_header;
  // The header is queued as if it had been received, so the first bytes a reader gets are the
  // start of an ASF file. TakeHeader has already limited its length to kStreamBufferSize.
  memcpy(control->buffer, info->header,
         static_cast<size_t>(info->header_length));
  control->pending_offset = 0;
  control->pending_count = info->header_length;
  return 1;
}

int32_t wms_payload_length(uint32_t size,
                           unsigned char rtp_first,
                           unsigned char asf_first) {
  // Takes off the 12-byte RTP header, 4 bytes for each contributing source counted in the low four
  // bits, and the 4-byte payload header. Size 1500 with first bytes 0x82 and 0x28 gives 1500 - 12
  // - 8 - 4 = 1476, then 1468 after the two flagged fields. The 64-bit type lets a short size go
  // negative instead of wrapping: size 10 with no options gives -6, returned as -1.
  int64_t length = static_cast<int64_t>(size) - 12 - 4 * (rtp_first & 0x0F) - 4;
  for (unsigned char bit : {0x20, 0x10, 0x08}) {
    if (asf_first & bit)
      length -= 4;
  }
  return length < 0 ? -1 : static_cast<int32_t>(length);
}

// Delivers one packet per call, or its first |length| bytes with the rest left pending. Pending
// bytes must be used up before the next call, since the control buffer and its counters are
// overwritten without a look at them.
int32_t wms_read(net_stream* stream, char* buffer, int32_t length) {
  stream_ctrl* control = stream->control;
  rtsp_record* record = rtsp_get_record(stream);
  unsigned char head[8];
  while (true) {
    // Eight bytes are enough to tell an RTSP message from a packet. For a packet they are the
    // 4-byte interleave head and the start of the RTP header.
    if (read_data(stream, 8, reinterpret_cast<char*>(head)) != 8)
      return -1;
    if (!rtsp_starts_message(reinterpret_cast<char*>(head)))
      break;
    if (rtsp_handle_stream_message(stream, reinterpret_cast<char*>(head),
                                   true) < 0) {
      return -1;
    }
    // Handling the message may have set this status; the call then ends the stream or restarts it
    // instead of waiting for a packet.
    if (control->status == STREAM_STATUS_FINISHED)
      return Announce(stream, buffer, length);
  }
  if (head[0] != '$') {
    print_message(MSGL_ERROR, "wrong rdt/rtp magic : [0x%02x]\n", head[0]);
    return -1;
  }
  const uint32_t size = (static_cast<uint32_t>(head[1]) << 16) |
                        (static_cast<uint32_t>(head[2]) << 8) | head[3];
  // Bytes 4-7 hold the RTP header's first four bytes.
  unsigned char skip[64];
  // The remaining 8 of the RTP header's 12 bytes; their values are not needed.
  if (read_data(stream, 8, reinterpret_cast<char*>(skip)) != 8)
    return -1;
  // At most 15 * 4 = 60 bytes, which fits |skip|.
  const int csrc_bytes = 4 * (head[4] & 0x0F);
  if (csrc_bytes > 0 &&
      read_data(stream, csrc_bytes, reinterpret_cast<char*>(skip)) !=
          csrc_bytes) {
    return -1;
  }
  unsigned char payload_header[4];
  if (read_data(stream, 4, reinterpret_cast<char*>(payload_header)) != 4)
    return -1;
  int extra = 0;
  // The same three flags that wms_payload_length counts. The two loops must agree, or the data
  // read below would start or end at the wrong byte.
  for (unsigned char bit : {0x20, 0x10, 0x08}) {
    if (payload_header[0] & bit)
      extra += 4;
  }
  if (extra > 0 &&
      read_data(stream, extra, reinterpret_cast<char*>(skip)) != extra) {
    return -1;
  }
  const int32_t data_length =
      wms_payload_length(size, head[4], payload_header[0]);
  const int32_t packet_length = control->packet_length;
  if (data_length < 0) {
    print_message(MSGL_ERROR,
                  "interleaved packet of %u bytes is shorter than its "
                  "headers\n",
                  size);
    return -1;
  }
  // Without this check the padding length below would be negative and turn into a huge size_t.
  if (data_length > packet_length) {
    print_message(MSGL_ERROR, "packet_length(%d) is smaller than size(%d)\n",
                  packet_length, data_length);
    return -1;
  }
  ++control->packet_counter;
  // Sent on packets 200, 400 and so on. Waiting for the answer here would run into media packets,
  // so the loop at the top picks it up. If the request cannot be allocated, this turn is skipped.
  if (control->packet_counter % kKeepAliveEvery == 0) {
    // The answer comes later among the packets.
    if (rtsp_header* keep_alive =
            rtsp_new_request(stream, "GET_PARAMETER", record->base_url)) {
      rtsp_send_request(stream, keep_alive);
      free_rtsp_header(keep_alive);
    }
  }
  // With room for more than a whole packet, the data goes straight to the caller and the control
  // buffer is not touched.
  if (length > packet_length) {
    if (read_data(stream, data_length, buffer) != data_length)
      return -1;
    // Zeros fill the packet to its fixed size, which keeps packet boundaries where an ASF reader
    // expects them: 1468 data bytes in a 1500-byte packet get 32 zeros.
    memset(buffer + data_length, 0,
           static_cast<size_t>(packet_length - data_length));
    return packet_length;
  }
  if (read_data(stream, data_length, control->buffer) != data_length)
    return -1;
  memset(control->buffer + data_length, 0,
         static_cast<size_t>(packet_length - data_length));
  memcpy(buffer, control->buffer, static_cast<size_t>(length));
  // For a 3200-byte packet and length 2048, 1152 bytes stay pending from offset 2048. When the
  // sizes are equal, nothing is pending.
  control->pending_offset = length;
  control->pending_count = packet_length - length;
  return length;
}
