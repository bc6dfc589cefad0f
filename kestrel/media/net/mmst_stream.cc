/*
 * Runs a Windows Media command session over one TCP socket and hands the result out as a
 * continuous run of file bytes. Start connects and negotiates, which leaves the ASF header in the
 * control's buffer as pending bytes; reads then go through net_read_pending_first, with ReadPacket
 * as the source of further data. The server mixes two kinds of traffic on the socket, typed
 * packets and command messages, so the 8 bytes read first decide how the rest is taken. Sends
 * share one sequence counter in the stream's record, and negotiation has to finish before
 * ReadPacket can run, because it sets the packet length.
 */
#include "kestrel/media/net/mmst_stream.h"

#include <stdlib.h>
#include <string.h>

#include <new>
#include <vector>

#include "base/little_endian.h"
#include "kestrel/media/net/net_log.h"
#include "kestrel/media/net/net_text.h"
#include "platform/winsock.h"

namespace {

// A packet has its type in byte 4 and its total length, these 8 bytes included, in bytes 6 and 7.
// A command message has its signature in bytes 4 to 7, so one read of this size serves both.
constexpr int kPreHeaderSize = 8;
// With the terminating unit this makes at most 500 units, or 1000 bytes.
constexpr int kMaxWideUnits = 499;
// A message must reach its command number (offset 36, 16 bits); the length
// field counts from offset 16.
constexpr int32_t kMinMessageLength = 24;
constexpr int32_t kMmstUnlimitedBandwidth = 0x7FFFFFFF;
constexpr uint32_t kConnectPrefix2 = 0x0004000B;
constexpr char kConnectText[] =
    "\x1c\x03NSPlayer/7.0.0.1956; {33715801-BAB3-9D85-24E9-03B90328270A}; "
    "Host: ";
// The client address only fills the text to its fixed 24 characters; a
// private address of 11 characters does that.
constexpr char kTransportText[] = "\x02\x00\\\\192.168.0.1\\TCP\\1037";
constexpr char kRetryHint[] =
    "server probably does not accept mmst\nretry using mmsh protocol\n";
// These are the bytes of kMmstSessionId as PutLe32 writes them, lowest byte first.
const unsigned char kSignature[4] = {0xCE, 0xFA, 0x0B, 0xB0};

// Where a server message is read, for its messages.
enum class Phase { kConnecting, kHeader, kStreaming };

mmst_record* MmstRecord(net_stream* stream) {
  return static_cast<mmst_record*>(stream->control->protocol_record);
}

// Shifting makes the byte order independent of the host: 0x0004000B is appended as 0B 00 04 00.
void PutLe32(std::string* out, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void PutLe16(std::string* out, uint32_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

// A short count is a failure, so callers never go on with a partly filled buffer.
bool ReadExactly(net_stream* stream, int length, unsigned char* buffer) {
  return read_data(stream, length, reinterpret_cast<char*>(buffer)) == length;
}

bool SendCommand(net_stream* stream,
                 int command,
                 uint32_t prefix1,
                 uint32_t prefix2,
                 const std::string& payload) {
  mmst_record* record = MmstRecord(stream);
  // The number is used up even if the send fails. Pongs pass through here too, so a ping during
  // negotiation moves the numbers of the commands that follow it.
  const std::string message = mmst_command_message(record->sequence++, command,
                                                   prefix1, prefix2, payload);
  const int size = static_cast<int>(message.size());
  if (send_data(stream->connection->socket, message.data(), size) != size) {
    print_system_error("send() failed");
    return false;
  }
  return true;
}

void SendPong(net_stream* stream) {
  SendCommand(stream, MMST_PONG, 0, 0, std::string());
}

// Reads the rest of a server message whose first 8 bytes are |start|: its
// command number, or -1.
int ReadServerMessage(net_stream* stream,
                      const unsigned char* start,
                      Phase phase) {
  // The first 4 bytes are not looked at. A header or data packet also fails here, since its byte 4
  // holds a small type number and not 0xCE.
  if (memcmp(start + 4, kSignature, sizeof(kSignature)) != 0) {
    print_message(MSGL_ERROR, "missing command signiture!\n");
    return -1;
  }
  unsigned char length_bytes[4];
  if (!ReadExactly(stream, 4, length_bytes)) {
    print_message(MSGL_ERROR, phase == Phase::kHeader
                                  ? "read_data for packet_len failed\n"
                                  : "command packet length read failed\n");
    return -1;
  }
  // Read as signed, a length with the top bit set turns negative and falls under the minimum
  // below.
  const int32_t length = static_cast<int32_t>(base::ReadLe32(length_bytes));
  if (length < kMinMessageLength || length > kMmstMaxMessageSize) {
    if (phase == Phase::kStreaming)
      print_message(MSGL_ERROR, "%d: invalid packet size\n", length);
    else
      print_message(MSGL_ERROR, "%x: invalid packet size\n", length);
    return -1;
  }
  // The message from its offset 12 on: the length counts from offset 16.
  std::vector<unsigned char> rest(static_cast<size_t>(length) + 4);
  // The whole message is taken off the socket although just its number is used; otherwise the next
  // pre-header would be read from the middle of this one. The smallest length, 24, gives 28 bytes
  // here, which are offsets 12 to 39 of the message.
  if (!ReadExactly(stream, length + 4, rest.data())) {
    print_message(MSGL_ERROR, "command data read failed\n");
    return -1;
  }
  // Index 24 of the buffer is offset 36 of the message. The value is at most 0xFFFF, so it cannot
  // be mistaken for the -1 of a failure.
  return base::ReadLe16(rest.data() + 36 - 12);
}

// Reads one server message from the connection: its command number, or -1.
int ReadNextServerMessage(net_stream* stream, Phase phase) {
  unsigned char start[kPreHeaderSize];
  if (!ReadExactly(stream, kPreHeaderSize, start)) {
    print_message(MSGL_ERROR, "could not receive packet pre header\n");
    return -1;
  }
  return ReadServerMessage(stream, start, phase);
}

// Reads server messages, answering pings, until another command arrives:
// that command, or -1.
int WaitReply(net_stream* stream) {
  while (true) {
    const int command = ReadNextServerMessage(stream, Phase::kConnecting);
    if (command < 0)
      return -1;
    // Whatever comes first and is not a ping counts as the reply; its number is not compared with
    // the command that was sent.
    if (command != MMST_SERVER_PING)
      return command;
    SendPong(stream);
  }
}

// Collects the ASF header packets into the receive buffer: the header's
// length, or -1.
int ReadHeader(net_stream* stream) {
  unsigned char* header =
      reinterpret_cast<unsigned char*>(stream->control->buffer);
  int length = 0;
  while (true) {
    unsigned char pre[kPreHeaderSize];
    if (!ReadExactly(stream, kPreHeaderSize, pre))
      return -1;
    if (pre[4] == MMST_HEADER_PACKET) {
      // The packet's length includes the pre-header: 1008 means 1000 bytes follow. Anything under
      // 8 turns negative and is refused.
      const int payload = base::ReadLe16(pre + 6) - kPreHeaderSize;
      // The limit applies to the sum of the packets so far and is checked before the read, so the
      // bytes collected never pass kMmstMaxHeaderSize.
      if (payload < 0 || length + payload > kMmstMaxHeaderSize) {
        print_message(MSGL_ERROR, "invalid header size\n");
        return -1;
      }
      if (!ReadExactly(stream, payload, header + length))
        return -1;
      // A packet with an empty payload leaves the length as it was, possibly 0, which is why the
      // look at the last two bytes checks the length first.
      length += payload;
      // The Data Object's header ends the ASF header with these two bytes.
      if (length >= 2 && header[length - 2] == 1 && header[length - 1] == 1)
        return length;
      continue;
    }
    // Commands other than a ping are read to their end and dropped, and the collecting goes on.
    const int command = ReadServerMessage(stream, pre, Phase::kHeader);
    if (command < 0)
      return -1;
    if (command == MMST_SERVER_PING)
      SendPong(stream);
  }
}

// Entries of the stream switch, 6 bytes each: every audio stream, then
// every video stream, the chosen ones on (0), the others off (2).
std::string StreamSwitchEntries(const asf_stream_choice& choice, int* count) {
  std::string entries;
  *count = 0;
  // Audio stream 1, if chosen, becomes FF FF 01 00 00 00; if not chosen, the last word is 02 00.
  auto add = [&](int32_t number, int32_t chosen) {
    PutLe16(&entries, 0xFFFF);
    // The listed word carries flags above the 7-bit stream number.
    PutLe16(&entries, static_cast<uint32_t>(number & 0x7F));
    // The comparison uses the full listed word, flags included, while the entry carries the masked
    // number.
    PutLe16(&entries, number == chosen ? 0 : 2);
    ++*count;
  };
  for (int i = 0; i < choice.audio_count; ++i)
    add(choice.audio_streams[i], choice.audio_stream);
  for (int i = 0; i < choice.video_count; ++i)
    add(choice.video_streams[i], choice.video_stream);
  return entries;
}

// Returns the 0 that a failed start reports, so a caller can log, set the status and leave in one
// statement. The message is an argument and not the format, so a percent sign in it would print as
// it is.
int32_t FailNegotiation(net_stream* stream, const char* message) {
  print_message(MSGL_ERROR, "%s", message);
  stream->control->status = STREAM_STATUS_WRONG_PROTOCOL;
  return 0;
}

int32_t mmst_start(net_stream* stream) {
  stream_ctrl* control = stream->control;
  parsed_url* url = stream->url;
  control->status = STREAM_STATUS_START;
  control->bandwidth = stream->options->bandwidth ? stream->options->bandwidth
                                                  : kMmstUnlimitedBandwidth;
  set_serverinfo(stream->server, 0, url->host, url->port, nullptr,
                 kMmstDefaultPort);
  const int s = net_connect_tunnel_or_direct(stream);
  if (s <= 0) {
    print_message(MSGL_ERROR, "mmst connection not established\n");
    return FailNegotiation(stream, kRetryHint);
  }
  // Must be stored before negotiating, because SendCommand takes the socket from the connection.
  stream->connection->socket = s;
  return mmst_negotiate(stream);
}

// Reads packets until a data packet delivers bytes (its count) or the
// server ends the stream (0): -1 on any failure.
int ReadPacket(net_stream* stream, char* buffer, int length) {
  stream_ctrl* control = stream->control;
  while (true) {
    unsigned char pre[kPreHeaderSize];
    if (!ReadExactly(stream, kPreHeaderSize, pre)) {
      print_message(MSGL_ERROR, "could not receive packet pre header\n");
      return -1;
    }
    if (pre[4] == MMST_DATA_PACKET) {
      const int payload = base::ReadLe16(pre + 6) - kPreHeaderSize;
      const int packet_length = control->packet_length;
      // This bound keeps the read below within its target: the direct buffer holds at least
      // packet_length bytes, and negotiation refused a packet length above the size of
      // control->buffer.
      if (payload < 0 || payload > packet_length) {
        print_message(MSGL_ERROR, "invalid data packet size %d\n", payload);
        return -1;
      }
      ++control->packet_counter;
      // A caller with room for a full packet gets it without a copy. Otherwise it lands in
      // control->buffer: with a length of 100 and packets of 3200, 100 bytes are returned and 3100
      // stay pending from offset 100.
      const bool direct = length >= packet_length;
      char* target = direct ? buffer : control->buffer;
      if (!ReadExactly(stream, payload,
                       reinterpret_cast<unsigned char*>(target))) {
        print_message(MSGL_ERROR, "couldn't read from netwrok failed\n");
        return -1;
      }
      // The server may send less than a full packet. The zeros restore the fixed size that the ASF
      // header announces, so a payload of 1000 in packets of 3200 gets 2200 of them.
      memset(target + payload, 0, static_cast<size_t>(packet_length - payload));
      if (direct)
        return packet_length;
      memcpy(buffer, control->buffer, static_cast<size_t>(length));
      control->pending_offset = length;
      control->pending_count = packet_length - length;
      return length;
    }
    const int command = ReadServerMessage(stream, pre, Phase::kStreaming);
    if (command < 0)
      return -1;
    switch (command) {
      case MMST_SERVER_PING:
        SendPong(stream);
        break;
      case MMST_SERVER_END:
        // The status tells this end from a failure: the -1 returns in this function leave it
        // unchanged.
        control->status = STREAM_STATUS_FINISHED;
        return 0;
      case MMST_SERVER_IGNORED_05:
      case MMST_SERVER_IGNORED_21:
        break;
      // The message has already been read to its end, so the loop can go on with the next
      // pre-header.
      default:
        print_message(MSGL_TRACE, "unknown command %x (ignore this)\n",
                      command);
        break;
    }
  }
}

int32_t mmst_read(net_stream* stream, char* buffer, int32_t length) {
  // The failed flag lives in the record, so it lasts from one read to the next; negotiation clears
  // it.
  return net_read_pending_first(stream, buffer, length,
                                &MmstRecord(stream)->failed, ReadPacket);
}

// The order matters: the record is reached through the stream's control, and the ASF info through
// the record, so each is freed before what leads to it. A stream without a record is accepted.
void mmst_close(net_stream* stream) {
  if (!stream)
    return;
  net_close_socket(stream);
  mmst_record* record = MmstRecord(stream);
  if (record) {
    free_asf_info(record->asf);
    delete record;
  }
  free_net_stream_base(stream);
}

}  // namespace

std::string mmst_command_message(int32_t sequence,
                                 int command,
                                 uint32_t prefix1,
                                 uint32_t prefix2,
                                 const std::string& payload,
                                 uint32_t direction) {
  // Payload size in units of 8 bytes, rounded up. A payload of 58 bytes gives 8 units, so the
  // three length fields below hold 96 bytes from offset 16, 12 units from offset 16 and 10 units
  // from offset 32, and the message is 112 bytes long.
  const uint32_t units = static_cast<uint32_t>((payload.size() + 7) / 8);
  std::string message;
  message.reserve(kMmstCommandHeaderSize + units * 8);
  PutLe32(&message, 1);
  PutLe32(&message, kMmstSessionId);
  PutLe32(&message, units * 8 + 32);
  message.append("MMS ");
  PutLe32(&message, units + 4);
  PutLe32(&message, static_cast<uint32_t>(sequence));
  PutLe32(&message, 0);
  PutLe32(&message, 0);
  PutLe32(&message, units + 2);
  // Command 2 from the client gives 0x00030002.
  PutLe32(&message,
          static_cast<uint32_t>(command & 0xFFFF) | (direction << 16));
  PutLe32(&message, prefix1);
  PutLe32(&message, prefix2);
  message.append(payload);
  message.resize(kMmstCommandHeaderSize + units * 8, '\0');
  return message;
}

std::string mmst_wide_text(const std::string& text) {
  const size_t units = text.size() < static_cast<size_t>(kMaxWideUnits)
                           ? text.size()
                           : kMaxWideUnits;
  std::string wide;
  wide.reserve(units * 2 + 2);
  // Goes by the size and not by a terminator, so zero bytes inside the text are kept, as the
  // transport text needs.
  for (size_t i = 0; i < units; ++i) {
    wide.push_back(text[i]);
    wide.push_back('\0');
  }
  wide.append(2, '\0');
  return wide;
}

int32_t mmst_negotiate(net_stream* stream) {
  stream_ctrl* control = stream->control;
  mmst_record* record = MmstRecord(stream);
  // Numbering restarts with each negotiation, so the connect command carries 0.
  record->sequence = 0;
  record->failed = 0;
  // Repeats the default of mmst_start for a caller that negotiates on a socket it connected
  // itself.
  if (control->bandwidth == 0)
    control->bandwidth = kMmstUnlimitedBandwidth;
  const char* host = stream->url && stream->url->host ? stream->url->host : "";
  SendCommand(stream, MMST_CONNECT, 0, kConnectPrefix2,
              mmst_wide_text(std::string(kConnectText) + host));
  if (WaitReply(stream) < 0) {
    print_message(MSGL_ERROR, "mmst message could not received\n");
    return FailNegotiation(stream, kRetryHint);
  }

  // The size is given because the second byte is 0, where a plain conversion would stop; the 1
  // taken off is the literal's own terminator.
  const std::string transport(kTransportText, sizeof(kTransportText) - 1);
  SendCommand(stream, MMST_TRANSPORT, 0, 0,
              std::string(8, '\0') + mmst_wide_text(transport));
  WaitReply(stream);

  // The path is what follows the host, percent-decoded.
  std::string path;
  const char* text = stream->url && stream->url->url ? stream->url->url : "";
  const char* after_scheme = strstr(text, "://");
  const char* slash = after_scheme ? strchr(after_scheme + 3, '/') : nullptr;
  if (slash) {
    char* decoded = url_unescape(slash + 1);
    if (decoded)
      path = decoded;
    free(decoded);
  }
  SendCommand(stream, MMST_OPEN_FILE, 0, 0,
              std::string(8, '\0') + mmst_wide_text(path));
  WaitReply(stream);

  std::string read_header(40, '\0');
  read_header[32] = 2;
  SendCommand(stream, MMST_READ_HEADER, 1, 0, read_header);

  const int header_length = ReadHeader(stream);
  if (header_length <= 0)
    return FailNegotiation(stream, "cannot receive M$ asf header\n");
  const unsigned char* header =
      reinterpret_cast<const unsigned char*>(control->buffer);
  if (asf_parse_header(record->asf, control->bandwidth, header, header_length) <
      0) {
    return FailNegotiation(stream, "cannot receive packet length\n");
  }
  // Kept unsigned until it is checked, so a huge value from the header is refused and does not
  // turn into a negative length.
  const uint32_t packet_length = asf_packet_size(record->asf->file_properties);
  // Every data packet is padded to this length inside the receive buffer.
  if (packet_length == 0 ||
      packet_length > static_cast<uint32_t>(control->buffer_size)) {
    return FailNegotiation(stream, "cannot receive packet length\n");
  }
  control->file_size = asf_file_size(record->asf->file_properties);
  control->packet_length = static_cast<int32_t>(packet_length);
  control->total_packets =
      static_cast<int32_t>(asf_packet_count(record->asf->file_properties));
  // Makes the header the first bytes a read returns. It stays intact in control->buffer until
  // then, because WaitReply reads messages into buffers of their own.
  control->pending_count = header_length;
  control->pending_offset = 0;

  const asf_stream_choice& choice = *record->asf->choice;
  record->stream_count = choice.audio_count + choice.video_count;
  int count = 0;
  const std::string entries = StreamSwitchEntries(choice, &count);
  // The first entry is split: its first 4 bytes travel as the second prefix and the payload starts
  // with its last 2. A single stream 1 gives the prefix 0x0001FFFF and the payload 00 00.
  SendCommand(
      stream, MMST_STREAM_SWITCH, static_cast<uint32_t>(count),
      base::ReadLe32(reinterpret_cast<const unsigned char*>(entries.data())),
      entries.substr(4));
  if (WaitReply(stream) < 0) {
    // Withdraws the header set as pending above, so a failed start leaves nothing to read.
    control->pending_count = 0;
    print_message(MSGL_ERROR, "mmst message could not received\n");
    return FailNegotiation(stream, kRetryHint);
  }

  std::string start_playing(24, '\0');
  memset(&start_playing[8], 0xFF, 8);
  start_playing[20] = 4;
  // No reply is awaited here. ReadPacket sorts out what comes next and skips commands that are not
  // a ping or the end.
  SendCommand(stream, MMST_START_PLAYING, 1, 0, start_playing);
  control->status = STREAM_STATUS_STREAMING;
  control->protocol_kind = PROTOCOL_MMST;
  return 1;
}

net_stream* new_mmst_stream(parsed_url* url, stream_options* options) {
  net_stream* stream = new_net_stream_base(url, options);
  if (!stream)
    return nullptr;
  // The parentheses zero all fields, so the counters and the failed flag start at 0.
  mmst_record* record = new (std::nothrow) mmst_record();
  asf_info* asf = record ? new_asf_info() : nullptr;
  if (!asf) {
    delete record;
    free_net_stream_base(stream);
    return nullptr;
  }
  // From here on the record owns the ASF info, and mmst_close frees both.
  record->asf = asf;
  stream->control->protocol_record = record;
  stream->start = mmst_start;
  stream->read = mmst_read;
  stream->close = mmst_close;
  return stream;
}
