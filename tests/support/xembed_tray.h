// A real panel's system tray on a test's X display: trayer (the Debian
// package) in a panel along the top edge, docking icons by the XEmbed
// system tray protocol as it does on a desktop. Ended with the object.

#ifndef TESTS_SUPPORT_XEMBED_TRAY_H_
#define TESTS_SUPPORT_XEMBED_TRAY_H_

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/types.h"

struct _XDisplay;

namespace test_support {

class XEmbedTray {
 public:
  // The panel's height: its icons get this less a pixel of border above
  // and below.
  static constexpr int kPanelHeight = 32;

  // Null with the reason in |why| when trayer is not installed or does not
  // take the display's tray selection.
  static std::unique_ptr<XEmbedTray> Start(const std::string& display,
                                           std::string* why);
  ~XEmbedTray();
  XEmbedTray(const XEmbedTray&) = delete;
  XEmbedTray& operator=(const XEmbedTray&) = delete;

  // The first icon window docked in the tray and viewable; 0 when none is
  // within kNoHangMs.
  unsigned long AwaitIcon();
  // Where |window| lies on the screen; empty when it is gone.
  RECT Place(unsigned long window);
  // The window the tray docked |icon| into (the room the tray gives it).
  unsigned long Socket(unsigned long icon);

 private:
  XEmbedTray(pid_t pid, _XDisplay* display);

  pid_t pid_;
  _XDisplay* display_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_XEMBED_TRAY_H_
