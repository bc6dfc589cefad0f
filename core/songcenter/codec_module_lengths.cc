/*
 * Asks an outside codec module for a file's length and bit rate, loading the module at the first
 * query and freeing it with the object.
 */
#include "core/songcenter/codec_module_lengths.h"

#include "kestrel/file_stream.h"

CodecModuleLengths::CodecModuleLengths(const std::wstring& module_path)
    : module_path_(module_path) {}

CodecModuleLengths::~CodecModuleLengths() {
  if (module_)
    FreeLibrary(module_);
}

bool CodecModuleLengths::Query(const std::wstring& path,
                               int64_t* duration_ms,
                               int* bit_rate) {
  if (!tried_) {
    // Set before loading, so a missing module is looked for once and later queries fail at once.
    tried_ = true;
    module_ = LoadLibraryW(module_path_.c_str());
    if (module_) {
      query_ = reinterpret_cast<QueryMediaInfoFunction>(
          reinterpret_cast<void*>(GetProcAddress(module_, "QueryMediaInfo")));
    }
  }
  if (!query_)
    return false;
  FileStream* stream = new FileStream(path);
  stream->AddRef();
  int64_t duration = 0;
  INT rate = 0;
  // A length of 0 counts as unknown. The outputs are written on success alone, the length rounded
  // to the nearest millisecond: 12345678 units give 1235.
  const bool known = query_(stream, true, &duration, &rate, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr) &&
                     duration > 0;
  stream->Release();
  if (!known)
    return false;
  // The module counts in 100 ns.
  *duration_ms = (duration + 5000) / 10000;
  *bit_rate = rate > 0 ? rate : 0;
  return true;
}
