// Packs a skin folder (the definition "SkinResDef.xml" and the pictures it
// names) into one skin package, the file the program reads its skin from.
// Every regular file below the folder becomes an entry named by its path
// from the folder ("/" between folders), in the ANSI code page; the
// definition is stored as UTF-8 behind its byte-order mark.
//
// Usage: skin_pack FOLDER OUT.bin

#include <stdio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/code_page_util.h"
#include "ui_framework/core/skin/skin_package.h"
#include "ui_framework/core/skin/skin_package_writer.h"

namespace {

namespace fs = std::filesystem;

bool ReadAll(const fs::path& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  bytes->assign(std::istreambuf_iterator<char>(in),
                std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: skin_pack FOLDER OUT.bin\n");
    return 2;
  }
  const fs::path folder(argv[1]);
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    fprintf(stderr, "skin_pack: %s is not a folder\n", argv[1]);
    return 1;
  }
  std::vector<std::string> names;
  for (fs::recursive_directory_iterator it(folder, error), end;
       !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error))
      names.push_back(it->path().lexically_relative(folder).generic_string());
  }
  if (error) {
    fprintf(stderr, "skin_pack: cannot list %s: %s\n", argv[1],
            error.message().c_str());
    return 1;
  }
  std::sort(names.begin(), names.end());

  const std::string definition =
      WideToUtf8(velk_ui::SkinPackage::kDefinitionName);
  velk_ui::SkinPackageWriter writer;
  for (const std::string& name : names) {
    std::wstring wide = Utf8ToWide(name);
    std::string ansi = WideToAnsi(wide);
    // The reader turns the stored name back into wide text; a name the
    // ANSI code page cannot hold would come back as another name.
    if (AnsiToWide(ansi) != wide) {
      fprintf(stderr, "skin_pack: %s: name not in the ANSI code page\n",
              name.c_str());
      return 1;
    }
    std::vector<uint8_t> bytes;
    if (!ReadAll(folder / name, &bytes)) {
      fprintf(stderr, "skin_pack: cannot read %s\n", name.c_str());
      return 1;
    }
    if (name == definition)
      bytes = velk_ui::DefinitionAsPackaged(bytes);
    if (!writer.AddEntry(ansi, std::move(bytes))) {
      fprintf(stderr, "skin_pack: %s: name longer than %d bytes\n",
              name.c_str(), velk_ui::SkinPackage::kMaxNameLength);
      return 1;
    }
  }
  if (!writer.WriteTo(argv[2])) {
    fprintf(stderr, "skin_pack: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
