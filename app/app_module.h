// The first instance's whole life on the main thread: crash handlers and
// log output, the command line, the settings, the database, the skin, the
// main window and the UI loop, then the shutdown in the reverse order.

#ifndef APP_APP_MODULE_H_
#define APP_APP_MODULE_H_

#include <string>

namespace velk_ui {
class SkinManager;
}

class AppModule {
 public:
  // Returns 0 on every path.
  static int Run();
  // The skin package "qirvo.bin" beside the program (the skin folder named
  // like the program when there is no package) and the root's background.
  // False when the skin describes no main window (damaged or missing).
  static bool LoadSkin(velk_ui::SkinManager* manager);
  static std::wstring SkinPackagePath();
  static void ReportStartupStatistics();
};

#endif  // APP_APP_MODULE_H_
