// ASF fixtures made with ffmpeg and a scripted MMS-over-TCP server for the
// tests of the Windows Media streams. The server builds and checks its
// bytes from the protocol's tables itself, not with the stream's code.

#ifndef KESTREL_MEDIA_NET_MMS_TEST_UTIL_H_
#define KESTREL_MEDIA_NET_MMS_TEST_UTIL_H_

#include <stdint.h>

#include <memory>
#include <string>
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

// Reads exactly |length| bytes (5 s at most): false when they do not come.
bool ReceiveExactly(int socket, size_t length, std::string* out);
// Reads one client command message: false when none arrives.
bool ReceiveMmsCommand(int socket, MmsClientCommand* command);
// Waits (5 s at most) until the client closes the connection.
void WaitForClose(int socket);

}  // namespace net_test

#endif  // KESTREL_MEDIA_NET_MMS_TEST_UTIL_H_
