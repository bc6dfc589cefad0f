// The tag reading helper: reads the tags of the files the program names on
// standard input and answers on standard output (see tag_reader_process.h).

#include <locale.h>
#include <unistd.h>

#include <memory>

#include "common/path_util.h"
#include "core/songcenter/codec_module_lengths.h"
#include "core/songcenter/header_tags/header_tag_reader.h"
#include "core/songcenter/media_info_tag_reader.h"
#include "core/songcenter/tag_reader_process.h"

int main() {
  // The tag library turns wide paths into the locale's bytes; file names
  // on disk are UTF-8.
  setlocale(LC_CTYPE, "C.UTF-8");
  CodecModuleLengths lengths(GetModuleDirectory() + L"/decoder.dll");
  // The common formats are read from their headers; the tag library is set
  // up for the first file that needs it.
  HeaderTagReader reader([&lengths]() -> std::unique_ptr<TagReader> {
    return std::make_unique<MediaInfoTagReader>(&lengths);
  });
  return RunTagReaderHelper(STDIN_FILENO, STDOUT_FILENO, &reader);
}
