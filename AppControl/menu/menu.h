// The base of every application menu: a model adapter that owns its runner
// and hands the chosen command id to one handler, and the two ways to show
// a menu. Callers build a menu, set its handler, show it and destroy it
// when the show returns; the handler has run by then, after every menu
// window closed. UI thread only.

#ifndef APPCONTROL_MENU_MENU_H_
#define APPCONTROL_MENU_MENU_H_

#include <functional>

#include "platform/types.h"
#include "ui_framework/widgets/menu/menu_model_adapter.h"

class FixedMenuModel;

namespace velk_ui {
class Control;
class MenuRunner;
class Window;
}  // namespace velk_ui

class Menu : public velk_ui::MenuModelAdapter {
 public:
  Menu();
  ~Menu() override;

  // Builds the item tree from |model| (not owned) under a new runner.
  void SetModel(FixedMenuModel* model);
  void SetCommandHandler(std::function<void(int)> handler);
  void ExecuteCommand(int command_id) override;

  velk_ui::MenuRunner* runner() const { return runner_; }

 private:
  velk_ui::MenuRunner* runner_ = nullptr;
  std::function<void(int)> command_handler_;
};

// Runs |menu| at a screen point; returns after the run and the handler.
void ShowMenuAtPoint(Menu* menu, velk_ui::Window* owner, POINT screen_point);
// Runs |menu| below |control| (above it when there is no room below);
// nothing for a null control.
void ShowMenuBelowControl(velk_ui::Control* control,
                          Menu* menu,
                          velk_ui::Window* owner);

#endif  // APPCONTROL_MENU_MENU_H_
