// The counts that reports could not deliver, kept in a file so that they
// reach the service with a later report, also after a restart: the usage
// batch is reported as the program closes, when nothing could retry it.

#ifndef CORE_STATISTICS_STAT_BACKLOG_H_
#define CORE_STATISTICS_STAT_BACKLOG_H_

#include <stdint.h>

#include <map>
#include <string>

#include "core/statistics/stat_info_request.h"

class StatBacklog {
 public:
  // By report batch.
  typedef std::map<int32_t, StatCounts> Batches;

  explicit StatBacklog(std::wstring path);
  ~StatBacklog();
  StatBacklog(const StatBacklog&) = delete;
  StatBacklog& operator=(const StatBacklog&) = delete;

  // Empty when there is no file; lines that do not read are skipped.
  Batches Load() const;
  // Replaces the file whole (no file for no counts).
  bool Save(const Batches& batches) const;

  const std::wstring& path() const { return path_; }

 private:
  const std::wstring path_;
};

#endif  // CORE_STATISTICS_STAT_BACKLOG_H_
