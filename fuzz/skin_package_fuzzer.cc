// A skin package as the skin manager opens it: the bytes are written to a
// file (the reader works on files), the index read, and every entry it
// lists read back, including the scrambled definition.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/code_page_util.h"
#include "ui_framework/core/skin/skin_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* folder = getenv("TMPDIR");
  std::string path = std::string(folder && *folder ? folder : "/tmp") +
                     "/skin_package_fuzz_XXXXXX";
  int fd = mkstemp(&path[0]);
  if (fd < 0)
    return 0;
  bool written = write(fd, data, size) == static_cast<ssize_t>(size);
  close(fd);
  if (written) {
    velk_ui::SkinPackage package(Utf8ToWide(path));
    std::vector<uint8_t> bytes;
    for (const std::wstring& name : package.GetEntryNames())
      package.ReadEntry(name, &bytes);
    package.ReadEntry(velk_ui::SkinPackage::kDefinitionName, &bytes);
  }
  unlink(path.c_str());
  return 0;
}
