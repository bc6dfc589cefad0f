/*
 * Builds a package in memory and writes it out in one go. Entries collect in a list; Build lays
 * down the header, the entry records and then the index, noting each record's offset on the way
 * because the index needs it later. Only data under the definition's name is scrambled. Build
 * converts no text, so a definition in another encoding has to go through DefinitionAsPackaged
 * before AddEntry.
 */
#include "ui_framework/core/skin/skin_package_writer.h"

#include <stdio.h>

#include <utility>

#include "common/code_page_util.h"
#include "platform/kernel.h"
#include "ui_framework/core/skin/skin_package.h"

namespace velk_ui {

namespace {

// Low byte first: 4097 in 8 bytes gives 0x01, 0x10 and six zeros.
void AppendInt(std::vector<uint8_t>* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void SetInt64(std::vector<uint8_t>* out, size_t at, uint64_t value) {
  for (int i = 0; i < 8; ++i)
    (*out)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

SkinPackageWriter::SkinPackageWriter() = default;
SkinPackageWriter::~SkinPackageWriter() = default;

bool SkinPackageWriter::AddEntry(const std::string& ansi_name,
                                 std::vector<uint8_t> data) {
  if (ansi_name.size() > static_cast<size_t>(SkinPackage::kMaxNameLength))
    return false;
  entries_.push_back(Entry{ansi_name, std::move(data)});
  return true;
}

std::vector<uint8_t> SkinPackageWriter::Build() const {
  const std::string definition = WideToAnsi(SkinPackage::kDefinitionName);
  std::vector<uint8_t> out(8, 0);
  std::vector<uint64_t> offsets;
  for (const Entry& entry : entries_) {
    offsets.push_back(out.size());
    AppendInt(&out, entry.data.size(), 8);
    size_t start = out.size();
    out.insert(out.end(), entry.data.begin(), entry.data.end());
    if (entry.name == definition) {
      for (size_t chunk = start; chunk < out.size();
           chunk += SkinPackage::kChunkSize) {
        // 4097 bytes make chunks of 4096 and 1; each call starts the key afresh.
        size_t length = out.size() - chunk < SkinPackage::kChunkSize
                            ? out.size() - chunk
                            : SkinPackage::kChunkSize;
        SkinPackage::Unscramble(out.data() + chunk, length);
      }
    }
  }
  // At this point the buffer ends where the index will start, so its size is the header's value;
  // after the loop below it would be the size of the whole file.
  SetInt64(&out, 0, out.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    const std::string& name = entries_[i].name;
    AppendInt(&out, name.size(), 4);
    size_t start = out.size();
    out.insert(out.end(), name.begin(), name.end());
    SkinPackage::Unscramble(out.data() + start, name.size());
    AppendInt(&out, offsets[i], 8);
  }
  return out;
}

bool SkinPackageWriter::WriteTo(const std::string& path) const {
  std::vector<uint8_t> bytes = Build();
  FILE* file = fopen(path.c_str(), "wb");
  if (!file)
    return false;
  bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; it can also report
  // buffered bytes that could not be written.
  return fclose(file) == 0 && written;
}

std::vector<uint8_t> DefinitionAsPackaged(const std::vector<uint8_t>& file) {
  static const uint8_t kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
  size_t size = file.size();
  if (size >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF)
    return file;
  std::vector<uint8_t> out(kUtf8Mark, kUtf8Mark + 3);
  bool little = size >= 2 && file[0] == 0xFF && file[1] == 0xFE;
  bool big = size >= 2 && file[0] == 0xFE && file[1] == 0xFF;
  // Without a mark the bytes are taken as UTF-8 unchecked; an empty file gives just the 3-byte
  // mark.
  if (!little && !big) {
    out.insert(out.end(), file.begin(), file.end());
    return out;
  }
  // UTF-16BE is swapped into little-endian order for the layer's decoder.
  std::vector<uint8_t> units(file.begin() + 2, file.end());
  if (big) {
    // The bytes 4E 2D become 2D 4E; an odd last byte has no partner and stays.
    for (size_t i = 0; i + 1 < units.size(); i += 2)
      std::swap(units[i], units[i + 1]);
  }
  std::wstring text = PlatformUtf16LEToWideString(units.data(), units.size());
  std::string utf8 = WideToUtf8(text);
  out.insert(out.end(), utf8.begin(), utf8.end());
  return out;
}

}  // namespace velk_ui
