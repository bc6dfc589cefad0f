/*
 * Checks that events reach the hook only between setting and clearing it, and that a key event
 * carries the element path of a three-level control tree.
 */
#include "ui_framework/core/controls/event_recorder.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ui_framework/core/controls/container.h"

namespace velk_ui {
namespace {

TEST(EventRecorderTest, RecordsOnlyWhileAHookIsSet) {
  Container form;
  form.set_element_name("Form");
  // Children added this way belong to their parent, so the form on the stack deletes the panel and
  // the button.
  Container* panel = new Container;
  panel->set_element_name("Panel");
  form.AddChild(panel);
  Control* button = new Control;
  button->set_element_name("Play");
  panel->AddChild(button);

  // No hook: nothing happens.
  RecordUiEvent("Form", kUiEventMenuCommand, 1, 2);
  RecordKeyEvent(button, 1, VK_RETURN, 0);

  std::vector<std::string> seen;
  SetUiEventHook([&seen](const std::string& path, int kind, WPARAM w, LPARAM) {
    seen.push_back(path + " " + std::to_string(kind) + " " + std::to_string(w));
  });
  RecordUiEvent("Menu", kUiEventMenuCommand, 7, 0);
  RecordKeyEvent(button, 1, VK_RETURN, 0);
  SetUiEventHook(nullptr);
  RecordKeyEvent(button, 1, VK_RETURN, 0);
  // VK_RETURN is 13; the calls made before and after the hook leave no entry.
  EXPECT_EQ((std::vector<std::string>{"Menu 4 7", "Form/Panel/Play 1 13"}),
            seen);
}

}  // namespace
}  // namespace velk_ui
