// A partial local file a network stream resumes into: the first byte picks
// the reader (ASF for MMS over HTTP and Windows Media RTSP, RealMedia for
// RealMedia RTSP), the rest is the file.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include "kestrel/media/net/asf_header.h"
#include "kestrel/media/net/rmff_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  // A file in memory, reached by a path as the readers want.
  const int fd = memfd_create("resume", 0);
  if (fd < 0)
    return 0;
  if (write(fd, data + 1, size - 1) == static_cast<ssize_t>(size - 1)) {
    char path[64];
    snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);
    uint32_t time = 0;
    int64_t offset = 0;
    if (data[0] & 1)
      rm_resume_info(path, &time, &offset);
    else
      asf_resume_info(path, &time, &offset);
    // The packet found lies inside the file.
    if (offset < 0 || offset > static_cast<int64_t>(size))
      __builtin_trap();
  }
  close(fd);
  return 0;
}
