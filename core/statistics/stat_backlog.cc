/*
 * Keeps batches of counts in a small text file between runs. Loading checks every line strictly
 * and adds up repeated keys; saving writes the whole set to a second file and renames it into
 * place. No lock is taken here, so callers must not let a load and a save overlap.
 */
#include "core/statistics/stat_backlog.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>

#include "common/code_page_util.h"
#include "common/path_util.h"

namespace {

// One "batch type total" line per count.
bool ReadNumber(const std::string& text, int64_t* value) {
  // Eleven characters fit any 32-bit value with its sign, such as "-2147483648", and are too few
  // to overflow strtoll.
  if (text.empty() || text.size() > 11)
    return false;
  char* end = nullptr;
  const long long read = strtoll(text.c_str(), &end, 10);
  // Trailing characters refuse the field: "12x" stops at the x.
  if (*end != '\0')
    return false;
  *value = read;
  return true;
}

}  // namespace

StatBacklog::StatBacklog(std::wstring path) : path_(std::move(path)) {}

StatBacklog::~StatBacklog() = default;

StatBacklog::Batches StatBacklog::Load() const {
  Batches batches;
  FILE* file = fopen(WideToUtf8(path_).c_str(), "rb");
  if (!file)
    return batches;
  std::string text;
  char block[4096];
  size_t got = 0;
  // A backlog is a few hundred bytes; anything far larger is not ours.
  while ((got = fread(block, 1, sizeof(block), file)) > 0 &&
         text.size() < (1u << 20)) {
    text.append(block, got);
  }
  fclose(file);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string field[3];
    std::string extra;
    if (!(fields >> field[0] >> field[1] >> field[2]) || (fields >> extra))
      continue;
    int64_t batch = 0;
    int64_t type = 0;
    int64_t total = 0;
    // The ranges are checked before the casts below, which would otherwise quietly cut a large
    // number down to some other key.
    if (!ReadNumber(field[0], &batch) || !ReadNumber(field[1], &type) ||
        !ReadNumber(field[2], &total) || batch < 0 || batch > 0xFFFF ||
        type < 0 || type > 0xFFFF || total < INT32_MIN || total > INT32_MAX) {
      continue;
    }
    int32_t& kept =
        batches[static_cast<int32_t>(batch)][static_cast<int32_t>(type)];
    // Added as unsigned because signed overflow is undefined. "3 208 5" and "3 208 7" together
    // give 12.
    kept = static_cast<int32_t>(static_cast<uint32_t>(kept) +
                                static_cast<uint32_t>(total));
  }
  return batches;
}

bool StatBacklog::Save(const Batches& batches) const {
  std::string text;
  for (const auto& batch : batches) {
    for (const auto& count : batch.second) {
      text += std::to_string(batch.first) + " " + std::to_string(count.first) +
              " " + std::to_string(count.second) + "\n";
    }
  }
  const std::string path = WideToUtf8(path_);
  if (text.empty())
    return unlink(path.c_str()) == 0 || !FileExists(path_);
  // Written beside and renamed over, so a crash leaves the old or the new.
  const std::string fresh = path + ".new";
  FILE* file = fopen(fresh.c_str(), "wb");
  if (!file)
    return false;
  // The data must be on the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  const bool written =
      fwrite(text.data(), 1, text.size(), file) == text.size() &&
      fflush(file) == 0 && fsync(fileno(file)) == 0;
  const bool closed = fclose(file) == 0;
  if (!written || !closed || rename(fresh.c_str(), path.c_str()) != 0) {
    unlink(fresh.c_str());
    return false;
  }
  return true;
}
