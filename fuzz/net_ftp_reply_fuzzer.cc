// An FTP server's reply lines as the player core's FTP stream reads them:
// codes, multi-line markers, passive-mode addresses and file sizes.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "kestrel/media/net/ftp_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string line = text.substr(0, text.find('\0'));
  const int code = ftp_reply_code(line);
  if (code < 0 || code > 999)
    __builtin_trap();
  ftp_reply_continues(line);
  std::string host;
  int port = 0;
  if (ftp_parse_pasv(line.c_str(), &host, &port) &&
      (port < 0 || port > 65535 || host.size() > 15)) {
    __builtin_trap();
  }
  const int extended = ftp_parse_epsv(line.c_str());
  if (extended > 65535)
    __builtin_trap();
  ftp_parse_size(line.c_str());
  return 0;
}
