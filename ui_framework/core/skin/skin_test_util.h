// Small skins for the framework's tests: PNG pictures made on the spot and
// skin folders or packages holding a definition and those pictures.

#ifndef UI_FRAMEWORK_CORE_SKIN_SKIN_TEST_UTIL_H_
#define UI_FRAMEWORK_CORE_SKIN_SKIN_TEST_UTIL_H_

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

namespace velk_ui {

// A PNG of |width| x |height| in one colour (0xAARRGGBB, not
// premultiplied); |pixels|, when given, sets pixels by index y * width + x.
std::vector<uint8_t> MakePng(int width,
                             int height,
                             uint32_t color,
                             const std::map<int, uint32_t>& pixels = {});

// A skin: the definition (UTF-8 text) and picture files by name.
struct TestSkin {
  std::string definition;
  std::map<std::string, std::vector<uint8_t>> files;

  // Writes the skin as a folder (definition in UTF-8 behind its mark);
  // false on failure.
  bool WriteFolder(const std::string& folder) const;
  // Writes the skin as a package file.
  bool WritePackage(const std::string& path) const;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_SKIN_SKIN_TEST_UTIL_H_
