// The first instance's whole life on the main thread: crash handlers and
// log output, the command line, the settings, the database, the skin, the
// main window and the UI loop, then the shutdown in the reverse order.

#ifndef APP_APP_MODULE_H_
#define APP_APP_MODULE_H_

#include <memory>
#include <string>

#include "ui_framework/core/skin/skin_manager.h"

class AppModule {
 public:
  // Returns 0 on every path.
  static int Run();
  // The skin package "qirvo.bin" beside the program (the skin folder named
  // like the program when there is no package) and the root's background.
  // False when the skin describes no main window (damaged or missing).
  static bool LoadSkin(velk_ui::SkinManager* manager);
  // The same with the skin's definition read ahead (SkinName's), or null.
  static bool LoadSkin(
      velk_ui::SkinManager* manager,
      std::unique_ptr<velk_ui::SkinManager::Definition> definition);
  static std::wstring SkinPackagePath();
  // What LoadSkin loads: the package, or the folder without one.
  static std::wstring SkinName();
  static void ReportStartupStatistics();
};

#endif  // APP_APP_MODULE_H_
