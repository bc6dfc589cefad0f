// The playing list's pop-up above the play bar: a layered window holding
// the playing-list panel and a close button. It behaves like a menu: shown
// without taking the main window's look, it runs a loop of its own until
// the listener clicks elsewhere, presses Escape or Alt, closes it, or the
// application loses activation, and then hides. The form survives being
// hidden. UI thread only.

#ifndef APPUI_PLAYINGLIST_PLAYINGLIST_FORM_H_
#define APPUI_PLAYINGLIST_PLAYINGLIST_FORM_H_

#include <functional>
#include <memory>

#include "ui_framework/core/windows/form.h"
#include "ui_framework/core/windows/popup_message_loop.h"

class PlayControlPanel;

namespace velk_ui {
class Button;
}  // namespace velk_ui

class PlayinglistForm : public velk_ui::Form {
 public:
  // What the pop-up tells the play bar's playing-list switcher; either may
  // be empty.
  struct Hooks {
    // 2 pressed while shown, 0 once hidden.
    std::function<void(int check_state)> set_switcher_state;
    // Where the cursor was when the pop-up hid (screen): the switcher knows
    // by it that the click which closed the pop-up must not open it again.
    std::function<void(POINT cursor)> remember_close_point;
    static Hooks ForPlayBar(PlayControlPanel* bar);
  };

  // |panel| is the list shown (the playing-list panel in the program).
  PlayinglistForm(std::unique_ptr<velk_ui::Container> panel, Hooks hooks);
  ~PlayinglistForm() override;
  PlayinglistForm(const PlayinglistForm&) = delete;
  PlayinglistForm& operator=(const PlayinglistForm&) = delete;

  // Shows the pop-up and loops until it ends; answers the wParam of the
  // WM_CLOSE that ended it, else 0. A call while one runs answers 0 and
  // changes nothing.
  int RunPopup();
  // Its bottom-right corner on |bar|'s top-right corner (screen), the
  // window's size kept.
  void PlaceOver(const RECT& bar);
  // Placed over |bar| (a control of another window), then run; 0 without
  // a form or a bar.
  static int ShowOver(velk_ui::Form* form, velk_ui::Control* bar);

  // The program's pop-up: the playing list of the main window's play bar
  // |bar| (null: no list and no switch follows it).
  static std::shared_ptr<velk_ui::Form> MakeForProgram(PlayControlPanel* bar);

  velk_ui::Container* panel() const { return panel_; }
  velk_ui::Button* close_button() const { return close_; }

  // velk_ui::Form: a pop-up is not moved by dragging its surface.
  bool OnMouseDown(const velk_ui::MouseEvent& event) override;
  bool OnMouseMove(const velk_ui::MouseEvent& event) override;
  bool OnMouseUp(const velk_ui::MouseEvent& event) override;
  void OnDoubleClick(int x, int y) override;
  // Stays layered whatever the skin's translucency.
  void ApplySkin(bool layout, velk_ui::SkinItem* item) override;
  void OnShow() override;
  void OnHide() override;

 private:
  // What a message does to the pop-up's loop.
  velk_ui::PopupMessageLoop::Step Classify(const MSG& message) const;
  void OnCloseClicked(velk_ui::Control* sender);

  // Children the form owns as their parent.
  velk_ui::Container* panel_ = nullptr;
  velk_ui::Button* close_ = nullptr;
  Hooks hooks_;
};

#endif  // APPUI_PLAYINGLIST_PLAYINGLIST_FORM_H_
