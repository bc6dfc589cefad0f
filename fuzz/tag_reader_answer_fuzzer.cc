// What a tag reader helper sends back over its socket, answer after answer:
// a helper broken by a hostile file may send anything.

#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "core/songcenter/tag_reader_process.h"
#include "peer_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PeerBytes peer(data, size);
  if (!peer.ok())
    return 0;
  const int socket = peer.Take();
  // Everything has arrived: no answer waits.
  const auto deadline = std::chrono::steady_clock::now();
  TagReader::Result result = TagReader::kRead;
  FileTags tags;
  // Read as the program reads: in bulk, what follows an answer kept for the
  // next.
  std::string carry;
  while (ReadTagReaderAnswer(socket, deadline, &result, &tags, &carry)) {
    if (result > TagReader::kReaderFailed)
      __builtin_trap();
  }
  close(socket);
  return 0;
}
