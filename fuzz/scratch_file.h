// A folder of the fuzz run's own, in memory when it can be, for readers
// that take a path: each input is written to a file there and read back.

#ifndef FUZZ_SCRATCH_FILE_H_
#define FUZZ_SCRATCH_FILE_H_

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace fuzz {

// The folder, made on first use; it and its files go when the process ends
// normally.
inline const std::string& ScratchFolder() {
  static const std::string* folder = [] {
    char shm[] = "/dev/shm/qirvo_fuzz_XXXXXX";
    char tmp[] = "/tmp/qirvo_fuzz_XXXXXX";
    char* made = mkdtemp(shm);
    if (!made)
      made = mkdtemp(tmp);
    if (!made)
      abort();
    atexit([] {
      const std::string& path = ScratchFolder();
      if (DIR* dir = opendir(path.c_str())) {
        while (struct dirent* entry = readdir(dir)) {
          const std::string name = entry->d_name;
          if (name != "." && name != "..")
            unlink((path + "/" + name).c_str());
        }
        closedir(dir);
      }
      rmdir(path.c_str());
    });
    return new std::string(made);
  }();
  return *folder;
}

inline std::string ScratchPath(const std::string& name) {
  return ScratchFolder() + "/" + name;
}

inline bool WriteScratch(const std::string& path,
                         const void* data,
                         size_t size) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file)
    return false;
  const bool ok = fwrite(data, 1, size, file) == size;
  return fclose(file) == 0 && ok;
}

}  // namespace fuzz

#endif  // FUZZ_SCRATCH_FILE_H_
