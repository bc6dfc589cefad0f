// The FTP stream of the network stream engine: logs in on a control
// connection, opens a passive (or active) data connection in binary mode,
// asks for the size and retrieves the file; reads come from the data
// connection. Commands end with a single line feed.

#ifndef KESTREL_MEDIA_NET_FTP_STREAM_H_
#define KESTREL_MEDIA_NET_FTP_STREAM_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "kestrel/media/net/net_stream.h"

// A reply line longer than this fails the reply instead of growing without
// end.
constexpr int32_t kMaxFtpLineSize = 64 * 1024;

struct ftp_record {
  int32_t passive;
  int control_socket;
  int listening_socket;
  int data_socket;
  int64_t file_size;
  int64_t bytes_received;
  int64_t end_position;
};

struct ftp_reply {
  std::vector<std::string> lines;  // Each with its line end.
};

net_stream* new_ftp_stream(parsed_url* url, stream_options* options);

// Reads one reply on the stream's connection: its code, 0 on a failure.
int ftp_read_reply(net_stream* stream, ftp_reply* reply);
// The code of a reply's last line: its first three characters as a number.
int ftp_reply_code(const std::string& line);
// True while |line| opens a multi-line reply ("123-").
bool ftp_reply_continues(const std::string& line);
// The data address of a PASV reply line "...(h1,h2,h3,h4,p1,p2)": false
// when the list cannot be read.
bool ftp_parse_pasv(const char* line, std::string* host, int* port);
// The port of an EPSV reply line "...(|||port|)": -1 when missing.
int ftp_parse_epsv(const char* line);
// The number after a SIZE reply's code and blanks: -1 when missing.
int64_t ftp_parse_size(const char* line);

#endif  // KESTREL_MEDIA_NET_FTP_STREAM_H_
