// The program's main form as the secondary windows see it: the owner of
// tips and the window toasts float over. The main form registers itself
// once its window exists and leaves before it goes; null meanwhile. UI
// thread only.

#ifndef APPUI_FORM_MAIN_WINDOW_FORM_H_
#define APPUI_FORM_MAIN_WINDOW_FORM_H_

namespace velk_ui {
class Form;
}

velk_ui::Form* GetMainWindowForm();
void SetMainWindowForm(velk_ui::Form* form);

#endif  // APPUI_FORM_MAIN_WINDOW_FORM_H_
