// Scripted RTSP servers for the stream tests, on loopback: a Windows Media
// server streaming an ASF file as interleaved RTP and a RealMedia server
// streaming a RealMedia file as RDT, both made with ffmpeg at test time
// (the ASF one by the fixture of the MMS tests).
// Each speaks as a test configures it and records the requests it got.

#ifndef KESTREL_MEDIA_NET_RTSP_PEERS_TEST_UTIL_H_
#define KESTREL_MEDIA_NET_RTSP_PEERS_TEST_UTIL_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "kestrel/media/net/mms_test_util.h"
#include "kestrel/media/net/net_peers_test_util.h"

namespace net_test {

struct RmPacket {
  uint16_t stream = 0;
  uint32_t timestamp = 0;
  bool key = false;
  std::string payload;
};

struct RmStream {
  uint16_t number = 0;
  uint32_t max_bit_rate = 0;
  uint32_t max_packet_size = 0;
  uint32_t start_time = 0;
  uint32_t preroll = 0;
  uint32_t duration = 0;
  std::string name;
  std::string mime;
  std::string type_specific;
};

// A RealMedia file: its streams and packets, and the bytes of the packets
// as the file holds them.
struct RmFixture {
  std::string file;
  std::vector<RmStream> streams;
  std::vector<RmPacket> packets;
  std::string packet_bytes;
};
bool MakeRmFixture(const std::string& folder, int seconds, RmFixture* fixture);
// Reads the streams and packets of RealMedia file bytes: false when there
// are none.
bool ParseRmFile(const std::string& file, RmFixture* fixture);

struct RtspRequest {
  std::string method;
  std::string target;
  std::string raw;
  int cseq = -1;
  // The value of field |name| (blanks after the colon skipped), or empty.
  std::string Field(const std::string& name) const;
};

// Reads one request (and its Content-Length body): false when the peer
// closed or 5 s passed.
bool ReadRtspRequest(int socket, RtspRequest* request);
// "RTSP/1.0 <status>" with Cseq, |fields| (each ending in CR LF) and a body.
void SendRtspReply(int socket,
                   int cseq,
                   const std::string& fields,
                   const std::string& body = "",
                   int status = 200);

// How a scripted server ends the media.
enum class MediaEnd {
  kEndNotice,              // The end notice (or end packet), then closes.
  kEndNoticeThenAnnounce,  // Windows Media: a new description follows.
  kVanish,                 // Closes without a word.
  kPause,                  // Goes silent until the client leaves.
};

struct RtspScript {
  // Answer to the OPTIONS probe; empty: no "Server" field.
  std::string server_name;
  bool send_challenge = false;
  std::string challenge = "0123456789abcdef0123456789abcdef01234567";
  // DESCRIBE: no answer at all, or this status.
  bool describe_silent = false;
  int describe_status = 200;
  // The description replaced whole (garbage tests); empty: the real one.
  std::string description;
  // Windows Media description details.
  bool quote_header = false;
  std::string audio_control = "audio";
  // Media: packets sent before the end, a request of the server before
  // packet |server_request_at|, a few CSRC words and extension bytes on one
  // packet, a pause of |pause_ms| before packet |pause_at|.
  size_t packet_limit = static_cast<size_t>(-1);
  int server_request_at = -1;
  int extended_packet_at = -1;
  int pause_at = -1;
  int pause_ms = 0;
  MediaEnd end = MediaEnd::kEndNotice;
  // kPause: the engine's receive time-out once the last packet is sent
  // (0 leaves it). Shortened no earlier, as a loaded machine can be slower
  // than that to answer the requests before the media.
  int silent_receive_timeout = 0;
  // Bytes sent in place of packet |corrupt_at|.
  int corrupt_at = -1;
  std::string corrupt_bytes;
};

// Serves one stream per connection after an optional probe connection.
class RtspServer {
 public:
  // Exactly one fixture is given.
  RtspServer(const RtspScript& script,
             const AsfFixture* asf,
             const RmFixture* rm);
  ~RtspServer();

  std::string Url(const std::string& path) const;
  int port() const;
  // Waits for the connections to end; afterwards the records are stable.
  void Stop();

  const std::vector<RtspRequest>& requests() const { return requests_; }
  // The replies the client sent to requests of the server.
  const std::vector<std::string>& client_replies() const {
    return client_replies_;
  }
  int connections() const { return connections_; }
  const std::string& announced_header() const { return announced_header_; }
  // The index of the first request with |method| on the media connection,
  // or -1; how many there were.
  int Count(const std::string& method) const;

 private:
  void Serve(int socket);
  bool Answer(int socket, const RtspRequest& request);
  void StreamWms(int socket);
  void StreamReal(int socket);
  std::string WmsDescription(bool second) const;
  std::string RealDescription() const;
  void Ending(int socket);

  const RtspScript script_;
  const AsfFixture* asf_;
  const RmFixture* rm_;
  std::string session_ = "8712648913123";
  std::vector<RtspRequest> requests_;
  std::vector<std::string> client_replies_;
  std::string announced_header_;
  int connections_ = 0;
  int server_cseq_ = 100;
  std::unique_ptr<ScriptedPeer> peer_;
  int port_ = 0;
};

}  // namespace net_test

#endif  // KESTREL_MEDIA_NET_RTSP_PEERS_TEST_UTIL_H_
