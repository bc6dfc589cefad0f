// Font files mapped once however many faces and sizes read them.

#include "platform/gdi/font_file_mapping.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <wchar.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "platform/gdi.h"
#include "platform/gdi/dib_test_util.h"

namespace platform {
namespace gdi {
namespace {

// How often each font file is mapped in this process.
std::map<std::string, int> FontMappings() {
  std::ifstream maps("/proc/self/maps");
  std::map<std::string, int> count;
  std::string line;
  while (std::getline(maps, line)) {
    const size_t path = line.find('/');
    if (path == std::string::npos)
      continue;
    const std::string file = line.substr(path);
    for (const char* kind : {".ttf", ".ttc", ".otf"}) {
      if (file.size() > 4 && file.compare(file.size() - 4, 4, kind) == 0)
        ++count[file];
    }
  }
  return count;
}

int MappingsOf(const std::string& path) {
  const std::map<std::string, int> all = FontMappings();
  const auto found = all.find(path);
  return found == all.end() ? 0 : found->second;
}

TEST(FontFileMappingTest, HoldersShareOneMappingUntilTheLastLetsGo) {
  std::string path = testing::TempDir();
  if (path.empty() || path.back() != '/')
    path += '/';
  path += "mapping_test.ttf";
  std::ofstream(path) << "font bytes";
  std::shared_ptr<const FontFileMapping> first = FontFileMapping::Of(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(
      "font bytes",
      std::string(reinterpret_cast<const char*>(first->data()), first->size()));
  std::shared_ptr<const FontFileMapping> second = FontFileMapping::Of(path);
  EXPECT_EQ(first, second);
  EXPECT_EQ(1, MappingsOf(path));
  first.reset();
  second.reset();
  EXPECT_EQ(0, MappingsOf(path));
  EXPECT_FALSE(FontFileMapping::Of(path + ".missing"));
  remove(path.c_str());
}

// Each size of a font has faces of its own; they read one mapping of each
// file (before, every size mapped its files again).
TEST(FontFileMappingTest, EverySizeOfAFontReadsOneMapping) {
  TestDib dib(200, 60);
  for (const wchar_t* face : {L"微软雅黑", L"Tahoma"}) {
    for (int height = -11; height >= -31; height -= 4) {
      LOGFONTW lf = {};
      lf.lfHeight = height;
      wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
      HFONT font = CreateFontIndirectW(&lf);
      HGDIOBJ previous = SelectObject(dib.dc(), font);
      TextOutW(dib.dc(), 2, 2, L"Ab中文", 4);
      SelectObject(dib.dc(), previous);
      DeleteObject(font);
    }
  }
  const std::map<std::string, int> mapped = FontMappings();
  EXPECT_FALSE(mapped.empty());
  for (const auto& file : mapped)
    EXPECT_EQ(1, file.second) << file.first;
}

}  // namespace
}  // namespace gdi
}  // namespace platform
