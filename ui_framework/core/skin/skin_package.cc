#include "ui_framework/core/skin/skin_package.h"

#include <string.h>

#include "common/code_page_util.h"
#include "common/file_rw.h"

namespace velk_ui {

namespace {

const uint8_t kKey[8] = {'h', '3', '&', 'Q', 'z', '-', '9', 'e'};

int64_t ReadInt64(const uint8_t* p) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i)
    value = (value << 8) | p[i];
  return static_cast<int64_t>(value);
}

int32_t ReadInt32(const uint8_t* p) {
  uint32_t value =
      static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
      static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(value);
}

}  // namespace

const wchar_t SkinPackage::kDefinitionName[] = L"SkinResDef.xml";

SkinPackage::SkinPackage(const std::wstring& path)
    : file_(std::make_shared<velk::FileRW>(path, true, false)) {
  ReadIndex();
}

SkinPackage::~SkinPackage() = default;

void SkinPackage::Unscramble(uint8_t* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i)
    bytes[i] ^= kKey[i % sizeof(kKey)];
}

void SkinPackage::ReadIndex() {
  if (!file_->IsOpen())
    return;
  uint8_t head[8];
  if (file_->Read(head, 8) != 8)
    return;
  int64_t index_offset = ReadInt64(head);
  int64_t size = file_->GetSize();
  if (index_offset < 8 || index_offset >= size ||
      file_->SeekTo(index_offset) != index_offset) {
    return;
  }
  // The index runs to the end of the file: read in one go rather than a
  // few reads a record, which cost the start hundreds of system calls.
  std::vector<uint8_t> index(static_cast<size_t>(size - index_offset));
  const int64_t got =
      file_->Read(index.data(), static_cast<int64_t>(index.size()));
  if (got < 0)
    return;
  const uint8_t* position = index.data();
  const uint8_t* const end = position + got;
  while (position < end) {
    if (end - position < 4)
      return;
    int32_t length = ReadInt32(position);
    position += 4;
    // A length outside the name buffer means the index is damaged from here
    // on: nothing after it can be trusted.
    if (length < 0 || length > kMaxNameLength)
      return;
    if (end - position < length + 8)
      return;
    uint8_t name[kMaxNameLength + 1] = {};
    memcpy(name, position, static_cast<size_t>(length));
    position += length;
    Unscramble(name, static_cast<size_t>(length));
    std::string ansi(reinterpret_cast<const char*>(name),
                     strnlen(reinterpret_cast<const char*>(name),
                             static_cast<size_t>(length)));
    index_[AnsiToWide(ansi)] = ReadInt64(position);
    position += 8;
  }
}

bool SkinPackage::ReadEntry(const std::wstring& name,
                            std::vector<uint8_t>* data) {
  auto found = index_.find(name);
  if (found == index_.end())
    return false;
  int64_t offset = found->second;
  int64_t size = file_->GetSize();
  if (offset < 0 || size < 8 || offset > size - 8 ||
      file_->SeekTo(offset) != offset) {
    return false;
  }
  uint8_t length_bytes[8];
  if (file_->Read(length_bytes, 8) != 8)
    return false;
  int64_t length = ReadInt64(length_bytes);
  if (length <= 0)
    return true;
  // Data that runs past the end of the file would never arrive.
  if (length > size - offset - 8)
    return false;
  const bool scrambled = name == kDefinitionName;
  size_t kept = data->size();
  data->reserve(kept + static_cast<size_t>(length));
  uint8_t chunk[kChunkSize];
  int64_t missing = length;
  while (missing > 0) {
    int64_t wanted =
        missing < static_cast<int64_t>(kChunkSize) ? missing : kChunkSize;
    memset(chunk, 0, sizeof(chunk));
    int64_t got = file_->Read(chunk, wanted);
    if (got != wanted) {
      // The file shrank under us: give back what the caller had.
      data->resize(kept);
      return false;
    }
    if (scrambled)
      Unscramble(chunk, static_cast<size_t>(got));
    data->insert(data->end(), chunk, chunk + got);
    missing -= got;
  }
  return true;
}

std::vector<std::wstring> SkinPackage::GetEntryNames() const {
  std::vector<std::wstring> names;
  names.reserve(index_.size());
  for (const auto& entry : index_)
    names.push_back(entry.first);
  return names;
}

}  // namespace velk_ui
