// The search box of the top bar: a one-line edit for a singer or song name,
// a search and a clean button, and two pop-up lists under it: the user's
// recent keywords while the box is empty, and the online suggestions for
// what is typed (asked 250 ms after the typing stops). Return, the search
// button or a keyword clicked in either list starts a search through the
// search handler the main form installs; the page that performs the search
// records the keyword, so the box itself only reads and deletes history.
// UI thread only.

#ifndef APPUI_TOPPANEL_SEARCHPANEL_SEARCH_PANEL_H_
#define APPUI_TOPPANEL_SEARCHPANEL_SEARCH_PANEL_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppUI/TopPanel/SearchPanel/base_search_drop_box.h"
#include "AppUI/TopPanel/SearchPanel/search_services.h"
#include "base/scoped_observer.h"
#include "base/timer.h"
#include "core/musiclib/music_lib_search_manager.h"
#include "ui_framework/core/controls/container.h"
#include "ui_framework/widgets/edit/tx_notify_handler.h"

class HotKeywordModel;

namespace velk_ui {
class Button;
class EditBox;
class KeyEvent;
}  // namespace velk_ui

class SearchPanel : public velk_ui::Container,
                    public SearchInputAssociateObserver,
                    public velk_ui::TxNotifyHandler {
 public:
  typedef std::function<void(const std::wstring& keyword)> SearchHandler;
  typedef std::function<BaseSearchDropBox*()> DropBoxFactory;

  static const wchar_t kPlaceholder[];
  static constexpr int kMaxTextLength = 200;
  static constexpr int kSuggestionDelayMs = 250;
  // The drop boxes open this far below the box.
  static constexpr int kDropBoxGap = 4;
  // Statistics of the box (type, action): a search started by Return or
  // the button, a suggestion chosen.
  static constexpr int32_t kStatSearch = 0x1FF;
  static constexpr int32_t kStatSuggestionChosen = 0x200;
  static constexpr int32_t kStatAction = 3;

  // With the program's managers.
  SearchPanel();
  explicit SearchPanel(const SearchServices& services);
  ~SearchPanel() override;

  void SetSearchHandler(SearchHandler handler);

  // Control:
  void SetText(const wchar_t* text) override;
  bool SetFocus(bool focus) override;

  // SearchInputAssociateObserver:
  void OnInputAssociateValues(
      int32_t serial,
      const std::wstring& text,
      const std::vector<InputAssociateValue>& values) override;

  // velk_ui::TxNotifyHandler:
  void OnReturnKey(velk_ui::EditBox* box) override;
  void OnTextChanged(velk_ui::EditBox* box) override;

  void set_keyword_box_factory(DropBoxFactory factory) {
    keyword_box_factory_ = std::move(factory);
  }
  void set_history_box_factory(DropBoxFactory factory) {
    history_box_factory_ = std::move(factory);
  }

  // How long after the last change suggestions are asked for (tests
  // lengthen it to stay clear of the real time that passes meanwhile).
  void set_suggestion_delay_ms(int delay) { suggestion_delay_ms_ = delay; }

  velk_ui::EditBox* edit() const;
  velk_ui::Button* search_button() const { return search_button_; }
  velk_ui::Button* clean_button() const { return clean_button_; }
  // Null until first needed.
  BaseSearchDropBox* keyword_drop_box() const { return keyword_box_.get(); }
  BaseSearchDropBox* history_drop_box() const { return history_box_.get(); }
  HotKeywordModel* model() const { return model_.get(); }
  bool suggestion_timer_running() const { return timer_.IsRunning(); }
  int request_serial() const { return request_serial_; }

 private:
  class KeyWordEdit;

  std::shared_ptr<HotKeywordModel> GetHotKeywordModel();
  void EnsureKeywordDropBox();
  void EnsureHistoryDropBox();
  // Makes |box|'s window when it has none: owned by the panel's window,
  // stacked with it, moving with the form.
  void CreateDropBoxWindow(BaseSearchDropBox* box);
  RECT GetDropBoxAnchorRect();
  void ShowHistoryDropBox();
  void ShowKeywordDropBox();
  void PostShowDropBox();
  void ShowKeywordDropBoxTask(std::shared_ptr<int> flag);
  void RequestSuggestions();
  void StartTimer();
  void StopTimer();
  std::wstring Text();

  // Handlers.
  void OnEditClick(velk_ui::Control* control);
  void OnEditKeyEvent(const velk_ui::KeyEvent& event);
  void OnSearchButtonClicked(velk_ui::Control* control);
  void OnCleanButtonClicked(velk_ui::Control* control);
  void OnDropBoxClickKeyWord(BaseSearchDropBox* box,
                             const std::wstring& keyword,
                             int option);
  void OnDropBoxSelectKeyWord(BaseSearchDropBox* box,
                              const std::wstring& keyword);
  void OnKeywordListChanged();
  void OnDeleteHistoryItem(BaseSearchDropBox* box, int row);
  // Posted.
  void PostDoSearch(const std::wstring& keyword, int option);
  int DoSearch(const std::wstring& keyword, int option);
  void CountStat(int32_t type);

  const SearchServices services_;
  KeyWordEdit* edit_ = nullptr;
  std::unique_ptr<BaseSearchDropBox> keyword_box_;
  std::shared_ptr<BaseSearchDropBox> history_box_;
  velk_ui::Button* search_button_ = nullptr;
  velk_ui::Button* clean_button_ = nullptr;
  bool suggestions_enabled_ = true;
  DropBoxFactory keyword_box_factory_;
  DropBoxFactory history_box_factory_;
  // 0 go on, 1 cancelled: a pending show of the suggestion box looks at
  // the flag it was posted with.
  std::shared_ptr<int> cancellation_flag_;
  base::OneShotTimer<SearchPanel> timer_;
  bool keyword_rows_stale_ = false;
  std::shared_ptr<HotKeywordModel> model_;
  int request_serial_ = 0;
  int suggestion_delay_ms_ = kSuggestionDelayMs;
  SearchHandler search_handler_;
  // Tasks posted by the panel do nothing once it is gone.
  std::shared_ptr<SearchPanel*> self_;
  base::ScopedObserver<SearchInputAssociateObserver> suggestion_source_;
};

#endif  // APPUI_TOPPANEL_SEARCHPANEL_SEARCH_PANEL_H_
