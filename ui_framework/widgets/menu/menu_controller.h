// Runs one pop-up menu modally: opens the first level, sees every message
// of a nested loop first, follows the selection by mouse and keys, opens
// and closes submenu windows, scrolls long menus, and ends with a chosen
// item or a cancel. Runs nest (a menu run from a menu's command) through
// |menu_stack_|. UI thread only.

#ifndef UI_FRAMEWORK_WIDGETS_MENU_MENU_CONTROLLER_H_
#define UI_FRAMEWORK_WIDGETS_MENU_MENU_CONTROLLER_H_

#include <climits>
#include <memory>
#include <vector>

#include "ui_framework/widgets/menu/menu_types.h"

namespace velk_ui {

class Control;
class MenuScrollTask;
class MouseEvent;
class Window;

class MenuController : public incr_hack::MenuMessageDispatcher {
 public:
  MenuController();
  ~MenuController() override;
  MenuController(const MenuController&) = delete;
  MenuController& operator=(const MenuController&) = delete;

  // The controller of the running menu; null when none runs.
  static MenuController* GetActiveInstance();

  // Answers the accepted item, or null.
  MenuItemView* Run(Window* owner,
                    Control* anchor_control,
                    MenuItemView* root,
                    const RECT& bounds,
                    int anchor_kind,
                    int* result_event_flags,
                    const MenuLoopFunction& run_nested_loop,
                    const MenuTimerFunctions& timers);
  void Cancel(MenuExitType type);
  void SetSelection(MenuItemView* item, int flags);
  void UpdateOpenMenus();
  void HandleMouseMove(SubmenuView* source, const MouseEvent& event);
  void HandleMousePress(SubmenuView* source, const MouseEvent& event);
  void HandleMouseRelease(SubmenuView* source, const MouseEvent& event);
  bool Dispatch(MSG* msg) override;

  MenuExitType exit_type() const { return exit_type_; }
  void SetExitType(MenuExitType type) { exit_type_ = type; }
  bool showing() const { return showing_; }
  const MenuState& state() const { return state_; }
  const MenuState& pending_state() const { return pending_state_; }
  // Where the first level of a run opens, and in which direction a
  // submenu opens (screen coordinates).
  RECT ComputeMenuBounds(MenuItemView* item,
                         bool prefer_right,
                         bool* opens_right);

 private:
  bool HandleKeyDown(int key);
  void MoveSelection(int delta);
  void EnterSubmenu();
  void LeaveSubmenu();
  void AcceptItem(MenuItemView* item, int flags);
  void ShowSubmenu(MenuItemView* item);
  RECT ComputeFirstLevelBounds(SIZE size);
  MenuHit FindMenuPart(MenuItemView* item, POINT screen);
  void HandleWheel(const MSG& msg);
  void UpdateAutoScroll(const MenuHit& hit);
  void RepostPressToWindowBelow(SubmenuView* source, const MouseEvent& event);
  void HideStackedMenus();
  void ScrollIntoView(MenuItemView* item);
  void StopAutoScroll();
  // The chain from the root down to |item| (empty for null).
  static std::vector<MenuItemView*> Chain(MenuItemView* item);
  static bool InStateMenus(const MenuState& state, POINT screen);

  MenuState pending_state_;
  MenuState state_;
  MenuExitType exit_type_ = MenuExitType::None;
  std::vector<MenuState> menu_stack_;
  bool showing_ = false;
  MenuItemView* result_ = nullptr;
  Window* owner_ = nullptr;
  bool did_capture_ = false;
  bool showing_submenu_ = false;
  // Where the last mouse move was. Windows appearing and going under a
  // resting pointer make the display report moves where nothing moved; taken
  // as hovering, they pulled the selection from under the keyboard.
  POINT last_move_ = {INT_MIN, INT_MIN};
  int result_event_flags_ = 0;
  std::unique_ptr<MenuScrollTask> scroll_task_;
  MenuTimerFunctions timers_;
  Control* anchor_control_ = nullptr;
};

// The screen position of a mouse event.
POINT MenuEventScreenPoint(const MouseEvent& event);

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_MENU_MENU_CONTROLLER_H_
