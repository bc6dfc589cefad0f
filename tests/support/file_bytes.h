// A file's whole content read or written in one call, and what a command
// writes.

#ifndef TESTS_SUPPORT_FILE_BYTES_H_
#define TESTS_SUPPORT_FILE_BYTES_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace test_support {

// Empty when the file cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// The same content as a string, for files compared or searched as text.
std::string ReadFileString(const std::string& path);
// Replaces the file; false on failure.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteFileBytes(const std::string& path, const std::string& bytes);

// What a shell line writes to its standard output (empty when it cannot
// start).
std::string CommandOutput(const std::string& command);

}  // namespace test_support

#endif  // TESTS_SUPPORT_FILE_BYTES_H_
