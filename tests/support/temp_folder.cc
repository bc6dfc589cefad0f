/*
 * Makes uniquely named folders, removes whole trees and widens UTF-8 paths. A TempFolder whose
 * folder could not be made holds an empty path, and its destructor then removes nothing.
 */
#include "support/temp_folder.h"

#include <ftw.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

namespace test_support {

namespace {

// Tests may leave folders read-only; open them up before removal.
int OpenUp(const char* path, const struct stat*, int type, struct FTW*) {
  if (type == FTW_D || type == FTW_DNR)
    chmod(path, 0700);
  return 0;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

}  // namespace

std::wstring Wide(const std::string& utf8) {
  std::wstring wide;
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const int extra = lead >= 0xF0   ? 3
                      : lead >= 0xE0 ? 2
                      : lead >= 0xC0 ? 1
                                     : 0;
    // The lead byte gives its low bits and each following byte six more: E4 BD A0 starts with 4,
    // becomes 0x13D, then 0x4F60.
    uint32_t c = extra == 3   ? lead & 0x07
                 : extra == 2 ? lead & 0x0F
                 : extra      ? lead & 0x1F
                              : lead;
    size_t n = 1;
    for (; n <= static_cast<size_t>(extra) && i + n < utf8.size(); ++n) {
      const unsigned char next = static_cast<unsigned char>(utf8[i + n]);
      if ((next & 0xC0) != 0x80)
        break;
      c = (c << 6) | (next & 0x3F);
    }
    // A sequence cut short or broken gives its lead byte alone, and decoding resumes at the next
    // byte: C3 41 becomes 0xC3, 0x41.
    if (n != static_cast<size_t>(extra) + 1) {
      c = lead;
      n = 1;
    }
    wide.push_back(static_cast<wchar_t>(c));
    i += n;
  }
  return wide;
}

namespace {

std::string TemporaryFolder() {
  const char* base = getenv("TMPDIR");
  return base && *base ? base : "/tmp";
}

// A new folder in |parent|; empty on failure.
std::string MakeFolder(const std::string& parent) {
  std::string pattern = parent + "/test-XXXXXX";
  // mkdtemp replaces the X's in place, so |pattern| has to be writable and then holds the new
  // folder's name.
  return mkdtemp(&pattern[0]) ? pattern : std::string();
}

}  // namespace

const char kMemoryFolder[] = "/dev/shm";

TempFolder::TempFolder() : path_(MakeFolder(TemporaryFolder())) {}

TempFolder::TempFolder(const std::string& parent) : path_(MakeFolder(parent)) {
  if (path_.empty())
    path_ = MakeFolder(TemporaryFolder());
}

TempFolder::~TempFolder() {
  if (!path_.empty())
    RemoveTree(path_);
}

std::string TempFolder::Path(const std::string& name) const {
  return path_ + "/" + name;
}

std::wstring TempFolder::WidePath(const std::string& name) const {
  return Wide(Path(name));
}

// Two walks: the first opens folders up, the second removes children before their folder, since
// remove fails on one that is not empty. FTW_PHYS keeps both from following symbolic links out of
// the tree.
bool RemoveTree(const std::string& path) {
  nftw(path.c_str(), OpenUp, 16, FTW_PHYS);
  nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  struct stat st;
  // The result comes from looking for |path| itself, so a path that never existed also counts as
  // removed.
  return lstat(path.c_str(), &st) != 0;
}

}  // namespace test_support
