// An ini file as the program loads its settings: read from disk, looked up,
// saved back and read again.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/utf_string_conversions.h"
#include "common/ini_file.h"

namespace {

std::string g_folder;

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file)
    return false;
  bool ok = fwrite(data, 1, size, file) == size;
  return fclose(file) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // In memory when it can be: every save flushes the file to disk.
  char shm[] = "/dev/shm/qirvo_fuzz_ini_XXXXXX";
  char tmp[] = "/tmp/qirvo_fuzz_ini_XXXXXX";
  char* templ = mkdtemp(shm);
  if (!templ)
    templ = mkdtemp(tmp);
  if (!templ)
    abort();
  g_folder = templ;
  // The folder goes when the process ends normally.
  atexit([] {
    unlink((g_folder + "/in.ini").c_str());
    unlink((g_folder + "/out.ini").c_str());
    rmdir(g_folder.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = g_folder + "/in.ini";
  if (!WriteFile(in, data, size))
    return 0;
  CIniFile ini(UTF8ToWide(in));
  if (!ini.Load())
    return 0;
  for (const auto& section : ini.sections()) {
    for (const auto& key : section.second.keys) {
      ini.GetInt(section.first, key.first, 0);
      ini.HasKey(section.first, key.first);
    }
  }
  std::unique_ptr<CIniFile> copy = ini.Clone();
  copy->SetValue(L"Fuzz", L"Key", L"Value");
  const std::string out = g_folder + "/out.ini";
  CIniFile saved(UTF8ToWide(out));
  for (const auto& section : copy->sections()) {
    for (const auto& key : section.second.keys)
      saved.SetValue(section.first, key.first, key.second);
  }
  if (saved.Save()) {
    CIniFile reloaded(UTF8ToWide(out));
    reloaded.Load();
  }
  return 0;
}
