/*
 * Keeps the toolkit's suppression lines in one place for two uses: as a string built into a test
 * binary, and as a file named in the options of a program it starts. LeakSanitizer matches each
 * pattern against the frames of a leak's stack.
 */
#include "support/toolkit_suppressions.h"

#include <fstream>
#include <sstream>

namespace test_support {

const char* ToolkitLeakSuppressions() {
  return "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libgio-2.0.so\n"
         "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n"
         "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n"
         "leak:libjavascriptcoregtk-4.1.so\n"
         "leak:libwebkit2gtk-4.1.so\n"
         "leak:dl_open_worker\n"
         "leak:_dl_resize_dtv\n"
         "leak:add_to_global_resize\n"
         "leak:_dlerror_run\n"
         "leak:libcrypto.so\n";
}

std::string ToolkitLeakOptions(const std::string& lsan_options,
                               const std::string& folder,
                               const std::string& extra) {
  std::string own;
  const std::string kKey = "suppressions=";
  size_t at = lsan_options.find(kKey);
  if (at != std::string::npos) {
    size_t end = lsan_options.find(':', at);
    // In "suppressions=/a/b:use_tls=0" the key is 13 long and the colon is at 17, so 4 characters,
    // "/a/b", are taken. Without a colon the rest of the string is the path. A file that cannot be
    // opened adds no lines.
    std::ifstream file(lsan_options.substr(
        at + kKey.size(),
        end == std::string::npos ? end : end - at - kKey.size()));
    std::stringstream text;
    text << file.rdbuf();
    own = text.str();
  }
  const std::string path = folder + "/toolkit_lsan.supp";
  std::ofstream out(path);
  // The line break keeps an unended last line of the test's own file from running into the first
  // toolkit pattern.
  out << own << "\n" << ToolkitLeakSuppressions() << extra;
  if (!out.good())
    return std::string();
  return "suppressions=" + path + ":print_suppressions=0:use_tls=0";
}

}  // namespace test_support
