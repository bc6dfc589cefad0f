// The lengths of files the tag library cannot time, from the
// "QueryMediaInfo" export of the outside codec module "decoder.dll", which
// lies beside the program as it lies beside the player core. The module is
// loaded on first use and kept; without it nothing is answered.

#ifndef CORE_SONGCENTER_CODEC_MODULE_LENGTHS_H_
#define CORE_SONGCENTER_CODEC_MODULE_LENGTHS_H_

#include <stdint.h>

#include <string>

#include "kestrel/codec_module.h"
#include "platform/modules.h"

class CodecModuleLengths {
 public:
  explicit CodecModuleLengths(const std::wstring& module_path);
  ~CodecModuleLengths();
  CodecModuleLengths(const CodecModuleLengths&) = delete;
  CodecModuleLengths& operator=(const CodecModuleLengths&) = delete;

  // The file's length in milliseconds and its bit rate in bit/s (0 when the
  // module names none); false when the module is missing or does not know
  // the file.
  bool Query(const std::wstring& path, int64_t* duration_ms, int* bit_rate);

 private:
  const std::wstring module_path_;
  bool tried_ = false;
  HMODULE module_ = nullptr;
  QueryMediaInfoFunction query_ = nullptr;
};

#endif  // CORE_SONGCENTER_CODEC_MODULE_LENGTHS_H_
