/*
 * Ties the lifetime of the settings singletons to an AtExitManager, so a test can end and start
 * them again within one process. The constructor and Restart share Load, which points ConfigEx at
 * "qirvo.ini" in the temp folder. OnDisk and FileText read that file themselves instead of asking
 * ConfigEx for values.
 */
#include "AppUI/Form/ConfigForm/config_form_test_util.h"

#include <fstream>
#include <sstream>

#include "common/auto_save_file.h"
#include "common/ini_file.h"
#include "common/main_message_loop.h"
#include "core/Config/config_ex.h"
#include "gtest/gtest.h"
#include "ui_framework/core/windows/modal_loop.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace config_test {

ConfigWorld::ConfigWorld(const std::string& ini)
    : exit_manager_(std::make_unique<base::AtExitManager>()) {
  qirvo::SetMainMessageLoop(&loop_);
  // With empty text no file is created, so Load meets a missing file rather than an empty one.
  if (!ini.empty()) {
    std::ofstream out(folder_.Path("qirvo.ini"), std::ios::binary);
    out << ini;
  }
  Load();
}

ConfigWorld::~ConfigWorld() {
  // The exit callbacks run here, while the main loop is still set and the folder still exists.
  exit_manager_.reset();
  qirvo::SetMainMessageLoop(nullptr);
}

void ConfigWorld::Load() {
  ConfigEx::GetInstance()->Load(folder_.WidePath("qirvo.ini"));
}

void ConfigWorld::Restart() {
  if (AutoSaveFile* file = ConfigEx::GetInstance()->settings_file())
    file->SaveIfDirty();
  // Reset first: a plain assignment would construct the new manager while the old one is still
  // alive.
  exit_manager_.reset();
  exit_manager_ = std::make_unique<base::AtExitManager>();
  Load();
}

std::wstring ConfigWorld::OnDisk(const std::wstring& key) {
  if (AutoSaveFile* file = ConfigEx::GetInstance()->settings_file())
    file->SaveIfDirty();
  CIniFile ini(folder_.WidePath("qirvo.ini"));
  if (!ini.Load())
    return L"<missing>";
  return ini.GetString(L"QirvoConfig", key, L"<missing>");
}

std::string ConfigWorld::FileText() const {
  std::ifstream in(folder_.Path("qirvo.ini"), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int ConfigWorld::Run(velk_ui::WindowContainer* dialog,
                     std::function<void()> steps) {
  EXPECT_TRUE(dialog->Create(main_form()->GetHwnd()));
  velk_ui::NestedLoopStepper stepper;
  // Set up before RunModal, which does not return until the dialog closes.
  stepper.When([dialog] { return IsWindowVisible(dialog->GetHwnd()) != 0; },
               [steps] {
                 velk_ui::PumpMessages();
                 steps();
               });
  return velk_ui::RunModal(dialog);
}

void Click(velk_ui::Control* control) {
  form_test::ClickOrClose(control);
  velk_ui::PumpMessages();
}

}  // namespace config_test
