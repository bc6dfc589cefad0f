/*
 * Moves whole files through binary streams, so line ends and null bytes pass unchanged; the byte
 * vector forms go by way of the string forms, and a command's output is gathered from a pipe.
 */
#include "support/file_bytes.h"

#include <stdio.h>

#include <fstream>

namespace test_support {

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  const std::string bytes = ReadFileString(path);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string ReadFileString(const std::string& path) {
  // In blocks: a character at a time through the stream's iterators costs
  // seconds a file of tens of megabytes in a sanitized build.
  std::string bytes;
  std::ifstream in(path, std::ios::binary);
  char block[1 << 16];
  // A short last block makes read() fail while gcount() still tells what arrived: 70000 bytes are
  // appended as 65536 and then 4464.
  while (in.read(block, sizeof(block)) || in.gcount() > 0)
    bytes.append(block, static_cast<size_t>(in.gcount()));
  return bytes;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the test, so that a failed final flush shows in the answer.
  out.close();
  return static_cast<bool>(out);
}

bool WriteFileBytes(const std::string& path,
                    const std::vector<uint8_t>& bytes) {
  return WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return out;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    out.append(buffer, got);
  pclose(pipe);
  return out;
}

}  // namespace test_support
