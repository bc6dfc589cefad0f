#include "support/tray_menu.h"

#include "support/fake_status_notifier_watcher.h"
#include "support/poll.h"

namespace test_support {

namespace {

const char kMenuInstance[] = "qirvo_wnd_menu";

std::vector<int> SeparatorLines(ProgramOnDisplay* screen, const RECT& place) {
  const int x = (place.left + place.right) / 2;
  const std::vector<uint32_t> pixels =
      screen->Pixels(RECT{x, place.top, x + 1, place.bottom});
  std::vector<int> lines;
  for (size_t y = 1; y + 1 < pixels.size(); ++y) {
    if (pixels[y] == kTrayMenuLineColor && pixels[y - 1] != kTrayMenuLineColor)
      lines.push_back(static_cast<int>(y));
  }
  return lines;
}

// Waits until the menu's two separator lines show.
bool AwaitTrayMenu(ProgramOnDisplay* screen, TrayMenuShown* shown) {
  XWindowId menu = 0;
  if (!PollUntil([&] {
        menu = screen->FindWindow(kMenuInstance);
        return menu != 0;
      })) {
    return false;
  }
  // Both separator lines of the menu's own picture: mapped before it, the
  // menu shows what was under it (over the main window, lines of the same
  // colour), and a screenshot taken while the picture arrives may hold a
  // part of it.
  return PollUntil([&] {
    if (!screen->HasPicture(menu))
      return false;
    shown->place = screen->Place(menu);
    shown->lines = SeparatorLines(screen, shown->place);
    return shown->lines.size() == 2;
  });
}

// The last menu's windows gone: a menu still closing is no place to click.
bool NoTrayMenu(ProgramOnDisplay* screen) {
  return PollUntil([&] { return screen->Windows(kMenuInstance).empty(); });
}

}  // namespace

bool OpenTrayMenu(ProgramOnDisplay* screen,
                  FakeStatusNotifierWatcher* tray,
                  const std::string& item,
                  TrayMenuShown* shown) {
  if (!NoTrayMenu(screen))
    return false;
  screen->MoveTo(640, 500);
  if (!tray->Click(item, "ContextMenu", 640, 500))
    return false;
  return AwaitTrayMenu(screen, shown);
}

bool OpenTrayMenuAt(ProgramOnDisplay* screen,
                    POINT icon,
                    TrayMenuShown* shown) {
  if (!NoTrayMenu(screen))
    return false;
  screen->MoveTo(icon.x, icon.y);
  screen->RightClick(icon.x, icon.y);
  return AwaitTrayMenu(screen, shown);
}

POINT TrayMenuExit(const TrayMenuShown& shown) {
  return POINT{(shown.place.left + shown.place.right) / 2,
               shown.place.bottom - 20};
}

bool QuitFromTray(ProgramOnDisplay* screen,
                  FakeStatusNotifierWatcher* tray,
                  const std::string& item) {
  TrayMenuShown shown;
  if (!OpenTrayMenu(screen, tray, item, &shown))
    return false;
  const POINT exit = TrayMenuExit(shown);
  screen->Click(exit.x, exit.y);
  return true;
}

}  // namespace test_support
