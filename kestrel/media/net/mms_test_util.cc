#include "kestrel/media/net/mms_test_util.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace net_test {

namespace {

constexpr size_t kCommandHeaderSize = 48;

bool RunQuietly(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int error =
      posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0)
    return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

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
  AppendLe16(&packet, static_cast<uint32_t>(payload.size() + 8));
  return packet + payload;
}

}  // namespace

uint32_t ReadLe32(const std::string& bytes, size_t offset) {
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

void AppendLe16(std::string* out, uint32_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

bool MakeAsfFixture(const std::string& folder,
                    double seconds,
                    int packet_size,
                    AsfFixture* fixture) {
  if (!HaveProgram("/usr/bin/ffmpeg"))
    return false;
  const std::string path = folder + "/fixture.asf";
  if (!RunQuietly({"/usr/bin/ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi",
                   "-i",
                   "sine=frequency=440:sample_rate=22050:duration=" +
                       std::to_string(seconds),
                   "-c:a", "wmav2", "-b:a", "32k", "-packet_size",
                   std::to_string(packet_size), path})) {
    return false;
  }
  const std::string file = ReadFileBytes(path);
  if (file.size() < 30)
    return false;
  const size_t header_size = ReadLe64(file, 16);
  // The Data Object: GUID, size, file id, packet count, two reserved bytes.
  const size_t data_header = header_size + 50;
  if (data_header > file.size())
    return false;
  const uint64_t count = ReadLe64(file, header_size + 40);
  fixture->header = file.substr(0, data_header);
  fixture->packet_length = static_cast<uint32_t>(packet_size);
  fixture->packets.clear();
  if (data_header + count * packet_size > file.size())
    return false;
  for (uint64_t i = 0; i < count; ++i) {
    std::string packet = file.substr(data_header + i * packet_size,
                                     static_cast<size_t>(packet_size));
    packet.erase(packet.find_last_not_of('\0') + 1);
    fixture->packets.push_back(packet);
  }
  fixture->expected = file.substr(0, data_header + count * packet_size);
  fixture->file_size = static_cast<int64_t>(file.size());
  return true;
}

std::string MmsServerCommand(int command, const std::string& payload) {
  const uint32_t units = static_cast<uint32_t>((payload.size() + 7) / 8);
  std::string message;
  AppendLe32(&message, 1);
  AppendLe32(&message, 0xB00BFACE);
  AppendLe32(&message, units * 8 + 32);
  message += "MMS ";
  AppendLe32(&message, units + 4);
  AppendLe32(&message, 0);
  AppendLe32(&message, 0);
  AppendLe32(&message, 0);
  AppendLe32(&message, units + 2);
  AppendLe32(&message, static_cast<uint32_t>(command) | 0x00040000);
  AppendLe32(&message, 0);
  AppendLe32(&message, 0);
  message += payload;
  message.resize(kCommandHeaderSize + units * 8, '\0');
  return message;
}

bool ReceiveExactly(int socket, size_t length, std::string* out) {
  out->clear();
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (out->size() < length && std::chrono::steady_clock::now() < deadline) {
    pollfd wait = {socket, POLLIN, 0};
    if (poll(&wait, 1, 50) <= 0)
      continue;
    char buffer[4096];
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
  command->framing_ok =
      ReadLe32(message, 0) == 1 && ReadLe32(message, 4) == 0xB00BFACE &&
      length % 8 == 0 && message.compare(12, 4, "MMS ") == 0 &&
      ReadLe32(message, 16) == units + 4 && ReadLe32(message, 24) == 0 &&
      ReadLe32(message, 28) == 0 && ReadLe32(message, 32) == units + 2 &&
      message.size() == kCommandHeaderSize + units * 8;
  return true;
}

void WaitForClose(int socket) {
  ReceiveUntil(socket, std::string(1, '\0') + "never sent" + '\0');
}

MmstServer::MmstServer(const AsfFixture& fixture, const MmstScript& script)
    : fixture_(fixture),
      script_(script),
      peer_(std::make_unique<ScriptedPeer>([this](int s, int) { Serve(s); })) {}

MmstServer::~MmstServer() {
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

void MmstServer::Serve(int s) {
  MmsClientCommand command;
  // Each step: the client's command, then the server's answer.
  auto expect = [&](int number) {
    if (!ReceiveMmsCommand(s, &command))
      return false;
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
  SendText(s, MmsServerCommand(0x06, std::string(64, 'f')));
  if (!expect(0x15))
    return;
  SendText(s, MmsServerCommand(0x11));
  const std::string& header =
      script_.header.empty() ? fixture_.header : script_.header;
  const size_t piece = header.size() / script_.header_pieces + 1;
  for (int i = 0; i * piece < header.size(); ++i) {
    SendText(s, Packet(0, 2, header.substr(i * piece, piece)));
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
    if (index == script_.vanish_after)
      return;
    if (index == script_.ping_after) {
      SendText(s, MmsServerCommand(0x1B));
      if (!expect(0x1B))
        return;
    }
    if (index == script_.pause_after) {
      std::this_thread::sleep_for(std::chrono::milliseconds(script_.pause_ms));
    }
  }
  if (script_.send_end)
    SendText(s, MmsServerCommand(0x1E));
  WaitForClose(s);
}

}  // namespace net_test
