#include "ui_framework/core/base/ui_thread.h"

namespace velk_ui {

const base::ThreadChecker& UiThreadChecker() {
  // Made on first use, on the thread that asks first, and kept for the
  // process: checks may still run while statics are destroyed at exit.
  static const base::ThreadChecker* const checker = new base::ThreadChecker();
  return *checker;
}

}  // namespace velk_ui
