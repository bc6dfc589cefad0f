// An X input method of the test's own on its virtual display: uim's XIM
// bridge (Debian's uim-xim) with its pinyin method, which composes typed
// letters into Chinese text and commits it through the XIM protocol. The
// method serves only locales of its language, so a Chinese UTF-8 locale is
// compiled into the test's temporary folder and becomes this process's
// LC_CTYPE; the layer's display connection, opened after the server started,
// finds it through XMODIFIERS. Pinyin "yin", Space (the first candidate) and
// Return commit 音; Shift+Space turns the method on and off.

#ifndef TESTS_SUPPORT_INPUT_METHOD_SERVER_H_
#define TESTS_SUPPORT_INPUT_METHOD_SERVER_H_

#include <sys/types.h>

#include <memory>
#include <string>

#include "support/scoped_environment.h"

namespace test_support {

class InputMethodServer {
 public:
  // Starts the server on the display of DISPLAY. Null with the reason in
  // |why| when a part is not installed (uim-xim, the locale sources, the X
  // bitmap fonts the server draws its composition with) or it does not
  // start.
  static std::unique_ptr<InputMethodServer> Start(std::string* why);
  ~InputMethodServer();
  InputMethodServer(const InputMethodServer&) = delete;
  InputMethodServer& operator=(const InputMethodServer&) = delete;

 private:
  InputMethodServer();

  pid_t pid_ = -1;
  std::string old_locale_;
  std::unique_ptr<ScopedEnvironment> locale_path_;
  std::unique_ptr<ScopedEnvironment> modifiers_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_INPUT_METHOD_SERVER_H_
