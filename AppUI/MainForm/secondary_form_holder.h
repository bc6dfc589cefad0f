// The main window's keeper of the windows beside it: the playing-list
// pop-up, the desktop lyric and the mini player. Each is made on first
// request (and again once its window was destroyed), its window created and
// wired to its event sources; a replaced one is unwired before it goes. A
// kind the program has no form for yet answers null. UI thread only.
//
// A form's owner gives its kind a `make` (and `wire`/`unwire`) in
// ProgramKinds and a typed getter here, e.g.
//   std::static_pointer_cast<DesktopLyricForm>(Get(kDesktopLyric)).

#ifndef APPUI_MAINFORM_SECONDARY_FORM_HOLDER_H_
#define APPUI_MAINFORM_SECONDARY_FORM_HOLDER_H_

#include <array>
#include <functional>
#include <memory>

#include "platform/platform.h"

namespace velk_ui {
class Form;
}

class DesktopLyricForm;
class MainForm;

class SecondaryFormHolder {
 public:
  enum Which { kPlayinglist = 0, kDesktopLyric, kMini, kKindCount };

  struct Kind {
    // The pop-up's window is owned by the main window; the others are
    // top-level windows of their own.
    bool owned_by_main_window = false;
    // Null: the program has no such form.
    std::function<std::shared_ptr<velk_ui::Form>()> make;
    // After the window exists / before the form is released.
    std::function<void(velk_ui::Form*)> wire;
    std::function<void(velk_ui::Form*)> unwire;
  };
  typedef std::array<Kind, kKindCount> Kinds;
  // The program's forms beside |main_form| (null: the kinds that need the
  // main window make nothing).
  static Kinds ProgramKinds(MainForm* main_form = nullptr);

  explicit SecondaryFormHolder(std::function<HWND()> main_window,
                               Kinds kinds = ProgramKinds());
  ~SecondaryFormHolder();
  SecondaryFormHolder(const SecondaryFormHolder&) = delete;
  SecondaryFormHolder& operator=(const SecondaryFormHolder&) = delete;

  // The form with a window, made when there is none; null when the kind
  // has no form or its window could not be created.
  std::shared_ptr<velk_ui::Form> Get(Which which);
  // The held form while its window exists; never makes one.
  std::shared_ptr<velk_ui::Form> Held(Which which) const;
  std::shared_ptr<DesktopLyricForm> GetDesktopLyricForm();
  // Closes the desktop lyric and the mini player (not the pop-up).
  void CloseForms();

 private:
  void Release(Which which);

  const std::function<HWND()> main_window_;
  const Kinds kinds_;
  std::array<std::shared_ptr<velk_ui::Form>, kKindCount> forms_;
};

#endif  // APPUI_MAINFORM_SECONDARY_FORM_HOLDER_H_
