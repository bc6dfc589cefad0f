// A skin shipped as one file: named entries (the skin definition and the
// pictures it names) behind an index at the end of the file. The index is
// read once; entries are read by exact, case-sensitive name.
//
// Layout (little-endian, offsets from the start of the file):
//   int64 index offset | entry records ... | index records up to the end
//   index record: int32 name length (0-259) | scrambled name | int64 offset
//   entry record: int64 data length | data
// Names are scrambled as one run; the definition's data is scrambled in
// 4096-byte chunks, each from key position 0; pictures are stored as is.

#ifndef UI_FRAMEWORK_CORE_SKIN_SKIN_PACKAGE_H_
#define UI_FRAMEWORK_CORE_SKIN_SKIN_PACKAGE_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velk {
class FileRW;
}

namespace velk_ui {

class SkinPackage {
 public:
  // The entry whose data is scrambled.
  static const wchar_t kDefinitionName[];
  static const size_t kChunkSize = 4096;
  static const int32_t kMaxNameLength = 259;

  // Opens the file and reads its index. A file that cannot be opened, or
  // whose index offset lies outside it, gives an empty index. A damaged
  // index (a record cut off by the end of the file, a name length outside
  // 0-259) keeps the records before the damage.
  explicit SkinPackage(const std::wstring& path);
  ~SkinPackage();

  SkinPackage(const SkinPackage&) = delete;
  SkinPackage& operator=(const SkinPackage&) = delete;

  // Appends the entry's data to |data|. False when the name is not in the
  // index, and when the entry lies outside the file or its data runs past
  // the end (|data| is then left as it was).
  bool ReadEntry(const std::wstring& name, std::vector<uint8_t>* data);

  // The names in the index, in name order.
  std::vector<std::wstring> GetEntryNames() const;

  // XOR with the repeating key from key position 0; its own inverse.
  static void Unscramble(uint8_t* bytes, size_t length);

 private:
  void ReadIndex();

  std::map<std::wstring, int64_t> index_;
  std::shared_ptr<velk::FileRW> file_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_SKIN_SKIN_PACKAGE_H_
