/*
 * Plays the server side of Windows Media streaming for tests, once over plain TCP and once over
 * HTTP, and makes the ASF file that is served. MakeAsfFixture cuts a generated file into a header
 * and trimmed packets, and each server copies that fixture along with a script of what to send and
 * where to misbehave. A ScriptedPeer calls Serve for a connection; Serve reads what the client
 * sends, records it under the lock and answers from the script. The test reads the records back as
 * copies, so it may do so while a connection is still being served.
 */
#include "kestrel/media/net/mms_test_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string.h>

#include <chrono>
#include <thread>

#include "kestrel/media/net/net_connection.h"
#include "support/no_hang.h"

namespace net_test {

namespace {

// Twelve 32-bit fields. The length field at offset 8 counts from byte 16 on, so the code below
// adds or subtracts 32, not 48, when it works with that field.
constexpr size_t kCommandHeaderSize = 48;

// The low word comes first. Nothing is checked against the string's size, so the caller must know
// that offset + 8 bytes exist.
uint64_t ReadLe64(const std::string& bytes, size_t offset) {
  return static_cast<uint64_t>(ReadLe32(bytes, offset)) |
         (static_cast<uint64_t>(ReadLe32(bytes, offset + 4)) << 32);
}

// An 8-byte pre-header and the payload.
std::string Packet(uint32_t sequence, int type, const std::string& payload) {
  std::string packet;
  AppendLe32(&packet, sequence);
  packet.push_back(static_cast<char>(type));
  packet.push_back('\0');
  // The length counts the pre-header too: a payload of 100 bytes is announced as 108. The field
  // has 16 bits, so a payload above 65527 bytes does not fit.
  AppendLe16(&packet, static_cast<uint32_t>(payload.size() + 8));
  return packet + payload;
}

}  // namespace

uint32_t ReadLe32(const std::string& bytes, size_t offset) {
  // Read as unsigned char because a plain char of 0x80 or more may be negative and would spread
  // its sign over the higher bytes.
  const unsigned char* p =
      reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void AppendLe32(std::string* out, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Writes the low 16 bits and drops the rest: 0x12345 goes out as 45 23.
void AppendLe16(std::string* out, uint32_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

// The fixture is filled step by step, so after a false result it may hold a new header and no
// packets. Use it only after true.
bool MakeAsfFixture(const std::string& folder,
                    double seconds,
                    int packet_size,
                    AsfFixture* fixture) {
  if (!HaveProgram("/usr/bin/ffmpeg"))
    return false;
  const std::string path = folder + "/fixture.asf";
  if (!RunQuiet({"/usr/bin/ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi",
                 "-i",
                 "sine=frequency=440:sample_rate=22050:duration=" +
                     std::to_string(seconds),
                 "-c:a", "wmav2", "-b:a", "32k", "-packet_size",
                 std::to_string(packet_size), path})) {
    return false;
  }
  const std::string file = ReadFileBytes(path);
  // The fixed part of the Header Object has 30 bytes, which covers the 8-byte size read at offset
  // 16.
  if (file.size() < 30)
    return false;
  // The object's size follows its 16-byte GUID and counts the whole object, so it is also the
  // offset at which the Data Object starts.
  const size_t header_size = ReadLe64(file, 16);
  // The Data Object: GUID, size, file id, packet count, two reserved bytes.
  const size_t data_header = header_size + 50;
  // Also makes the read of the packet count valid, as that field ends two bytes before
  // data_header.
  if (data_header > file.size())
    return false;
  // Offset 40 in the Data Object is past the GUID (16), the size (8) and the file id (16).
  const uint64_t count = ReadLe64(file, header_size + 40);
  fixture->header = file.substr(0, data_header);
  fixture->packet_length = static_cast<uint32_t>(packet_size);
  fixture->packets.clear();
  // Packets have a fixed length, so packet i starts at data_header + i * packet_size. A file too
  // short for its announced count is refused here, before substr could throw or return a short
  // packet.
  if (data_header + count * packet_size > file.size())
    return false;
  for (uint64_t i = 0; i < count; ++i) {
    std::string packet = file.substr(data_header + i * packet_size,
                                     static_cast<size_t>(packet_size));
    // For a packet of nothing but zeros the search gives npos, and npos + 1 is 0, so the whole
    // packet is erased and an empty one is stored.
    packet.erase(packet.find_last_not_of('\0') + 1);
    fixture->packets.push_back(packet);
  }
  // Taken from the file and not joined from the packets, so the zeros cut above are still in it.
  // Whatever follows the last packet, such as an index, is left out, so file_size can be larger
  // than this string.
  fixture->expected = file.substr(0, data_header + count * packet_size);
  fixture->file_size = static_cast<int64_t>(file.size());
  return true;
}

std::string MmsServerCommand(int command, const std::string& payload) {
  // Payload length in 8-byte units, rounded up. A 40-byte payload gives 5 units: the length field
  // is 72, the two unit counts are 9 and 7, and the message has 88 bytes.
  const uint32_t units = static_cast<uint32_t>((payload.size() + 7) / 8);
  std::string message;
  AppendLe32(&message, 1);
  AppendLe32(&message, 0xB00BFACE);
  AppendLe32(&message, units * 8 + 32);
  message += "MMS ";
  // Units from offset 16 to the end: the 32 header bytes left there make 4. The later count starts
  // at offset 32, where 16 header bytes are left, hence units + 2.
  AppendLe32(&message, units + 4);
  AppendLe32(&message, 0);
  AppendLe32(&message, 0);
  AppendLe32(&message, 0);
  AppendLe32(&message, units + 2);
  // The upper half of the word is the direction and the lower half the command number;
  // ReceiveMmsCommand splits the client's word the same way.
  AppendLe32(&message, static_cast<uint32_t>(command) | 0x00040000);
  AppendLe32(&message, 0);
  AppendLe32(&message, 0);
  message += payload;
  // Pads the payload with zeros to the full units announced above.
  message.resize(kCommandHeaderSize + units * 8, '\0');
  return message;
}

bool ReceiveExactly(int socket, size_t length, std::string* out) {
  out->clear();
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(test_support::kNoHangMs);
  // Polls in slices of 50 ms so that the deadline is looked at again even when nothing arrives. A
  // length of 0 succeeds at once without touching the socket.
  while (out->size() < length && std::chrono::steady_clock::now() < deadline) {
    pollfd wait = {socket, POLLIN, 0};
    if (poll(&wait, 1, 50) <= 0)
      continue;
    char buffer[4096];
    // Never asks for more than is still missing, so the start of a following command stays in the
    // socket for the next call.
    const size_t want = std::min(sizeof(buffer), length - out->size());
    const ssize_t n = recv(socket, buffer, want, 0);
    if (n <= 0)
      return false;
    out->append(buffer, static_cast<size_t>(n));
  }
  return out->size() == length;
}

bool ReceiveMmsCommand(int socket, MmsClientCommand* command) {
  std::string start;
  if (!ReceiveExactly(socket, 16, &start))
    return false;
  const uint32_t length = ReadLe32(start, 8);
  // At least 32 makes the message 48 bytes long, which the field reads up to offset 44 and the
  // substr below rely on, and keeps length - 32 from wrapping. The upper bound limits how much is
  // waited for and stored.
  if (length < 32 || length > 1024000)
    return false;
  std::string rest;
  if (!ReceiveExactly(socket, length, &rest))
    return false;
  const std::string message = start + rest;
  const uint32_t units = (length - 32) / 8;
  const uint32_t id = ReadLe32(message, 36);
  command->command = static_cast<int>(id & 0xFFFF);
  command->direction = id >> 16;
  command->sequence = static_cast<int32_t>(ReadLe32(message, 20));
  command->prefix1 = ReadLe32(message, 40);
  command->prefix2 = ReadLe32(message, 44);
  command->payload = message.substr(kCommandHeaderSize);
  // A badly framed command is still returned and recorded, with this flag false, so the test can
  // look at it. The length has to be a multiple of 8 because units was rounded down.
  command->framing_ok =
      ReadLe32(message, 0) == 1 && ReadLe32(message, 4) == 0xB00BFACE &&
      length % 8 == 0 && message.compare(12, 4, "MMS ") == 0 &&
      ReadLe32(message, 16) == units + 4 && ReadLe32(message, 24) == 0 &&
      ReadLe32(message, 28) == 0 && ReadLe32(message, 32) == units + 2 &&
      message.size() == kCommandHeaderSize + units * 8;
  return true;
}

void WaitForClose(int socket) {
  // Waits for a marker the client is not expected to send, so the wait ends by close or time-out.
  // It starts from a std::string because a literal beginning with a zero byte would be taken as
  // empty.
  ReceiveUntil(socket, std::string(1, '\0') + "never sent" + '\0');
}

void FallSilent(int socket, int seconds) {
  if (seconds > 0)
    set_receive_timeout_for_testing(seconds);
  WaitForClose(socket);
}

// The peer's callback uses the other members, so peer_ has to stay the last one declared: members
// are built in that order, and Serve may run as soon as the peer exists.
MmstServer::MmstServer(const AsfFixture& fixture, const MmstScript& script)
    : fixture_(fixture),
      script_(script),
      peer_(std::make_unique<ScriptedPeer>([this](int s, int) { Serve(s); })) {}

MmstServer::~MmstServer() {
  // Ends the peer while the lock, the script and the command list that Serve uses still exist.
  peer_.reset();
}

std::string MmstServer::Url(const std::string& scheme,
                            const std::string& path) const {
  return scheme + "://127.0.0.1:" + std::to_string(peer_->port()) + path;
}

std::vector<MmsClientCommand> MmstServer::commands() const {
  base::AutoLock lock(lock_);
  return commands_;
}

void MmstServer::Keep(const MmsClientCommand& command) {
  base::AutoLock lock(lock_);
  commands_.push_back(command);
}

// Walks through the session in a fixed order and returns, which ends the connection, at the first
// command that is missing or out of turn.
void MmstServer::Serve(int s) {
  MmsClientCommand command;
  // Each step: the client's command, then the server's answer.
  auto expect = [&](int number) {
    if (!ReceiveMmsCommand(s, &command))
      return false;
    // Recorded before the number is compared, so an unexpected command also shows up in
    // commands().
    Keep(command);
    return command.command == number;
  };
  if (!expect(0x01))
    return;
  if (!script_.answer_connect) {
    WaitForClose(s);
    return;
  }
  SendText(s, MmsServerCommand(0x01, std::string(40, 'i')));
  if (!expect(0x02))
    return;
  SendText(s, MmsServerCommand(0x02));
  if (!expect(0x05))
    return;
  // An answer's number need not be the request's: 0x05 is answered by 0x06, 0x15 by 0x11, 0x33 by
  // 0x21 and 0x07 by 0x05.
  SendText(s, MmsServerCommand(0x06, std::string(64, 'f')));
  if (!expect(0x15))
    return;
  SendText(s, MmsServerCommand(0x11));
  const std::string& header =
      script_.header.empty() ? fixture_.header : script_.header;
  // The + 1 keeps the step above zero and the number of pieces within header_pieces, which must be
  // at least 1. A header of 100 bytes in 3 pieces is sent as 34, 34 and 32.
  const size_t piece = header.size() / script_.header_pieces + 1;
  for (int i = 0; i * piece < header.size(); ++i) {
    SendText(s, Packet(0, 2, header.substr(i * piece, piece)));
    // The ping falls between two header pieces, and the rest of the header is held back until the
    // client has answered it.
    if (i == 0) {
      SendText(s, MmsServerCommand(0x1B));
      if (!expect(0x1B))
        return;
    }
  }
  if (!expect(0x33))
    return;
  SendText(s, MmsServerCommand(0x21));
  if (!expect(0x07))
    return;
  SendText(s, MmsServerCommand(0x05));
  if (!script_.raw_stream.empty()) {
    SendText(s, script_.raw_stream);
    return;
  }
  for (size_t i = 0; i < fixture_.packets.size(); ++i) {
    SendText(s, Packet(static_cast<uint32_t>(i), 4, fixture_.packets[i]));
    const int index = static_cast<int>(i);
    // Tested first, so at an equal index vanishing wins over the ping and the pause.
    if (index == script_.vanish_after)
      return;
    if (index == script_.ping_after) {
      SendText(s, MmsServerCommand(0x1B));
      if (!expect(0x1B))
        return;
    }
    if (index == script_.pause_after) {
      if (script_.silent_receive_timeout > 0) {
        FallSilent(s, script_.silent_receive_timeout);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(script_.pause_ms));
    }
  }
  if (script_.send_end)
    SendText(s, MmsServerCommand(0x1E));
  // Keeps the connection open while the client reads what was sent. Without an end command the
  // client sees silence here, not a close.
  WaitForClose(s);
}

std::string MmshChunk(int type, const std::string& payload, uint32_t sequence) {
  std::string chunk;
  // Low byte first, so 0x4824 goes out as the characters "$H". A data chunk with 100 payload bytes
  // announces 108 and takes 112 bytes in all.
  AppendLe16(&chunk, static_cast<uint32_t>(type));
  AppendLe16(&chunk, static_cast<uint32_t>(payload.size() + 8));
  AppendLe32(&chunk, sequence);
  if (type == 0x4824 || type == 0x4424 || type == 0x4D24) {
    AppendLe16(&chunk, 0);
    AppendLe16(&chunk, static_cast<uint32_t>(payload.size() + 8));
  }
  return chunk + payload;
}

namespace {

// |header| cut into |pieces| header chunks.
std::string HeaderChunks(const std::string& header, int pieces, int* count) {
  // Cut as in MmstServer::Serve. A short header can give fewer chunks than asked for: 4 bytes in 3
  // pieces make 2 chunks of 2. Callers that number data chunks therefore need the real count.
  const size_t piece = header.size() / pieces + 1;
  std::string chunks;
  *count = 0;
  for (size_t at = 0; at < header.size(); at += piece) {
    chunks += MmshChunk(0x4824, header.substr(at, piece), 0);
    ++*count;
  }
  return chunks;
}

// Until |value| reaches |wanted|; false when the server stops first.
bool WaitFor(const std::atomic<int>& value,
             int wanted,
             const std::atomic<bool>& stopping) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(test_support::kNoHangMs);
  while (value < wanted) {
    // A passed deadline also gives false, so a keep-alive that never comes cannot hang the test.
    if (stopping || std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace

// Connections are served concurrently because the client's keep-alive POSTs use a second
// connection while the play answer is still being sent. The script's next pointer is copied as a
// pointer, so that fixture must outlive the server.
MmshServer::MmshServer(const AsfFixture& fixture, const MmshScript& script)
    : fixture_(fixture),
      script_(script),
      peer_(std::make_unique<ScriptedPeer>(
          [this](int s, int index) { Serve(s, index); },
          /*concurrent=*/true)) {}

MmshServer::~MmshServer() {
  // Ends the keep-alive loops before the peer joins their threads.
  stopping_ = true;
  peer_.reset();
}

std::string MmshServer::Url(const std::string& scheme,
                            const std::string& path) const {
  return scheme + "://127.0.0.1:" + std::to_string(peer_->port()) + path;
}

std::vector<MmshRequest> MmshServer::requests() const {
  base::AutoLock lock(lock_);
  return requests_;
}

void MmshServer::Keep(const MmshRequest& request) {
  base::AutoLock lock(lock_);
  requests_.push_back(request);
}

void MmshServer::Serve(int s, int index) {
  std::string received = ReceiveUntil(s, "\r\n\r\n");
  if (received.empty())
    return;
  if (received.compare(0, 5, "POST ") == 0) {
    // Keep-alive requests follow one another on this connection until the
    // client closes it.
    while (!stopping_) {
      size_t end = 0;
      // One read can bring several requests or part of one. Complete ones are cut off the front,
      // and the remainder waits for the next read.
      while ((end = received.find("\r\n\r\n")) != std::string::npos) {
        // Stored before the counter goes up, so whoever sees the new count also finds the request
        // in requests().
        Keep({index, received.substr(0, end + 4)});
        received.erase(0, end + 4);
        ++keepalives_;
      }
      pollfd wait = {s, POLLIN, 0};
      // The short poll lets the loop notice stopping_ while the client is quiet.
      if (poll(&wait, 1, 50) <= 0)
        continue;
      char buffer[4096];
      const ssize_t n = recv(s, buffer, sizeof(buffer), 0);
      if (n <= 0)
        return;
      received.append(buffer, static_cast<size_t>(n));
    }
    return;
  }
  Keep({index, received});
  if (received.find("xPlayStrm=1") != std::string::npos) {
    ServePlay(s);
    return;
  }
  std::string answer =
      "HTTP/1.0 200 OK\r\nContent-Type: " + script_.describe_content_type +
      "\r\n" + script_.describe_pragmas;
  if (!script_.describe_body.empty()) {
    answer +=
        "Content-Length: " + std::to_string(script_.describe_body.size()) +
        "\r\n\r\n" + script_.describe_body;
    SendText(s, answer);
    WaitForClose(s);
    return;
  }
  int pieces = 0;
  answer += "\r\n" + MmshChunk(0x4D24, "playlist-gen-id=42,broadcast-id=7", 0) +
            HeaderChunks(fixture_.header, script_.header_pieces, &pieces);
  SendText(s, answer);
  WaitForClose(s);
}

void MmshServer::ServePlay(int s) {
  if (script_.play_status != 200) {
    SendText(s, "HTTP/1.0 " + std::to_string(script_.play_status) +
                    " Not Found\r\n\r\n");
    return;
  }
  int pieces = 0;
  const std::string header =
      HeaderChunks(fixture_.header, script_.header_pieces, &pieces);
  SendText(s, "HTTP/1.0 200 OK\r\nContent-Type: " + script_.play_content_type +
                  "\r\nPragma: client-id=12345\r\n\r\n" + header);
  // The client counted the describe answer's header chunks too.
  uint32_t count = static_cast<uint32_t>(2 * pieces);
  if (!script_.raw_stream.empty()) {
    SendText(s, script_.raw_stream);
    return;
  }
  // Passes in the number of chunks the client has counted so far. With 3 header chunks in both
  // answers that is 6, so the first data chunk gets number 7.
  if (!SendData(s, fixture_, &count))
    return;
  if (script_.send_end) {
    SendText(s, MmshChunk(0x4524, "", 0));
    WaitForClose(s);
    return;
  }
  FallSilent(s, script_.silent_receive_timeout);
}

bool MmshServer::SendData(int s, const AsfFixture& fixture, uint32_t* count) {
  for (size_t i = 0; i < fixture.packets.size(); ++i) {
    const uint32_t next = *count + 1;
    const bool keepalive = script_.pace_keepalives && next % 200 == 0;
    // Before chunk 200 is sent the counter must be 0, and after it the wait is for 1; for chunk
    // 400 the values are 1 and 2. A request that comes early fails this test, and one that comes
    // late fails the wait below.
    if (keepalive && keepalives_ != static_cast<int>(next / 200) - 1)
      keepalives_on_time_ = false;
    SendText(s, MmshChunk(0x4424, fixture.packets[i], next));
    *count = next;
    if (keepalive &&
        !WaitFor(keepalives_, static_cast<int>(next / 200), stopping_))
      keepalives_on_time_ = false;
    const int index = static_cast<int>(i);
    if (index == script_.vanish_after)
      return false;
    if (index == script_.pause_after) {
      if (script_.silent_receive_timeout > 0) {
        FallSilent(s, script_.silent_receive_timeout);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(script_.pause_ms));
    }
    // Only the first fixture's packets are cut off by a new header.
    if (index == script_.clear_after && script_.next && &fixture == &fixture_) {
      int pieces = 0;
      // The client does not count the clear chunk but does count the header chunks after it, so
      // count grows by the pieces alone.
      SendText(s, MmshChunk(0x4324, "", 0) + HeaderChunks(script_.next->header,
                                                          script_.header_pieces,
                                                          &pieces));
      *count += static_cast<uint32_t>(pieces);
      // The rest of the first fixture is dropped. In the nested call the packet index starts at 0
      // again, so the script's pause and vanish points apply to the second fixture as well.
      return SendData(s, *script_.next, count);
    }
  }
  return true;
}

}  // namespace net_test
