// The application's edit menu for edit boxes: on a right click the box
// runs it at the click; the chosen command is carried out on the same box
// before Run returns.

#ifndef APPCONTROL_MENU_EDIT_MENU_RUNNER_IMPL_H_
#define APPCONTROL_MENU_EDIT_MENU_RUNNER_IMPL_H_

#include <memory>

#include "ui_framework/widgets/edit/edit_menu_runner.h"

class EditMenuRunnerImpl : public velk_ui::EditMenuRunner {
 public:
  EditMenuRunnerImpl();
  ~EditMenuRunnerImpl() override;

  void Run(velk_ui::EditBox* box, const POINT& screen_point) override;
  void OnCommand(int command_id);

 private:
  // The box being served, for the duration of Run.
  velk_ui::EditBox* edit_ = nullptr;
};

std::shared_ptr<velk_ui::EditMenuRunner> MakeEditMenuRunner();

#endif  // APPCONTROL_MENU_EDIT_MENU_RUNNER_IMPL_H_
