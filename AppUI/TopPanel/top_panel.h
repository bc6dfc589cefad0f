// The bar across the top of the main window: the program's mark and name,
// the search box, the user's head picture and name (or the login prompt),
// and the settings, minimise, mini-mode and close buttons. A click on the
// picture or the name opens the login form, or the profile form for a logged-in
// user. The panel follows the user manager's login, logout and head-picture
// events. UI thread only; a login result from another thread is re-posted to
// the UI loop.

#ifndef APPUI_TOPPANEL_TOP_PANEL_H_
#define APPUI_TOPPANEL_TOP_PANEL_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "base/scoped_observer.h"
#include "core/user/user_observers.h"
#include "platform/types.h"
#include "ui_framework/core/controls/container.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/widgets/label/label.h"

class SearchPanel;
class StatManager;
class UserManager;

namespace velk_ui {
class Button;
class DefaultImage;
class Image;
}  // namespace velk_ui

class TopPanel : public velk_ui::Container,
                 public velk_ui::Label::EventListener,
                 public LoginEventObserver,
                 public UserInfoEventObserver,
                 public UserManagerInfoObserver {
 public:
  // What the panel asks and opens (the program's by default).
  struct Services {
    // Not owned; outlive the panel.
    UserManager* users = nullptr;
    // Null: nothing is counted.
    StatManager* stats = nullptr;
    // The CloseSelection setting: 0 closing keeps the program in the tray.
    std::function<int()> close_selection;
    // The main window's, given by it (empty: there is none).
    std::function<HWND()> main_window;
    std::function<void(int mode)> switch_window_mode;
    std::function<void()> show_login;
    // Modal: returns once the profile form closed.
    std::function<void()> show_profile;
    std::function<void()> show_config;
    // The search box; null: one over the program's managers.
    std::function<std::unique_ptr<SearchPanel>()> make_search_panel;
    static Services Program();
  };

  static const wchar_t kLoginText[];
  static const wchar_t kSwitchingText[];
  static const wchar_t kProgramName[];
  // The main window's private window-state message; wParam 2 minimised.
  static constexpr UINT kWindowStateMessage = 0x1417;
  // Statistics of the mini-mode button (type, action).
  static constexpr int32_t kStatMiniMode = 0x1FE;
  static constexpr int32_t kStatAction = 3;

  explicit TopPanel(Services services = Services::Program());
  ~TopPanel() override;

  void SetSearchHandler(std::function<void(const std::wstring&)> handler);

  // velk_ui::Label::EventListener:
  void OnLabelClicked(velk_ui::Label* label, int part) override;

  // LoginEventObserver:
  void OnLoginResult(std::shared_ptr<UserSession> session,
                     int32_t code,
                     const std::wstring& text) override;
  void OnLogout(int32_t user_id) override;

  // UserInfoEventObserver:
  void OnUserHeadChanged(int32_t user_id,
                         int32_t ok,
                         const std::wstring& text) override;

  // UserManagerInfoObserver:
  void OnChangingUserHeadImage(int32_t user_id) override;

  velk_ui::Image* program_mark() const { return program_mark_; }
  velk_ui::Label* program_name() const { return program_name_; }
  velk_ui::DefaultImage* user_image() const { return user_image_; }
  velk_ui::Label* user_name() const { return user_name_; }
  velk_ui::Button* option_button() const { return option_; }
  velk_ui::Button* minimize_button() const { return minimize_; }
  velk_ui::Button* mini_mode_button() const { return mini_mode_; }
  velk_ui::Button* close_button() const { return close_; }
  SearchPanel* search_panel() const { return search_; }
  const velk_ui::Bitmap& head_bitmap() const { return head_; }

 private:
  void UpdateUserArea(const std::shared_ptr<UserSession>& session);
  // Shows the current user's head picture when there is one.
  bool ShowHeadImage();
  void OnUserAreaClicked();
  void OnUserImageClicked(velk_ui::Control* control);
  void OnOptionButtonClicked(velk_ui::Control* control);
  void OnMinimizeButtonClicked(velk_ui::Control* control);
  void OnMiniModeButtonClicked(velk_ui::Control* control);
  void OnCloseButtonClicked(velk_ui::Control* control);
  void OnCloseButtonEnter(velk_ui::Control* control);
  void SetNameText(const std::wstring& text);

  Services services_;
  // Children, added as they are made: the declaration order is the z-order.
  velk_ui::Image* const program_mark_;
  velk_ui::Label* const program_name_;
  velk_ui::DefaultImage* const user_image_;
  velk_ui::Label* const user_name_;
  velk_ui::Button* const option_;
  velk_ui::Button* const minimize_;
  velk_ui::Button* const mini_mode_;
  velk_ui::Button* const close_;
  SearchPanel* const search_;
  velk_ui::Bitmap head_;
  // Tasks posted by the panel do nothing once it is gone.
  std::shared_ptr<TopPanel*> self_;
  base::ScopedObserver<LoginEventObserver> observed_logins_{this};
  base::ScopedObserver<UserInfoEventObserver> observed_user_info_{this};
  base::ScopedObserver<UserManagerInfoObserver> observed_manager_info_{this};
};

#endif  // APPUI_TOPPANEL_TOP_PANEL_H_
