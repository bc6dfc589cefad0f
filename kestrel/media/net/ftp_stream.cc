/*
 * Fetches one file over FTP behind the start, read and close hooks that new_ftp_stream puts on a
 * stream. ftp_start holds a dialogue on the control connection through Command, which sends a line
 * and collects the reply with ftp_read_reply, then points the stream's connection at the data
 * socket. From there ftp_read takes bytes from that socket until it closes or a byte range is used
 * up. The sockets live in the ftp_record hung on the stream, so ftp_close can release whatever a
 * start that failed halfway had opened.
 */
#include "kestrel/media/net/ftp_stream.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <new>
#include <random>

#include "kestrel/media/net/net_log.h"
#include "kestrel/media/net/net_text.h"
#include "platform/winsock.h"

namespace {

constexpr int32_t kReplyReadStep = 1024;
constexpr char kAnonymousPassword[] = "listener@qirvo.net";
constexpr int kActivePortFirst = 49152;
constexpr int kActivePortLast = 65534;
constexpr int kListenAttempts = 8;

ftp_record* FtpRecord(net_stream* stream) {
  return static_cast<ftp_record*>(stream->control->protocol_record);
}

// Takes replies from 1xx to 3xx as consent. The 0 that stands for a broken connection or an
// unreadable reply falls outside, so callers need one test for both kinds of failure.
bool IsPositive(int code) {
  return code >= 100 && code <= 399;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int SendCommand(int socket, const std::string& command) {
  print_message(MSGL_TRACE, "--------------------------\nsent: %s\n",
                command.c_str());
  return send_data(socket, command.data(), static_cast<int>(command.size()));
}

// Sends |command| on the control connection and reads its reply: the code,
// 0 when either fails.
int Command(net_stream* stream, const std::string& command, ftp_reply* reply) {
  // Emptied before sending, so that a failed send cannot leave the previous reply's text to be
  // logged as this one's.
  reply->lines.clear();
  if (SendCommand(FtpRecord(stream)->control_socket, command) <= 0)
    return 0;
  return ftp_read_reply(stream, reply);
}

// Reads one line (up to and with its line feed) from the connection.
bool ReadLine(net_stream* stream, std::string* line) {
  // A receive can bring more than one line. The bytes after the first line feed go back to the
  // stream, where the next call finds them.
  std::string buffer;
  char chunk[kReplyReadStep];
  while (true) {
    if (buffer.size() >= static_cast<size_t>(kMaxFtpLineSize)) {
      print_message(MSGL_ERROR, "ftp reply line too long\n");
      return false;
    }
    const int n = recv_data(stream, kReplyReadStep, chunk);
    if (n <= 0) {
      print_message(MSGL_ERROR, "xrecv error: xrecv() returned %d\n", n);
      return false;
    }
    buffer.append(chunk, static_cast<size_t>(n));
    const size_t feed = buffer.find('\n');
    if (feed != std::string::npos) {
      if (feed + 1 < buffer.size()) {
        unread_data(stream, static_cast<int>(buffer.size() - feed - 1),
                    buffer.data() + feed + 1);
      }
      *line = buffer.substr(0, feed + 1);
      return true;
    }
  }
}

std::string FirstLine(const ftp_reply& reply) {
  return reply.lines.empty() ? std::string() : reply.lines.front();
}

// The local address family and text of the control connection.
int LocalFamily(int socket, sockaddr_storage* address) {
  socklen_t length = sizeof(*address);
  if (getsockname(socket, reinterpret_cast<sockaddr*>(address), &length) != 0) {
    print_system_error("getsockname() failed");
    return -1;
  }
  return address->ss_family;
}

// Returns the connected data socket, or a value that ftp_start takes as a refusal and answers by
// trying active mode. The address family of the control connection picks the command: PASV for
// IPv4, and for IPv6 EPSV, whose reply names a port but no host.
int OpenPassive(net_stream* stream, ftp_reply* reply) {
  ftp_record* record = FtpRecord(stream);
  sockaddr_storage local;
  const int family = LocalFamily(record->control_socket, &local);
  if (family == AF_INET) {
    if (!IsPositive(Command(stream, "PASV\n", reply)))
      return -1;
    std::string host;
    int port = 0;
    if (!ftp_parse_pasv(FirstLine(*reply).c_str(), &host, &port)) {
      print_message(MSGL_ERROR, "cannot get port number from recv reply\n");
      return -1;
    }
    return connect_tcp(host.c_str(), port, kConnectTimeoutSeconds,
                       stream->connection);
  }
  if (family == AF_INET6) {
    if (!IsPositive(Command(stream, "EPSV\n", reply)))
      return -1;
    const int port = ftp_parse_epsv(FirstLine(*reply).c_str());
    if (port <= 0)
      return -1;
    return connect_tcp(stream->server->server_host, port,
                       kConnectTimeoutSeconds, stream->connection);
  }
  if (family >= 0)
    print_message(MSGL_ERROR, "unknown protocol family %d\n", family);
  return -1;
}

// Listens first and announces the port afterwards, because the server may connect as soon as it
// knows the port. The connection itself is accepted in ftp_start, after RETR.
bool OpenActive(net_stream* stream, ftp_reply* reply) {
  ftp_record* record = FtpRecord(stream);
  sockaddr_storage local;
  const int family = LocalFamily(record->control_socket, &local);
  // The time alone would give streams started in the same second the same
  // port, and a port in use would fail the start: mix in the process and
  // try a few.
  std::minstd_rand random(static_cast<unsigned>(time(nullptr)) ^
                          static_cast<unsigned>(getpid()) ^
                          static_cast<unsigned>(record->control_socket));
  int port = 0;
  for (int attempt = 0; attempt < kListenAttempts; ++attempt) {
    port =
        kActivePortFirst +
        static_cast<int>(random() % (kActivePortLast - kActivePortFirst + 1));
    if (family != AF_INET && family != AF_INET6)
      break;
    record->listening_socket = listen_tcp(family, port);
    if (record->listening_socket >= 0)
      break;
  }
  char command[128];
  if (family == AF_INET) {
    // The address is stored in network byte order, so its bytes are already in the order PORT
    // wants. Port 50000 goes out as 195,80, since 195 * 256 + 80 is 50000.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(
        &reinterpret_cast<sockaddr_in*>(&local)->sin_addr);
    snprintf(command, sizeof(command), "PORT %d,%d,%d,%d,%d,%d\n", bytes[0],
             bytes[1], bytes[2], bytes[3], port >> 8, port & 0xFF);
  } else if (family == AF_INET6) {
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&local)->sin6_addr,
              text, sizeof(text));
    snprintf(command, sizeof(command), "EPRT |2|%s|%d|\n", text, port);
  } else {
    if (family >= 0)
      print_message(MSGL_ERROR, "unknown protocol family: %d\n", family);
    return false;
  }
  if (record->listening_socket < 0)
    return false;
  return IsPositive(Command(stream, command, reply));
}

// The REST step for a resume or a byte range; never fails the start.
void Seek(net_stream* stream, ftp_reply* reply) {
  stream_options* options = stream->options;
  ftp_record* record = FtpRecord(stream);
  std::string range;
  const bool resuming = options->resume && stream->local_file;
  if (resuming) {
    const int64_t size = get_filesize(stream->local_file);
    if (size < 0) {
      print_message(MSGL_NORMAL,
                    "ftp resume: no such file \"%s\", not resuming\n",
                    stream->local_file);
      *stream->resume = resume_info();
    } else {
      stream->resume->position = size;
      print_message(MSGL_TRACE,
                    "ftp resume: start pos: %" PRId64 " [%" PRIx64 "]\n", size,
                    size);
      // The open end means no end position: a partial file of 5000 bytes gives "5000-", which
      // sends REST 5000 and reads to the end of the file.
      range = std::to_string(static_cast<unsigned long long>(size)) + "-";
    }
  } else if (options->byte_range) {
    range = options->byte_range;
  }
  if (range.empty())
    return;
  const char* problem =
      check_byte_range(range.c_str(), "invalid character in range string");
  if (problem) {
    print_message(MSGL_ERROR,
                  "ftp_seek_pos() error: range string \"%s\" not valid\n%s\n",
                  range.c_str(), problem);
    return;
  }
  const size_t hyphen = range.find('-');
  const unsigned long long first =
      strtoull(range.substr(0, hyphen).c_str(), nullptr, 10);
  const std::string last_text = range.substr(hyphen + 1);
  const std::string command = "REST " + std::to_string(first) + "\n";
  if (!IsPositive(Command(stream, command, reply))) {
    print_message(MSGL_ERROR, "ftp REST failed:\n%s",
                  FirstLine(*reply).c_str());
    if (resuming) {
      *stream->resume = resume_info();
      print_message(MSGL_NORMAL, "ftp: download file from beginning\n");
      print_message(MSGL_NORMAL, "ftp resume failed\n");
    }
    return;
  }
  print_message(MSGL_VERBOSE, "seek OK\n");
  if (!last_text.empty()) {
    const unsigned long long last = strtoull(last_text.c_str(), nullptr, 10);
    // The end of the range is exclusive: "1000-1100" sends REST 1000 and leaves 100 bytes to read.
    // With an end at or before the start, end_position stays 0 and ftp_read sets no limit.
    if (last > first)
      record->end_position = static_cast<int64_t>(last - first);
  }
  if (resuming) {
    stream->resume->resumed = 1;
    print_message(MSGL_VERBOSE, "ftp resume OK\n");
  } else {
    print_message(MSGL_VERBOSE, "ftp seek OK\n");
  }
}

// Returns 1 once data can be read, 0 on failure. A failure closes nothing here: the sockets stay
// in the record for ftp_close.
int32_t ftp_start(net_stream* stream) {
  stream_ctrl* control = stream->control;
  parsed_url* url = stream->url;
  stream_options* options = stream->options;
  ftp_record* record = FtpRecord(stream);
  control->status = STREAM_STATUS_START;
  if (options->active_ftp)
    record->passive = 0;
  set_serverinfo(stream->server, 0, url->host, url->port, nullptr, 21);
  const int control_socket =
      connect_tcp(stream->server->connect_host, stream->server->connect_port,
                  kConnectTimeoutSeconds, stream->connection);
  if (control_socket < 0)
    return 0;
  record->control_socket = control_socket;
  // The greeting and the replies are read through the stream's connection, so it has to hold the
  // control socket until RETR is answered.
  stream->connection->socket = control_socket;

  ftp_reply reply;
  const int greeting = ftp_read_reply(stream, &reply);
  print_message(MSGL_VERBOSE, "%s\n", FirstLine(reply).c_str());
  if (!IsPositive(greeting))
    return 0;

  const char* user = url->user ? url->user : options->default_user;
  if (!user)
    user = "anonymous";
  int code = Command(stream, std::string("USER ") + user + "\n", &reply);
  // 230 means the user is logged in without a password, so PASS is skipped. Another positive code,
  // such as 331, leads to PASS, whose reply then decides the login.
  if (code != 230) {
    const char* password =
        url->password ? url->password : options->default_password;
    if (!password)
      password = kAnonymousPassword;
    if (IsPositive(code))
      code = Command(stream, std::string("PASS ") + password + "\n", &reply);
    if (!IsPositive(code)) {
      print_message(MSGL_ERROR, "FTP login failed: %s\n",
                    FirstLine(reply).c_str());
      return 0;
    }
  }

  if (record->passive) {
    record->data_socket = OpenPassive(stream, &reply);
    // When the server refuses passive mode or its data port cannot be reached, active mode is
    // tried on the same control connection.
    if (record->data_socket <= 0) {
      record->data_socket = -1;
      record->passive = 0;
    }
  }
  if (!record->passive && !OpenActive(stream, &reply))
    return 0;

  // Command reads the reply even though its code is not used here; left unread, it would be taken
  // as the answer to the next command.
  Command(stream, "TYPE I\n", &reply);
  Seek(stream, &reply);

  const std::string path = url->path ? url->path : "/";
  // A server without SIZE can still send the file; the record's size then stays 0.
  if (IsPositive(Command(stream, "SIZE " + path + "\n", &reply))) {
    const int64_t size = ftp_parse_size(FirstLine(reply).c_str());
    print_message(MSGL_TRACE, "file size %" PRId64 " bytes\n", size);
    if (size > 0) {
      record->file_size = size;
      control->file_size = size;
    }
  } else {
    print_message(MSGL_NORMAL, "%s", FirstLine(reply).c_str());
  }

  if (!IsPositive(Command(stream, "RETR " + path + "\n", &reply))) {
    print_message(MSGL_ERROR, "%s", FirstLine(reply).c_str());
    return 0;
  }
  // In active mode the server connects in response to RETR, so accepting earlier could wait for a
  // connection that has not been asked for.
  if (!record->passive) {
    record->data_socket = accept_tcp(record->listening_socket);
    if (record->data_socket < 0) {
      print_message(MSGL_ERROR, "could not establish data connection\n");
      return 0;
    }
  }
  control->protocol_kind = PROTOCOL_FTP;
  record->bytes_received = 0;
  control->status = STREAM_STATUS_STREAMING;
  // Control replies that arrived early stay behind; reads see only data.
  stream->connection->pushback_count = 0;
  stream->connection->pushback_offset = 0;
  stream->connection->socket = record->data_socket;
  return 1;
}

int32_t ftp_read(net_stream* stream, char* buffer, int32_t length) {
  ftp_record* record = FtpRecord(stream);
  if (record->end_position > 0) {
    // Both counts start at the first byte of the transfer, not of the file. With a limit of 100
    // and a buffer of 64, a full first read leaves 36 for the second, and once those have arrived
    // the next call finishes the stream.
    const int64_t left = record->end_position - record->bytes_received;
    if (left <= 0) {
      stream->control->status = STREAM_STATUS_FINISHED;
      return 0;
    }
    if (left < length)
      length = static_cast<int32_t>(left);
  }
  const int n = receive_data(buffer, record->data_socket, length);
  // 0 is the server closing the data connection, which marks the end of the file. An error is
  // returned as it came and leaves the status alone.
  if (n == 0)
    stream->control->status = STREAM_STATUS_FINISHED;
  if (n > 0)
    record->bytes_received += n;
  return n;
}

void ftp_close(net_stream* stream) {
  if (!stream)
    return;
  ftp_record* record = FtpRecord(stream);
  if (record->control_socket > 0) {
    SendCommand(record->control_socket, "QUIT\n");
    closesocket(record->control_socket);
  }
  if (record->listening_socket > 0)
    closesocket(record->listening_socket);
  if (record->data_socket > 0)
    closesocket(record->data_socket);
  // A socket being connected when the start failed is the stream's too.
  const int pending = stream->connection->socket;
  // While data is streaming the connection holds the data socket, and before that the control
  // socket, so comparing them keeps a socket from being closed twice.
  if (pending > 0 && pending != record->control_socket &&
      pending != record->listening_socket && pending != record->data_socket) {
    closesocket(pending);
  }
  delete record;
  free_net_stream_base(stream);
}

}  // namespace

// Only sets the stream up; nothing is connected until start is called. Returns null when the
// stream or its record cannot be created; otherwise close frees both.
net_stream* new_ftp_stream(parsed_url* url, stream_options* options) {
  net_stream* stream = new_net_stream_base(url, options);
  if (!stream)
    return nullptr;
  ftp_record* record = new (std::nothrow) ftp_record();
  if (!record) {
    free_net_stream_base(stream);
    return nullptr;
  }
  record->passive = 1;
  // The record was created with its fields zeroed, which suits the counters, but an unopened
  // socket is marked by -1.
  record->control_socket = -1;
  record->listening_socket = -1;
  record->data_socket = -1;
  stream->control->protocol_record = record;
  stream->start = ftp_start;
  stream->read = ftp_read;
  stream->close = ftp_close;
  return stream;
}

int ftp_reply_code(const std::string& line) {
  if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) ||
      !IsDigit(line[2])) {
    return 0;
  }
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

bool ftp_reply_continues(const std::string& line) {
  return ftp_reply_code(line) > 0 && line.size() > 3 && line[3] == '-';
}

int ftp_read_reply(net_stream* stream, ftp_reply* reply) {
  reply->lines.clear();
  std::string line;
  if (!ReadLine(stream, &line))
    return 0;
  reply->lines.push_back(line);
  print_message(MSGL_TRACE,
                "FTP RESPONSE line ==================\n%s==(%d bytes)\n",
                line.c_str(), static_cast<int>(line.size()));
  if (ftp_reply_continues(line)) {
    // A multi-line reply ends with its code and a blank; the lines between
    // need not carry the code.
    const std::string end = line.substr(0, 3) + " ";
    // After "220-Welcome", a line such as "second line" or "220-more" is collected, and "220
    // Ready" ends the reply. A line shorter than four characters just compares unequal.
    while (true) {
      if (!ReadLine(stream, &line))
        return 0;
      reply->lines.push_back(line);
      if (line.compare(0, 4, end) == 0)
        break;
    }
  }
  return ftp_reply_code(reply->lines.back());
}

bool ftp_parse_pasv(const char* line, std::string* host, int* port) {
  const char* comma = strrchr(line, ',');
  if (!comma)
    return false;
  const char* start = comma;
  while (start > line && (IsDigit(start[-1]) || start[-1] == ','))
    --start;
  int h[6];
  if (sscanf(start, "%d,%d,%d,%d,%d,%d", &h[0], &h[1], &h[2], &h[3], &h[4],
             &h[5]) != 6) {
    return false;
  }
  for (int value : h) {
    if (value < 0 || value > 255)
      return false;
  }
  char text[32];
  snprintf(text, sizeof(text), "%d.%d.%d.%d", h[0], h[1], h[2], h[3]);
  *host = text;
  *port = h[4] * 256 + h[5];
  return true;
}

// Works back from the ")": the character before it, blanks aside, is the delimiter, whatever it
// is, and the port starts after that character's previous occurrence. "(|||6446|)" gives 6446 and
// "(!!!21! )" gives 21.
int ftp_parse_epsv(const char* line) {
  const char* close = strchr(line, ')');
  if (!close)
    return -1;
  const char* delimiter = close - 1;
  while (delimiter >= line && (*delimiter == ' ' || *delimiter == '\t'))
    --delimiter;
  if (delimiter < line)
    return -1;
  const char* previous = delimiter - 1;
  while (previous >= line && *previous != *delimiter)
    --previous;
  if (previous < line || !IsDigit(previous[1]))
    return -1;
  const long port = strtol(previous + 1, nullptr, 10);
  return port > 0 && port <= 65535 ? static_cast<int>(port) : -1;
}

int64_t ftp_parse_size(const char* line) {
  const char* cursor = line;
  while (IsDigit(*cursor))
    ++cursor;
  while (*cursor == ' ' || *cursor == '\t')
    ++cursor;
  // Without this test strtoll would turn a missing number into a size of 0.
  if (!IsDigit(*cursor))
    return -1;
  return static_cast<int64_t>(strtoll(cursor, nullptr, 10));
}
