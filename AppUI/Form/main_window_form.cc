/*
 * Keeps one unowned pointer to the main form, null until set.
 */
#include "AppUI/Form/main_window_form.h"

namespace {

velk_ui::Form* g_main_window_form = nullptr;

}  // namespace

velk_ui::Form* GetMainWindowForm() {
  return g_main_window_form;
}

void SetMainWindowForm(velk_ui::Form* form) {
  g_main_window_form = form;
}
