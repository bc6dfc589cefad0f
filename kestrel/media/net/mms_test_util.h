// ASF fixtures made with ffmpeg and a scripted MMS-over-TCP server for the
// tests of the Windows Media streams. The server builds and checks its
// bytes from the protocol's tables itself, not with the stream's code.

#ifndef KESTREL_MEDIA_NET_MMS_TEST_UTIL_H_
#define KESTREL_MEDIA_NET_MMS_TEST_UTIL_H_

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/synchronization/lock.h"
#include "kestrel/media/net/net_peers_test_util.h"

namespace net_test {

struct AsfFixture {
  // The Header Object and the Data Object's own header.
  std::string header;
  // Each data packet with its trailing zero bytes cut, as servers send them.
  std::vector<std::string> packets;
  uint32_t packet_length = 0;
  // The header and every packet at its full length: what a reader gets.
  std::string expected;
  // The size the File Properties Object announces.
  int64_t file_size = 0;
};

// A tone of |seconds| as WMA in an ASF file made by ffmpeg in |folder|:
// false when ffmpeg is missing or fails.
bool MakeAsfFixture(const std::string& folder,
                    double seconds,
                    int packet_size,
                    AsfFixture* fixture);

uint32_t ReadLe32(const std::string& bytes, size_t offset);
void AppendLe32(std::string* out, uint32_t value);
void AppendLe16(std::string* out, uint32_t value);

// A command message as the server sends it (direction 4).
std::string MmsServerCommand(int command, const std::string& payload = "");

// A client command as the server received and checked it.
struct MmsClientCommand {
  int command = -1;
  uint32_t direction = 0;
  int32_t sequence = -1;
  uint32_t prefix1 = 0;
  uint32_t prefix2 = 0;
  std::string payload;
  // Every fixed field and length of the header as the table gives them.
  bool framing_ok = false;
};

struct MmstScript {
  bool answer_connect = true;
  // Sent in place of the fixture's header when not empty.
  std::string header;
  // Header packets the header is cut into, with a ping after the first.
  int header_pieces = 3;
  // After the data packet with this index: a ping (answered before the
  // next packet), a pause, or the connection closed without an end.
  int ping_after = -1;
  int pause_after = -1;
  int pause_ms = 0;
  int vanish_after = -1;
  // When set, the pause lasts until the client leaves, and the engine's
  // receive time-out is shortened to this once it starts: no earlier, as a
  // loaded machine can be slower than that to answer before the media.
  int silent_receive_timeout = 0;
  // Sent in place of the data packets, then the connection closes.
  std::string raw_stream;
  bool send_end = true;
};

class MmstServer {
 public:
  MmstServer(const AsfFixture& fixture, const MmstScript& script);
  ~MmstServer();

  std::string Url(const std::string& scheme, const std::string& path) const;
  int port() const { return peer_->port(); }
  std::vector<MmsClientCommand> commands() const;

 private:
  void Serve(int socket);
  void Keep(const MmsClientCommand& command);

  const AsfFixture fixture_;
  const MmstScript script_;
  mutable base::Lock lock_;
  std::vector<MmsClientCommand> commands_;  // Guarded by |lock_|.
  std::unique_ptr<ScriptedPeer> peer_;
};

// A chunk of MMS over HTTP: 12 header bytes for header, data and metadata
// chunks, 8 for the others; the length field counts the payload plus 8.
std::string MmshChunk(int type, const std::string& payload, uint32_t sequence);

struct MmshScript {
  std::string describe_content_type = "application/vnd.ms.wms-hdr.asfv1";
  std::string describe_pragmas =
      "Pragma: no-cache,client-id=12345\r\n"
      "Pragma: features=\"broadcast,seekable\"\r\n";
  // Sent after the describe answer's header in place of a metadata chunk
  // and the header chunks, when not empty.
  std::string describe_body;
  int header_pieces = 3;
  int play_status = 200;
  std::string play_content_type = "application/x-mms-framed";
  // Sent in place of the data chunks, then the connection closes.
  std::string raw_stream;
  // After the data chunk with this index: a pause, the connection closed
  // without an end, or a clear-configuration chunk followed by |next|'s
  // header and packets.
  int pause_after = -1;
  int pause_ms = 0;
  int vanish_after = -1;
  int clear_after = -1;
  // When set, the pause (or the wait after the last chunk when no end is
  // sent) lasts until the client leaves, and the engine's receive time-out
  // is shortened to this once it starts: no earlier, as a loaded machine can
  // be slower than that to answer before the media.
  int silent_receive_timeout = 0;
  const AsfFixture* next = nullptr;
  // Holds each data chunk that makes the client's chunk count a multiple
  // of 200 back until its keep-alive request has arrived.
  bool pace_keepalives = false;
  bool send_end = true;
};

struct MmshRequest {
  int connection = -1;
  std::string text;
};

// Answers each connection on its own thread: the describe GET, the play GET
// (the one with "xPlayStrm=1") and keep-alive POSTs.
class MmshServer {
 public:
  MmshServer(const AsfFixture& fixture, const MmshScript& script);
  ~MmshServer();

  std::string Url(const std::string& scheme, const std::string& path) const;
  std::vector<MmshRequest> requests() const;
  // Keep-alive requests that arrived, and whether each came with the chunk
  // that made the count a multiple of 200 (not before, not later).
  int keepalives() const { return keepalives_; }
  bool keepalives_on_time() const { return keepalives_on_time_; }

 private:
  void Serve(int socket, int index);
  void ServePlay(int socket);
  // False when the script ends the connection early.
  bool SendData(int socket, const AsfFixture& fixture, uint32_t* count);
  void Keep(const MmshRequest& request);

  const AsfFixture fixture_;
  const MmshScript script_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> keepalives_{0};
  std::atomic<bool> keepalives_on_time_{true};
  mutable base::Lock lock_;
  std::vector<MmshRequest> requests_;  // Guarded by |lock_|.
  std::unique_ptr<ScriptedPeer> peer_;
};

// Reads exactly |length| bytes (test_support::kNoHangMs at most): false when
// they do not come.
bool ReceiveExactly(int socket, size_t length, std::string* out);
// Reads one client command message: false when none arrives.
bool ReceiveMmsCommand(int socket, MmsClientCommand* command);
// Waits (test_support::kNoHangMs at most) until the client closes the
// connection, or the server stops.
void WaitForClose(int socket);

// Shortens the engine's receive time-out to |seconds| (when above 0), then
// waits for the client to leave.
void FallSilent(int socket, int seconds);

}  // namespace net_test

#endif  // KESTREL_MEDIA_NET_MMS_TEST_UTIL_H_
