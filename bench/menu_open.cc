// The time from a click to a context menu's first paint: the menu is run at
// a point, its first level made, laid out, shown and painted, and the clock
// stops when its window has nothing left to paint. The peer, measured in
// the same run, is a plain layered pop-up of the same size holding the same
// texts as labels, shown and painted the same way. Both run on the headless
// screen with the program's skin. The goal is under 16 ms (one frame).
//
// A process's first menu is measured apart, each in a fresh process of its
// own: "bare", over an owner that has drawn no text (the menu finds and
// opens the text engine's faces itself), and "session", over an owner that
// shows a line in the skin's face, as the main window does when a person
// first clicks (fonts made alike share their faces and glyphs, so the menu
// finds them ready).
//
// Usage: menu_open [rounds]
//        menu_open --first bare|session   (one first menu; prints its ms)

#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "AppControl/menu/fixed_menu_model.h"
#include "AppControl/menu/menu.h"
#include "AppControl/menu/menu_timer_impl.h"
#include "base/at_exit.h"
#include "base/message_loop.h"
#include "platform/gdi.h"
#include "support/median.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/ui_shutdown.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/menu/menu_controller.h"
#include "ui_framework/widgets/menu/menu_host.h"
#include "ui_framework/widgets/menu/menu_item_view.h"
#include "ui_framework/widgets/menu/menu_runner.h"
#include "ui_framework/widgets/menu/submenu_view.h"

namespace {

typedef std::chrono::steady_clock Clock;

const wchar_t* const kTexts[] = {L"播放", L"添加到播放列表", L"下载",
                                 L"分享", L"从列表删除",     L"查看歌曲信息"};

double Milliseconds(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since)
      .count();
}

// Dispatches until the queue is empty.
bool Drain(velk_ui::incr_hack::MenuMessageDispatcher* dispatcher) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!dispatcher->Dispatch(&msg))
      return false;
  }
  return true;
}

// One menu run: the loop stops the clock once the first level has painted.
double OpenMenu(velk_ui::WindowContainer* owner) {
  FixedMenuModel model;
  for (size_t i = 0; i < sizeof(kTexts) / sizeof(kTexts[0]); ++i)
    model.AddItem(static_cast<int>(i), kTexts[i], true);
  Menu menu;
  menu.SetModel(&model);
  double elapsed = -1;
  const Clock::time_point start = Clock::now();
  const RECT at = {300, 300, 300, 300};
  menu.runner()->RunMenuAt(
      owner, nullptr, &at, 2,
      [&](velk_ui::incr_hack::MenuMessageDispatcher* dispatcher) {
        velk_ui::SubmenuView* level = menu.runner()->root()->submenu();
        while (Drain(dispatcher)) {
          if (level->IsShowing() && !level->host()->paint_pending()) {
            elapsed = Milliseconds(start);
            velk_ui::MenuController::GetActiveInstance()->Cancel(
                velk_ui::MenuExitType::All);
          }
        }
      },
      MakeMenuTimerFunctions());
  return elapsed;
}

// One line of text drawn by the framework's text call, on a filled back.
class TextLine : public velk_ui::Control {
 public:
  explicit TextLine(const wchar_t* text) : text_(text) {
    set_position_from_skin(false);
  }
  void Paint(velk_ui::Canvas* canvas) override {
    canvas->FillRect(GetLocalRect(), 0xFF242833);
    velk_ui::DrawTextEx(GetLocalRect(), text_, std::wstring(), canvas,
                        DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, 0xFFE6E8EC,
                        nullptr, 12, 0);
  }

 private:
  std::wstring text_;
};

// The peer: a layered pop-up of the menu's size with the same texts.
double OpenPopup(HWND owner, SIZE size) {
  const Clock::time_point start = Clock::now();
  velk_ui::WindowContainer popup;
  popup.SetLayered(true);
  RECT bounds = {300, 300, 300 + size.cx, 300 + size.cy};
  popup.SetBounds(&bounds);
  int y = 3;
  for (const wchar_t* text : kTexts) {
    TextLine* label = new TextLine(text);
    RECT place = {3, y, size.cx - 3, y + 22};
    label->SetBounds(&place);
    popup.AddChild(label);
    y += 22;
  }
  popup.SetVisible(false);
  popup.Create(owner);
  popup.ShowWindow(true, true);
  MSG msg;
  for (;;) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
    if (!popup.paint_pending())
      break;
  }
  const double elapsed = Milliseconds(start);
  DestroyWindow(popup.GetHwnd());
  return elapsed;
}

// Paints |window| until nothing is left to paint.
void PaintAll(velk_ui::WindowContainer* window) {
  MSG msg;
  for (;;) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
    if (!window->paint_pending())
      break;
  }
}

// The owner window at (100, 100), showing one line of text or none.
void ShowOwner(velk_ui::WindowContainer* owner, bool with_text) {
  RECT bounds = {100, 100, 900, 700};
  owner->SetBounds(&bounds);
  if (with_text) {
    TextLine* line = new TextLine(L"好音质 Qirvo 00:00 / 03:45");
    RECT place = {10, 10, 400, 32};
    line->SetBounds(&place);
    owner->AddChild(line);
  }
  owner->Create(nullptr);
  owner->ShowWindow(true, false);
  PaintAll(owner);
}

// One fresh process's first menu: the milliseconds from the click to its
// paint, printed alone.
int RunFirst(bool with_text) {
  velk_ui::WindowContainer owner;
  ShowOwner(&owner, with_text);
  printf("%.3f\n", OpenMenu(&owner));
  DestroyWindow(owner.GetHwnd());
  return 0;
}

// The median of |runs| first menus, each in a new process of this program.
double MedianFirst(const char* kind, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    int out[2];
    if (pipe(out) != 0)
      return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char self[] = "/proc/self/exe";
    char first[] = "--first";
    std::string which = kind;
    char* args[] = {self, first, &which[0], nullptr};
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, self, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char text[64] = {};
    ssize_t got = spawned == 0 ? read(out[0], text, sizeof(text) - 1) : -1;
    close(out[0]);
    int status = 0;
    if (spawned == 0)
      waitpid(child, &status, 0);
    if (got > 0)
      times.push_back(atof(text));
  }
  return times.empty() ? -1 : bench::Median(times);
}

}  // namespace

int main(int argc, char** argv) {
  const bool first = argc > 2 && strcmp(argv[1], "--first") == 0;
  const int rounds = !first && argc > 1 ? atoi(argv[1]) : 40;
  if (!first) {
    // Fresh processes first, while this one has loaded nothing.
    const double bare = MedianFirst("bare", 7);
    const double session = MedianFirst("session", 7);
    printf(
        "menu_open first menu of a process over a window without text:"
        " %.2f ms (median of 7 processes)\n",
        bare);
    printf(
        "menu_open first menu of a session, its window showing text:"
        " %.2f ms (median of 7 processes, goal < 16)\n",
        session);
  }
  base::AtExitManager at_exit;
  MessageLoopForUI loop;
  velk_ui::SkinManager manager;
  velk_ui::SkinManager::SetGlobal(&manager);
  manager.Load(L"" QIRVO_SKIN_PACKAGE);
  manager.ApplyRootAttributes();
  if (first) {
    const int code = RunFirst(strcmp(argv[2], "session") == 0);
    velk_ui::UiShutdown();
    velk_ui::SkinManager::SetGlobal(nullptr);
    return code;
  }
  {
    velk_ui::WindowContainer owner;
    ShowOwner(&owner, true);
    const double first_run = OpenMenu(&owner);
    SIZE size = {160, 6 * 22 + 6};
    std::vector<double> menus;
    std::vector<double> popups;
    for (int i = 0; i < rounds; ++i) {
      // Alternating sides: a change of the machine's load falls on both.
      menus.push_back(OpenMenu(&owner));
      popups.push_back(OpenPopup(owner.GetHwnd(), size));
    }
    const double menu = bench::Median(menus);
    const double popup = bench::Median(popups);
    printf("menu_open first run in this process %.2f ms\n", first_run);
    printf("menu_open click to first paint %.2f ms (median of %d, goal < 16)\n",
           menu, rounds);
    printf("plain pop-up first paint %.2f ms\n", popup);
    printf("ratio menu / pop-up %.2f\n", popup > 0 ? menu / popup : 0.0);
    DestroyWindow(owner.GetHwnd());
  }
  velk_ui::UiShutdown();
  velk_ui::SkinManager::SetGlobal(nullptr);
  return 0;
}
