// The tag reading helper: reads the tags of the files the program names on
// standard input and answers on standard output (see tag_reader_process.h).

#include <locale.h>
#include <unistd.h>

#include "core/songcenter/tag_reader_process.h"

int main() {
  // The tag library turns wide paths into the locale's bytes; file names
  // on disk are UTF-8.
  setlocale(LC_CTYPE, "C.UTF-8");
  return RunTagReaderHelper(STDIN_FILENO, STDOUT_FILENO);
}
