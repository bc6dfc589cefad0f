// A text/uri-list as another program hands it over (the clipboard, a drop):
// the files it names, written out again, read back as the same files.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/backend/x11/uri_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string list(reinterpret_cast<const char*>(data), size);
  const std::vector<std::wstring> files =
      platform::backend::FilesFromUriList(list);
  const std::string again = platform::backend::UriListFromFiles(files);
  if (platform::backend::FilesFromUriList(again) != files)
    __builtin_trap();
  return 0;
}
