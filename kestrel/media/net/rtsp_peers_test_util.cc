/*
 * Makes a RealMedia fixture with ffmpeg and plays the server end of RTSP over a socket. Serve
 * reads the requests of one connection, records them and lets Answer reply; after PLAY the media
 * follows from StreamWms or StreamReal, depending on which fixture the server got. Both send
 * framed packets, act on the script at the packet indices it names and, unless a send fails,
 * finish in Ending, which collects what the client still sends. Requests and client replies pile
 * up in members shared by the connections, so a test reads them after Stop.
 */
#include "kestrel/media/net/rtsp_peers_test_util.h"

#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "kestrel/media/net/net_connection.h"
#include "kestrel/media/net/net_text.h"
#include "support/no_hang.h"

namespace net_test {

namespace {

// Big-endian read: the bytes 01 02 give 0x0102 = 258. The cast matters where char is signed, as a
// byte of 0x80 would otherwise be sign-extended and its ones would cover the bytes already shifted
// up. The caller keeps |at| + |size| inside |bytes|.
uint32_t Be(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = 0; i < size; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Writes the low |size| bytes, highest first, and drops the rest: 300 in two bytes is 01 2C, and
// 65536 in two bytes is 00 00. Packet numbers written this way therefore wrap at 16 bits.
void PutBe(std::string* out, uint32_t value, int size) {
  for (int i = size - 1; i >= 0; --i)
    out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string Base64(const std::string& bytes) {
  // Room for the rounded-up last group and a NUL: 4 bytes in give 4 / 3 * 4 + 8 = 12, while their
  // text takes 8 characters. The zeroed vector is then read back as a C string.
  std::vector<char> text(bytes.size() / 3 * 4 + 8);
  base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                bytes.size(), text.data(), text.size());
  return text.data();
}

// Repeats send() because a stream socket may take part of the bytes. MSG_NOSIGNAL turns a write to
// a client that has left into a false return; without it SIGPIPE could end the test process.
bool SendAll(int socket, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n =
        send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads up to the blank line, one byte at a time so nothing after it is
// taken: empty when the peer closed, sent what is no text head (a NUL, as
// in another protocol's binary greeting, which an RTSP server refuses at
// once) or test_support::kNoHangMs passed.
std::string ReadHead(int socket) {
  std::string head;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(test_support::kNoHangMs);
  // compare() is nonzero while the last four bytes differ from the blank line, so the loop ends
  // exactly on it.
  while (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n")) {
    if (std::chrono::steady_clock::now() > deadline)
      return std::string();
    pollfd wait = {socket, POLLIN, 0};
    // Waits in short slices, so that a silent peer still brings the loop back to the deadline
    // check every 50 ms or so.
    if (poll(&wait, 1, 50) <= 0)
      continue;
    char c;
    if (recv(socket, &c, 1, 0) != 1 || c == '\0')
      return std::string();
    head += c;
  }
  return head;
}

}  // namespace

// Encodes a 440 Hz tone of |seconds| as one AC-3 stream in |folder|, overwriting an earlier
// tone.rm. False when ffmpeg fails or its file yields no stream or no packet.
bool MakeRmFixture(const std::string& folder, int seconds, RmFixture* fixture) {
  const std::string path = folder + "/tone.rm";
  if (!RunQuiet({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                 "sine=frequency=440:duration=" + std::to_string(seconds),
                 "-c:a", "ac3", "-b:a", "64k", "-f", "rm", path})) {
    return false;
  }
  return ParseRmFile(ReadFileBytes(path), fixture);
}

// Walks the chunks of the file after its first 18 bytes. A chunk starts with a 4-byte id and a
// 4-byte size that counts the whole chunk, so adding the size leads to the next one. Chunks other
// than MDPR and DATA are stepped over. Streams and packets are appended, so the caller passes an
// empty fixture.
bool ParseRmFile(const std::string& file, RmFixture* fixture) {
  fixture->file = file;
  size_t at = 18;
  while (at + 10 <= file.size()) {
    const std::string id = file.substr(at, 4);
    const uint32_t size = Be(file, at + 4, 4);
    if (id == "MDPR") {
      RmStream stream;
      // The fixed fields start after the 10-byte chunk head and take 30 bytes: one 2-byte number
      // and seven 4-byte values. The values at p + 6 and p + 14 are not kept.
      size_t p = at + 10;
      stream.number = static_cast<uint16_t>(Be(file, p, 2));
      stream.max_bit_rate = Be(file, p + 2, 4);
      stream.max_packet_size = Be(file, p + 10, 4);
      stream.start_time = Be(file, p + 18, 4);
      stream.preroll = Be(file, p + 22, 4);
      stream.duration = Be(file, p + 26, 4);
      p += 30;
      // Name and mime type each follow a one-byte length. A name of 12 characters puts the mime
      // length at p + 13. The type-specific data has a 4-byte length instead.
      const size_t name = static_cast<unsigned char>(file[p]);
      stream.name = file.substr(p + 1, name);
      p += 1 + name;
      const size_t mime = static_cast<unsigned char>(file[p]);
      stream.mime = file.substr(p + 1, mime);
      p += 1 + mime;
      stream.type_specific = file.substr(p + 4, Be(file, p, 4));
      fixture->streams.push_back(stream);
    }
    if (id == "DATA") {
      size_t p = at + 18;
      const size_t first = p;
      // Packets follow one another without a gap; a nonzero first word or fewer than 12 remaining
      // bytes ends the run.
      while (p + 12 <= file.size() && Be(file, p, 2) == 0) {
        const uint32_t length = Be(file, p + 2, 2);
        // |length| counts the 12-byte packet head. A smaller value would make length - 12 wrap
        // around, and zero would keep the loop on the same packet. A packet cut off by the end of
        // the file is left out.
        if (length < 12 || p + length > file.size())
          break;
        RmPacket packet;
        packet.stream = static_cast<uint16_t>(Be(file, p + 4, 2));
        packet.timestamp = Be(file, p + 6, 4);
        packet.key = (file[p + 11] & 2) != 0;
        packet.payload = file.substr(p + 12, length - 12);
        fixture->packets.push_back(packet);
        p += length;
      }
      // The raw bytes from the first packet to the end of the last whole one, heads included. The
      // walk stops here, so chunks after the first DATA are not looked at.
      fixture->packet_bytes = file.substr(first, p - first);
      break;
    }
    // A chunk smaller than its own head cannot be real, and a size of zero would loop here
    // forever.
    if (size < 10)
      return false;
    at += size;
  }
  return !fixture->streams.empty() && !fixture->packets.empty();
}

// Looks for the name right after a CR LF, so text inside the request line or another field's value
// does not match. Case is ignored, which matters because the client writes "Cseq" and the tests
// ask for "CSeq". The first match wins.
std::string RtspRequest::Field(const std::string& name) const {
  const std::string key = "\r\n" + name + ":";
  size_t at = 0;
  while ((at = raw.find("\r\n", at)) != std::string::npos) {
    if (strncasecmp(raw.c_str() + at, key.c_str(), key.size()) == 0) {
      size_t value = at + key.size();
      while (value < raw.size() && raw[value] == ' ')
        ++value;
      return raw.substr(value, raw.find("\r\n", value) - value);
    }
    at += 2;
  }
  return std::string();
}

bool ReadRtspRequest(int socket, RtspRequest* request) {
  *request = RtspRequest();
  request->raw = ReadHead(socket);
  if (request->raw.empty())
    return false;
  const size_t space = request->raw.find(' ');
  const size_t second = request->raw.find(' ', space + 1);
  request->method = request->raw.substr(0, space);
  request->target = request->raw.substr(space + 1, second - space - 1);
  const std::string cseq = request->Field("CSeq");
  request->cseq = cseq.empty() ? -1 : atoi(cseq.c_str());
  const std::string length = request->Field("Content-Length");
  if (!length.empty()) {
    size_t want = static_cast<size_t>(atoi(length.c_str()));
    // The body is read to its exact length, so the next ReadHead starts on the next request. A
    // body of 5000 bytes is asked for as 4096 first and then what is left.
    while (want > 0) {
      char buffer[4096];
      const ssize_t n = recv(socket, buffer,
                             want < sizeof(buffer) ? want : sizeof(buffer), 0);
      if (n <= 0)
        return false;
      request->raw.append(buffer, static_cast<size_t>(n));
      want -= static_cast<size_t>(n);
    }
  }
  return true;
}

// |fields| goes straight before the blank line, so a field without its CR LF would run into it.
// Every status but 200 is worded "Not Found". A failed send is not reported; the next read from
// the client shows it.
void SendRtspReply(int socket,
                   int cseq,
                   const std::string& fields,
                   const std::string& body,
                   int status) {
  std::string reply = "RTSP/1.0 " + std::to_string(status) +
                      (status == 200 ? " OK" : " Not Found") +
                      "\r\nCSeq: " + std::to_string(cseq) + "\r\n" + fields;
  if (!body.empty())
    reply += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  reply += "\r\n" + body;
  SendAll(socket, reply);
}

RtspServer::RtspServer(const RtspScript& script,
                       const AsfFixture* asf,
                       const RmFixture* rm)
    : script_(script), asf_(asf), rm_(rm) {
  // Created after the other members are initialised, since the callback runs Serve, which uses the
  // script, the fixtures and the records.
  peer_ = std::make_unique<ScriptedPeer>([this](int s, int) { Serve(s); });
  // Kept as a copy, so that Url and port still answer after Stop has dropped the peer.
  port_ = peer_->port();
}

RtspServer::~RtspServer() {
  Stop();
}

std::string RtspServer::Url(const std::string& path) const {
  return "rtsp://127.0.0.1:" + std::to_string(port_) + path;
}

int RtspServer::port() const {
  return port_;
}

// A second call does nothing, as resetting an empty pointer has no effect; the destructor relies
// on that after a test's own Stop.
void RtspServer::Stop() {
  peer_.reset();
}

// Counts over all connections, a probe included, by exact method name; 0 when there was none.
int RtspServer::Count(const std::string& method) const {
  int count = 0;
  for (const RtspRequest& request : requests_)
    count += request.method == method;
  return count;
}

// |second| marks the description sent with ANNOUNCE. It passes over the script's replacement text,
// so that text affects the DESCRIBE answer alone. The ASF header travels inside the description as
// base64, in quotes when the script asks for them.
std::string RtspServer::WmsDescription(bool second) const {
  if (!script_.description.empty() && !second)
    return script_.description;
  const std::string quote = script_.quote_header ? "\"" : "";
  return "v=0\r\no=- 2024 2024 IN IP4 127.0.0.1\r\ns=tone\r\n"
         "a=control:" +
         Url("/tone.asf") +
         "\r\n"
         "a=pgmpu:data:application/vnd.ms.wms-hdr.asfv1;base64," +
         quote + Base64(asf_->header) + quote +
         "\r\n"
         "m=audio 0 RTP/AVP 96\r\n"
         "a=rtpmap:96 x-asf-pf/1000\r\n"
         "a=control:" +
         script_.audio_control +
         "\r\n"
         "a=stream:1\r\n";
}

std::string RtspServer::RealDescription() const {
  if (!script_.description.empty())
    return script_.description;
  std::string sdp =
      "v=0\r\no=- 2024 2024 IN IP4 127.0.0.1\r\ns=tone\r\n"
      "a=StreamCount:integer;" +
      std::to_string(rm_->streams.size()) +
      "\r\na=Flags:integer;2\r\n"
      "a=Title:buffer;" +
      Base64("Tone") + "\r\na=Author:buffer;" + Base64("Qirvo tests") + "\r\n";
  for (const RmStream& stream : rm_->streams) {
    // Milliseconds written as seconds: 5024 becomes 5.024. The zero padding keeps 5004 from
    // turning into 5.4.
    char length[32];
    snprintf(length, sizeof(length), "%u.%03u", stream.duration / 1000,
             stream.duration % 1000);
    sdp += "m=audio 0 RTP/AVP 101\r\na=control:streamid=" +
           std::to_string(stream.number) + "\r\na=MaxBitRate:integer;" +
           std::to_string(stream.max_bit_rate) +
           "\r\na=MaxPacketSize:integer;" +
           std::to_string(stream.max_packet_size) + "\r\na=StartTime:integer;" +
           std::to_string(stream.start_time) + "\r\na=Preroll:integer;" +
           std::to_string(stream.preroll) + "\r\na=length:npt=" + length +
           "\r\na=StreamName:string;\"" + stream.name +
           "\"\r\na=mimetype:string;\"" + stream.mime +
           "\"\r\na=OpaqueData:buffer;" + Base64(stream.type_specific) +
           "\r\na=ASMRuleBook:string;\"#($Bandwidth < 67959),"
           "TimestampDelivery=T,DropByN=T,priority=9;#($Bandwidth >= 67959),"
           "AverageBandwidth=67959,Priority=9;\"\r\n";
  }
  return sdp;
}

// False ends the connection in Serve and is returned just for a DESCRIBE the script leaves
// unanswered. A refused DESCRIBE returns true, so the client may go on asking.
bool RtspServer::Answer(int socket, const RtspRequest& request) {
  const std::string session = "Session: " + session_ + "\r\n";
  // These two fields steer the client: rtsp_start picks its flow by the Server name, and without
  // one it takes RealChallenge1 as the sign of a Real server.
  if (request.method == "OPTIONS") {
    std::string fields;
    if (!script_.server_name.empty())
      fields += "Server: " + script_.server_name + "\r\n";
    if (script_.send_challenge)
      fields += "RealChallenge1: " + script_.challenge + "\r\n";
    SendRtspReply(socket, request.cseq, fields);
  } else if (request.method == "DESCRIBE") {
    if (script_.describe_silent)
      return false;
    if (script_.describe_status != 200) {
      SendRtspReply(socket, request.cseq, "Alert: no such presentation\r\n", "",
                    script_.describe_status);
      return true;
    }
    SendRtspReply(socket, request.cseq,
                  "Content-Type: application/sdp\r\nETag: \"e-1\"\r\n",
                  asf_ ? WmsDescription(false) : RealDescription());
  } else if (request.method == "SETUP") {
    SendRtspReply(
        socket, request.cseq,
        session + "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
  } else {
    // PLAY, SET_PARAMETER and methods unknown here get a bare 200 with the session.
    SendRtspReply(socket, request.cseq, session);
  }
  return true;
}

// Runs once per connection. A request is recorded before it is answered, so one that gets no
// reply, such as TEARDOWN, still shows in the records.
void RtspServer::Serve(int socket) {
  ++connections_;
  RtspRequest request;
  while (ReadRtspRequest(socket, &request)) {
    requests_.push_back(request);
    if (request.method == "TEARDOWN")
      return;
    if (!Answer(socket, request))
      return;
    // Another protocol's request (an HTTP GET of a client trying the next
    // protocol) gets its one answer; the connection then ends, as an HTTP
    // peer expects.
    if (request.raw.find(" RTSP/") > request.raw.find("\r\n"))
      return;
    // Answer has already sent the 200 for PLAY, so the client sees the reply before the first
    // packet.
    if (request.method == "PLAY") {
      if (asf_)
        StreamWms(socket);
      else
        StreamReal(socket);
      return;
    }
  }
}

// kVanish leaves without reading, kPause keeps the socket open and silent, and the other endings
// close the sending side. The last two then record requests without answering until TEARDOWN, a
// closed peer or the time limit of ReadHead.
void RtspServer::Ending(int socket) {
  switch (script_.end) {
    case MediaEnd::kVanish:
      return;
    case MediaEnd::kPause:
      if (script_.silent_receive_timeout > 0)
        set_receive_timeout_for_testing(script_.silent_receive_timeout);
      break;
    // Closing the sending half alone keeps the receiving half open, so the client's TEARDOWN can
    // still be read below.
    default:
      // No more media: the client sees the end at once.
      shutdown(socket, SHUT_WR);
      break;
  }
  RtspRequest request;
  while (ReadRtspRequest(socket, &request)) {
    requests_.push_back(request);
    if (request.method == "TEARDOWN")
      return;
  }
}

// Sends each ASF packet as one RTP packet inside an interleaved frame. Script indices of -1 match
// no packet, and the default packet_limit, the largest size_t, lets them all through.
void RtspServer::StreamWms(int socket) {
  const std::vector<std::string>& packets = asf_->packets;
  const size_t count = packets.size() < script_.packet_limit
                           ? packets.size()
                           : script_.packet_limit;
  // With 10 packets the announcement comes before packet 5; the other endings get an index the
  // loop cannot reach.
  size_t announce_at = script_.end == MediaEnd::kEndNoticeThenAnnounce
                           ? count / 2
                           : static_cast<size_t>(-1);
  for (size_t i = 0; i < count; ++i) {
    if (static_cast<int>(i) == script_.pause_at)
      std::this_thread::sleep_for(std::chrono::milliseconds(script_.pause_ms));
    // A notice without "EOF:" is no end, so the client should answer it and play on. The next
    // packet waits until that reply is read.
    if (static_cast<int>(i) == script_.server_request_at) {
      const std::string body = "X-Notice: still here\r\n";
      SendAll(socket,
              "SET_PARAMETER " + Url("/tone.asf") + " RTSP/1.0\r\nCSeq: " +
                  std::to_string(++server_cseq_) + "\r\nSession: " + session_ +
                  "\r\nContent-Type: text/parameters\r\n"
                  "Content-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body);
      client_replies_.push_back(ReadHead(socket));
    }
    // End notice and ANNOUNCE go out back to back and one reply is read for both:
    // rtsp_handle_stream_message sends no OK for a request it takes as the end.
    if (i == announce_at) {
      const std::string notice = "EOF: true\r\n";
      SendAll(socket,
              "SET_PARAMETER " + Url("/tone.asf") +
                  " RTSP/1.0\r\nCSeq: " + std::to_string(++server_cseq_) +
                  "\r\nContent-Type: text/parameters\r\n"
                  "Content-Length: " +
                  std::to_string(notice.size()) + "\r\n\r\n" + notice);
      const std::string description = WmsDescription(true);
      SendAll(socket, "ANNOUNCE " + Url("/tone.asf") + " RTSP/1.0\r\nCSeq: " +
                          std::to_string(++server_cseq_) +
                          "\r\nContent-Type: application/sdp\r\n"
                          "Content-Length: " +
                          std::to_string(description.size()) + "\r\n\r\n" +
                          description);
      client_replies_.push_back(ReadHead(socket));
      RtspRequest request;
      // The client sets the streams up again and plays on.
      while (ReadRtspRequest(socket, &request)) {
        requests_.push_back(request);
        Answer(socket, request);
        // After the new PLAY the loop goes on with packet i, so numbers and timestamps continue
        // rather than restart.
        if (request.method == "PLAY")
          break;
      }
    }
    // The bytes replace the packet and end the media, but the ending of the script still follows.
    if (static_cast<int>(i) == script_.corrupt_at) {
      SendAll(socket, script_.corrupt_bytes);
      break;
    }
    std::string data = packets[i];
    // Padding travels only as far as the client restores it.
    while (!data.empty() && data.back() == '\0')
      data.pop_back();
    const bool extended = static_cast<int>(i) == script_.extended_packet_at;
    const int csrc = extended ? 2 : 0;
    const int extra = extended ? 8 : 0;
    // Counts what follows the four bytes of the frame prefix. With 100 data bytes that is 12 + 4 +
    // 100 = 116, or 12 + 8 + 4 + 8 + 100 = 132 for the extended packet.
    const uint32_t length =
        static_cast<uint32_t>(12 + 4 * csrc + 4 + extra + data.size());
    std::string frame = "$";
    // Three bytes cover the channel and the 16-bit length of an interleaved frame: 116 is written
    // as 00 00 74, which is channel 0 while the length stays below 65536.
    PutBe(&frame, length, 3);
    // RTP version 2 in the top bits and the CSRC count in the low ones: 0x80, or 0x82 with two
    // CSRC words. The next byte is payload type 96, as the description's rtpmap line says.
    frame += static_cast<char>(0x80 | csrc);
    frame += static_cast<char>(0x60);
    PutBe(&frame, static_cast<uint32_t>(i), 2);
    PutBe(&frame, static_cast<uint32_t>(i * 100), 4);
    PutBe(&frame, 0x75afe1e1, 4);
    frame += std::string(4 * csrc, '\x11');
    // The two additional bits are set exactly when the eight filler bytes follow this 4-byte head.
    frame += static_cast<char>(extended ? (0x40 | 0x20 | 0x08) : 0x40);
    frame += std::string(3, '\0');
    frame += std::string(extra, '\x22');
    frame += data;
    if (!SendAll(socket, frame))
      return;
    // After packets 200, 400 and so on the server stops until the client has sent a request. If
    // none comes, streaming resumes without one.
    if ((i + 1) % 200 == 0) {
      // The keep-alive of the client, answered among the packets.
      RtspRequest keep_alive;
      if (ReadRtspRequest(socket, &keep_alive)) {
        requests_.push_back(keep_alive);
        SendRtspReply(socket, keep_alive.cseq, "Session: " + session_ + "\r\n");
      }
    }
  }
  if (script_.end == MediaEnd::kEndNotice ||
      script_.end == MediaEnd::kEndNoticeThenAnnounce) {
    // Two blanks before "true", unlike the notice above, so the client has to skip more than one.
    const std::string notice = "EOF:  true\r\n";
    SendAll(socket, "SET_PARAMETER " + Url("/tone.asf") +
                        " RTSP/1.0\r\nCSeq: " + std::to_string(++server_cseq_) +
                        "\r\nContent-Type: text/parameters\r\n"
                        "Content-Length: " +
                        std::to_string(notice.size()) + "\r\n\r\n" + notice);
  }
  Ending(socket);
}

// Sends each packet as one RDT packet in a frame with the same "$" and 3-byte length as StreamWms.
void RtspServer::StreamReal(int socket) {
  const std::vector<RmPacket>& packets = rm_->packets;
  const size_t count = packets.size() < script_.packet_limit
                           ? packets.size()
                           : script_.packet_limit;
  for (size_t i = 0; i < count; ++i) {
    if (static_cast<int>(i) == script_.pause_at)
      std::this_thread::sleep_for(std::chrono::milliseconds(script_.pause_ms));
    if (static_cast<int>(i) == script_.server_request_at) {
      SendAll(socket, "OPTIONS * RTSP/1.0\r\nCSeq: " +
                          std::to_string(++server_cseq_) + "\r\n\r\n");
      client_replies_.push_back(ReadHead(socket));
    }
    if (static_cast<int>(i) == script_.corrupt_at) {
      SendAll(socket, script_.corrupt_bytes);
      break;
    }
    const RmPacket& packet = packets[i];
    std::string frame = "$";
    // The 10 bytes are the head written below: 1 + 2 + 1 + 4 + 2. A payload of 400 bytes gives
    // 410, written as 00 01 9A.
    PutBe(&frame, static_cast<uint32_t>(packet.payload.size() + 10), 3);
    // The lowest bit of the stream number goes into bit 1: stream 0 gives 0x40, stream 1 gives
    // 0x42.
    frame += static_cast<char>(0x40 | ((packet.stream & 1) << 1));
    PutBe(&frame, static_cast<uint32_t>(i), 2);
    // Inverted against the fixture: 0 marks a key packet, 1 the others.
    frame += static_cast<char>(packet.key ? 0 : 1);
    PutBe(&frame, packet.timestamp, 4);
    frame += std::string(2, '\0');
    frame += packet.payload;
    if (!SendAll(socket, frame))
      return;
  }
  // The explicit length is needed because the packet holds NUL bytes; without it the string would
  // end after "$".
  if (script_.end == MediaEnd::kEndNotice)
    SendAll(socket, std::string("$\0\0\x0a\0\0\x06\0", 8));
  Ending(socket);
}

}  // namespace net_test
