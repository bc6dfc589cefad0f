/*
 * Holds at most one form per kind in a slot and works from a table of make, wire and unwire
 * functions, so creation and clean-up are the same code for every kind. ProgramKinds fills the
 * table for the real windows; Get turns an entry into a live window in the order make, Create,
 * store, wire, and Release undoes that. Nothing reports a destroyed window to the holder: each
 * access tests the window handle instead, and a dead form stays in its slot until the next Get or
 * the destructor releases it.
 */
#include "AppUI/MainForm/secondary_form_holder.h"

#include <utility>

#include "AppUI/Form/Mini/mini_form.h"
#include "AppUI/Form/desktop_lyric_form.h"
#include "AppUI/ListPanelBase/ListAdapter/playinglist_data_adapter.h"
#include "AppUI/MainForm/main_form.h"
#include "AppUI/PlayingList/playinglist_form.h"
#include "core/Config/config_apply.h"
#include "core/Config/config_ex.h"
#include "core/lyric/lyric_manager.h"
#include "core/playcontrol/play_manager.h"
#include "platform/user.h"
#include "ui_framework/core/windows/form.h"

namespace {

// A form object can outlive its window, so a non-null pointer is not enough; IsWindow also catches
// a handle whose window was destroyed.
bool HasWindow(const std::shared_ptr<velk_ui::Form>& form) {
  return form && form->GetHwnd() && IsWindow(form->GetHwnd());
}

}  // namespace

SecondaryFormHolder::Kinds SecondaryFormHolder::ProgramKinds(
    MainForm* main_form) {
  Kinds kinds;
  kinds[kPlayinglist].owned_by_main_window = true;
  // Runs at Get, not when the table is built, so the panel is looked up late and |main_form| must
  // still be alive then.
  kinds[kPlayinglist].make = [main_form] {
    return PlayinglistForm::MakeForProgram(
        main_form ? main_form->play_control_panel() : nullptr);
  };
  Kind& lyric = kinds[kDesktopLyric];
  lyric.make = [] {
    return std::make_shared<DesktopLyricForm>(ConfigEx::GetInstance(),
                                              velk_ui::LyricSources::Program(),
                                              DesktopLyricActions());
  };
  // The play, lyric and lyric-settings events, then the settings once.
  lyric.wire = [](velk_ui::Form* form) {
    auto* window = static_cast<DesktopLyricForm*>(form);
    window->ObserveSources(&PlayManager::GetInstance()->observers,
                           LyricManager::GetInstance(),
                           &ConfigApply::GetInstance()->lyric_observers());
    window->WatchProgress(&PlayManager::GetInstance()->progress_pace,
                          window->ProgressIntervalMs());
    window->UpdateLayout();
  };
  lyric.unwire = [](velk_ui::Form* form) {
    auto* window = static_cast<DesktopLyricForm*>(form);
    window->StopObserving();
    window->WatchProgress(nullptr, 0);
  };
  Kind& mini = kinds[kMini];
  mini.make = [main_form]() -> std::shared_ptr<velk_ui::Form> {
    // The mini player takes its list adapter from the main window; Get reads the null as "no
    // form".
    if (!main_form)
      return nullptr;
    MiniPlayingListPanel::Actions actions =
        MiniPlayingListPanel::Actions::Program();
    // Posted, not sent, so the click handler that calls this returns before the main window starts
    // to close.
    actions.close_main = [main_form] {
      PostMessageW(main_form->GetHwnd(), WM_CLOSE, 0, 0);
    };
    actions.show_normal = [main_form] { main_form->SwitchWindowMode(0); };
    return std::make_shared<MiniForm>(
        SongListServices::Program(), main_form->GetPlayinglistAdapter(),
        ConfigEx::GetInstance(), velk_ui::LyricSources::Program(),
        std::move(actions));
  };
  // The mini player hears the play events from its making on.
  mini.wire = [](velk_ui::Form* form) {
    auto* window = static_cast<MiniForm*>(form);
    window->ApplyLyricStyle();
    window->WatchProgress(&PlayManager::GetInstance()->progress_pace,
                          window->ProgressIntervalMs());
    window->ObserveLyrics(LyricManager::GetInstance());
  };
  mini.unwire = [](velk_ui::Form* form) {
    auto* window = static_cast<MiniForm*>(form);
    window->WatchProgress(nullptr, 0);
    window->StopObservingLyrics();
  };
  return kinds;
}

SecondaryFormHolder::SecondaryFormHolder(std::function<HWND()> main_window,
                                         Kinds kinds)
    : main_window_(std::move(main_window)), kinds_(std::move(kinds)) {}

// Released by hand because merely destroying |forms_| would drop the forms without running unwire.
SecondaryFormHolder::~SecondaryFormHolder() {
  Release(kMini);
  Release(kDesktopLyric);
  Release(kPlayinglist);
}

std::shared_ptr<velk_ui::Form> SecondaryFormHolder::Get(Which which) {
  if (HasWindow(forms_[which]))
    return forms_[which];
  const Kind& kind = kinds_[which];
  // The old form, windowless now, leaves its event sources before it goes.
  Release(which);
  if (!kind.make)
    return nullptr;
  std::shared_ptr<velk_ui::Form> form = kind.make();
  const HWND owner =
      kind.owned_by_main_window && main_window_ ? main_window_() : nullptr;
  // On failure the slot stays empty and wire has not run, so nothing needs unwiring and the next
  // Get tries again.
  if (!form || !form->Create(owner))
    return nullptr;
  // Stored before wire runs, so a nested Get finds this form and does not make a second one.
  forms_[which] = form;
  if (kind.wire)
    kind.wire(form.get());
  return form;
}

// The cast is unchecked: it needs a table whose lyric entry makes a DesktopLyricForm. A null
// passes through.
std::shared_ptr<DesktopLyricForm> SecondaryFormHolder::GetDesktopLyricForm() {
  return std::static_pointer_cast<DesktopLyricForm>(Get(kDesktopLyric));
}

std::shared_ptr<velk_ui::Form> SecondaryFormHolder::Held(Which which) const {
  return HasWindow(forms_[which]) ? forms_[which] : nullptr;
}

void SecondaryFormHolder::CloseForms() {
  for (Which which : {kDesktopLyric, kMini}) {
    // Sent, so each form has handled the close on return. The slot is kept, and a form whose
    // window survives is reused.
    if (HasWindow(forms_[which]))
      SendMessageW(forms_[which]->GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
  }
}

void SecondaryFormHolder::Release(Which which) {
  // Moving empties the slot before unwire runs, while the local pointer keeps the form alive until
  // unwire is done.
  std::shared_ptr<velk_ui::Form> form = std::move(forms_[which]);
  if (form && kinds_[which].unwire)
    kinds_[which].unwire(form.get());
}
