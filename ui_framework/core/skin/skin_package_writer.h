// Writes a skin package that SkinPackage reads back: entries in the order
// they were added, then the index. The packing tool and the tests make their
// packages with it.

#ifndef UI_FRAMEWORK_CORE_SKIN_SKIN_PACKAGE_WRITER_H_
#define UI_FRAMEWORK_CORE_SKIN_SKIN_PACKAGE_WRITER_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace velk_ui {

class SkinPackageWriter {
 public:
  SkinPackageWriter();
  ~SkinPackageWriter();

  // |ansi_name| is the entry's name in the ANSI code page, as the index
  // stores it; the same name may be added twice (the reader keeps the
  // later one). False for a name longer than the index allows.
  bool AddEntry(const std::string& ansi_name, std::vector<uint8_t> data);

  // The whole package.
  std::vector<uint8_t> Build() const;
  // Build() written to |path|; false when the file cannot be written.
  bool WriteTo(const std::string& path) const;

 private:
  struct Entry {
    std::string name;
    std::vector<uint8_t> data;
  };
  std::vector<Entry> entries_;
};

// The skin definition as the package holds it: UTF-8 behind its byte-order
// mark. A definition in UTF-16 (with its byte-order mark) is converted, and
// UTF-8 without the mark gets one.
std::vector<uint8_t> DefinitionAsPackaged(const std::vector<uint8_t>& file);

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_SKIN_SKIN_PACKAGE_WRITER_H_
