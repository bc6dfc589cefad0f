/*
 * Holds an exclusive flock on one fixed file for the object's lifetime; the constructor blocks
 * until other holders close theirs.
 */
#include "support/process_names_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace test_support {

ProcessNamesLock::ProcessNamesLock()
    : fd_(open("/tmp/qirvo-tests-product-processes.lock",
               O_CREAT | O_RDWR | O_CLOEXEC,
               0666)) {
  if (fd_ >= 0)
    flock(fd_, LOCK_EX);
}

ProcessNamesLock::~ProcessNamesLock() {
  if (fd_ >= 0)
    close(fd_);
}

}  // namespace test_support
