// The files a folder scan finds, gathered for the import benchmarks.

#ifndef BENCH_SUPPORT_FOUND_FILES_H_
#define BENCH_SUPPORT_FOUND_FILES_H_

#include <string>
#include <vector>

#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "core/songcenter/local_music_file_tool.h"

namespace bench {

class FoundFiles : public ScanLocalFileNotify {
 public:
  void OnScanEnd() override { done.Signal(); }
  void OnFileFound(const std::wstring& path) override {
    base::AutoLock lock(lock_);
    paths.push_back(path);
  }
  base::WaitableEvent done{true, false};
  base::Lock lock_;
  std::vector<std::wstring> paths;
};

}  // namespace bench

#endif  // BENCH_SUPPORT_FOUND_FILES_H_
