/*
 * Turns edits, clicks and keys in the search box into suggestion requests, pop-up lists and
 * searches. A typed change restarts a one-shot timer; when it fires, the text goes out under a new
 * serial, the answer fills the model, and the suggestion box's list-changed handler posts a task
 * that opens the box. Both boxes show the same model, so the rows of one take the place of the
 * other's and a box must be attached again before it is used. Searches are posted too, and posted
 * tasks reach the panel through a weak pointer. A shared cancellation flag keeps a late answer
 * from opening the box after Return or over the history.
 */
#include "AppUI/TopPanel/SearchPanel/search_panel.h"

#include <algorithm>

#include "AppControl/menu/edit_menu_runner_impl.h"
#include "AppUI/TopPanel/SearchPanel/history_edit_drop_box.h"
#include "AppUI/TopPanel/SearchPanel/hot_keyword_model.h"
#include "AppUI/TopPanel/SearchPanel/keyword_search_edit_box.h"
#include "base/message_loop.h"
#include "common/thread_in_self.h"
#include "core/search/search_history_manager.h"
#include "core/statistics/stat_manager.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/input/key_event.h"
#include "ui_framework/core/windows/form.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/edit/edit_box.h"

// The edit of the box: it tells typed or pasted changes from changes made
// by code, and lets the panel see each key press first.
class SearchPanel::KeyWordEdit : public velk_ui::EditBox {
 public:
  typedef std::function<void(const velk_ui::KeyEvent&)> KeyDownHandler;

  // A right click offers cut, copy and paste.
  KeyWordEdit() : velk_ui::EditBox(MakeEditMenuRunner()) {}

  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override {
    // Keyboard messages, from key down through the character messages, count as input. The mark is
    // up only while the base class handles the message, so a change notice raised inside that call
    // sees input() as true.
    if (message < WM_KEYDOWN || message > WM_UNICHAR)
      return EditBox::HandleMessage(message, wparam, lparam, result);
    // The old value is put back rather than false, so a message handled inside another one does
    // not clear the outer mark.
    const bool was_input = input_;
    input_ = true;
    const bool handled =
        EditBox::HandleMessage(message, wparam, lparam, result);
    input_ = was_input;
    return handled;
  }
  // A paste chosen from the menu arrives without a keyboard message, so it sets the input mark
  // itself.
  void Paste() override {
    const bool was_input = input_;
    input_ = true;
    EditBox::Paste();
    input_ = was_input;
  }
  void OnKeyDownEvent(const velk_ui::KeyEvent& event) override {
    if (key_down_)
      key_down_(event);
  }

  void SetKeyDownHandler(KeyDownHandler handler) {
    key_down_ = std::move(handler);
  }
  bool input() const { return input_; }

 private:
  KeyDownHandler key_down_;
  // True only during a keyboard message or a paste; OnTextChanged reads it to tell the user's
  // changes from those made by code.
  bool input_ = false;
};

namespace {

// False for a null box, a box without a window yet and a window already destroyed, so callers need
// no checks of their own.
bool IsShown(BaseSearchDropBox* box) {
  return box && box->GetHwnd() && ::IsWindow(box->GetHwnd()) &&
         ::IsWindowVisible(box->GetHwnd());
}

// Ends a shown box's pop-up loop.
void CloseBox(BaseSearchDropBox* box) {
  // Posted, not sent: the window stays visible until its loop takes the message, and IsShown can
  // still be true right after this call.
  if (IsShown(box))
    PostMessageW(box->GetHwnd(), WM_CLOSE, 0, 0);
}

}  // namespace

const wchar_t SearchPanel::kPlaceholder[] = L"输入歌手名或歌曲名";

SearchPanel::SearchPanel() : SearchPanel(SearchServices::Program()) {}

SearchPanel::SearchPanel(const SearchServices& services)
    : services_(services),
      keyword_box_factory_(&CreateKeywordSearchEditBox),
      history_box_factory_(&CreateHistoryEditDropBox),
      self_(std::make_shared<SearchPanel*>(this)),
      suggestion_source_(this) {
  auto edit = std::make_unique<KeyWordEdit>();
  // The skin places the children by these names, so a renamed child loses its entry there.
  edit->set_element_name("_0");
  edit->set_notify_handler(this);
  edit->set_placeholder(kPlaceholder);
  edit->set_max_length(kMaxTextLength);
  auto search_button = std::make_unique<velk_ui::Button>();
  search_button->set_element_name("SearchBtn");
  // The edit starts empty, so the search button starts disabled and the clean button hidden;
  // OnTextChanged keeps both in step with the text.
  search_button->SetEnabled(false);
  auto clean_button = std::make_unique<velk_ui::Button>();
  clean_button->set_element_name("CleanBtn");
  clean_button->SetVisible(false);
  edit_ = AddChild(std::move(edit));
  search_button_ = AddChild(std::move(search_button));
  clean_button_ = AddChild(std::move(clean_button));
  edit_->SetClickHandler(
      [this](velk_ui::Control* control) { OnEditClick(control); });
  edit_->SetKeyDownHandler(
      [this](const velk_ui::KeyEvent& event) { OnEditKeyEvent(event); });
  search_button_->SetClickHandler(
      [this](velk_ui::Control* control) { OnSearchButtonClicked(control); });
  clean_button_->SetClickHandler(
      [this](velk_ui::Control* control) { OnCleanButtonClicked(control); });
  if (services_.suggestions)
    suggestion_source_.Add(services_.suggestions);
}

// The pointer behind self_ is cleared first. self_ itself lives until the members are destroyed,
// so a task run meanwhile could still lock it and must find null inside.
SearchPanel::~SearchPanel() {
  *self_ = nullptr;
  search_handler_ = nullptr;
  timer_.Stop();
  cancellation_flag_.reset();
  // The boxes go before the model their lists follow.
  history_box_.reset();
  keyword_box_.reset();
  model_.reset();
}

void SearchPanel::SetSearchHandler(SearchHandler handler) {
  search_handler_ = std::move(handler);
}

void SearchPanel::SetText(const wchar_t* text) {
  Control::SetText(text);
  edit_->SetText(text);
  suggestions_enabled_ = true;
}

// Returns whether the window ended up in the state asked for. Without a container nothing can be
// focused, so only a request to drop the focus succeeds.
bool SearchPanel::SetFocus(bool focus) {
  // The edit holds the keyboard for the panel.
  edit_->SetFocus(focus);
  velk_ui::WindowContainer* container = GetWindowContainer();
  if (!container)
    return !focus;
  if (focus)
    return container->focused_control() == edit_;
  return container->focused_control() == nullptr;
}

velk_ui::EditBox* SearchPanel::edit() const {
  return edit_;
}

std::wstring SearchPanel::Text() {
  return edit_->GetText();
}

// Made on first use and shared by both boxes; it holds either history or suggestions.
std::shared_ptr<HotKeywordModel> SearchPanel::GetHotKeywordModel() {
  if (!model_)
    model_ = std::make_shared<HotKeywordModel>(services_);
  return model_;
}

void SearchPanel::EnsureKeywordDropBox() {
  if (!keyword_box_) {
    keyword_box_.reset(keyword_box_factory_());
    keyword_box_->SetModel(GetHotKeywordModel());
    keyword_box_->SetClickKeyWordHandler(
        [this](BaseSearchDropBox* box, const std::wstring& keyword,
               int option) { OnDropBoxClickKeyWord(box, keyword, option); });
    keyword_box_->SetSelectKeyWordHandler(
        [this](BaseSearchDropBox* box, const std::wstring& keyword) {
          OnDropBoxSelectKeyWord(box, keyword);
        });
    keyword_box_->SetListChangedHandler([this] { OnKeywordListChanged(); });
    keyword_box_->AttachModel();
    keyword_rows_stale_ = false;
  } else if (keyword_rows_stale_) {
    // The history box was attached to the model since this list last was, so the list is attached
    // again before new suggestions arrive.
    keyword_box_->AttachModel();
    keyword_rows_stale_ = false;
  }
  // A new flag for each click or typed change. Tasks already posted keep the flag they captured,
  // so a cancelled show stays cancelled while later ones start from 0.
  cancellation_flag_ = std::make_shared<int>(0);
}

void SearchPanel::EnsureHistoryDropBox() {
  if (history_box_)
    return;
  history_box_.reset(history_box_factory_());
  history_box_->SetModel(GetHotKeywordModel());
  history_box_->SetClickKeyWordHandler(
      [this](BaseSearchDropBox* box, const std::wstring& keyword, int option) {
        OnDropBoxClickKeyWord(box, keyword, option);
      });
  history_box_->SetSelectKeyWordHandler(
      [this](BaseSearchDropBox* box, const std::wstring& keyword) {
        OnDropBoxSelectKeyWord(box, keyword);
      });
  // The factory may supply another kind of box; only this kind has a delete button to listen to.
  if (auto* history = dynamic_cast<HistoryEditDropBox*>(history_box_.get())) {
    history->SetDeleteHandler([this](BaseSearchDropBox* box, int row) {
      OnDeleteHistoryItem(box, row);
    });
  }
}

void SearchPanel::CreateDropBoxWindow(BaseSearchDropBox* box) {
  if (box->GetHwnd())
    return;
  velk_ui::WindowContainer* container = GetWindowContainer();
  HWND owner = container ? container->GetHwnd() : nullptr;
  box->Create(owner);
  if (box->layer() != 0)
    box->set_layer(0);
  // The box moves with the main window.
  if (auto* form = dynamic_cast<velk_ui::Form*>(container))
    form->AddDockedWindow(box->GetHwnd());
}

// For a panel 320 by 32 px at screen point (100, 200) the box gets left 100, right 420 and top 200
// + 32 + 4 = 236. The box fits its height to its rows itself.
RECT SearchPanel::GetDropBoxAnchorRect() {
  POINT top_left = {0, 0};
  POINT bottom_right = {GetWidth(), GetHeight()};
  if (ClientToScreen(&top_left))
    ClientToScreen(&bottom_right);
  RECT rect = {top_left.x, top_left.y, bottom_right.x, bottom_right.y};
  rect.top = rect.bottom + kDropBoxGap;
  return rect;
}

void SearchPanel::ShowHistoryDropBox() {
  EnsureHistoryDropBox();
  CreateDropBoxWindow(history_box_.get());
  // Done on every show, not just the first, as the suggestion list may have been attached in
  // between. It comes before LoadHistory so that the list follows the rows being loaded.
  history_box_->AttachModel();
  keyword_rows_stale_ = true;
  // A suggestion box whose show is already posted must not open over the history.
  if (cancellation_flag_)
    *cancellation_flag_ = 1;
  CloseBox(keyword_box_.get());
  if (!history_box_->AcceptsText(Text()) || IsShown(history_box_.get()))
    return;
  GetHotKeywordModel()->LoadHistory();
  history_box_->SetDropRect(GetDropBoxAnchorRect());
  // Shared: a search chosen in the box may lead to the panel's end.
  std::shared_ptr<BaseSearchDropBox> box = history_box_;
  // Runs a nested message loop until the box closes. The panel may be gone by then, so no member
  // may be used after this call.
  box->RunPopupLoop(edit_, nullptr, false);
}

// Reached only through the suggestion box's own list-changed handler, so the box already exists.
// The text is checked again here because it may have changed since the task was posted.
void SearchPanel::ShowKeywordDropBox() {
  CreateDropBoxWindow(keyword_box_.get());
  if (IsShown(keyword_box_.get()) || !keyword_box_->AcceptsText(Text()))
    return;
  keyword_box_->SetDropRect(GetDropBoxAnchorRect());
  keyword_box_->RunPopupLoop(edit_, nullptr, false);
}

// With text in the edit a click asks for suggestions after the delay; with none it opens the
// history, if the current user has any. EnsureKeywordDropBox must come first: it makes the flag
// that ShowHistoryDropBox then cancels.
void SearchPanel::OnEditClick(velk_ui::Control* control) {
  EnsureKeywordDropBox();
  if (suggestions_enabled_ && keyword_box_) {
    StopTimer();
    if (IsShown(keyword_box_.get()))
      return;
    if (!Text().empty())
      StartTimer();
  }
  if (!Text().empty() || !services_.history)
    return;
  if (services_.history->GetKeywordCount(services_.HistoryUserId()) > 0)
    ShowHistoryDropBox();
}

void SearchPanel::OnTextChanged(velk_ui::EditBox* box) {
  CloseBox(keyword_box_.get());
  // Typing passes even before the suggestion box exists. A keyword put in by a drop box comes with
  // suggestions_enabled_ off and input() false, so it skips this block and asks for nothing.
  if ((suggestions_enabled_ && keyword_box_) || edit_->input()) {
    EnsureKeywordDropBox();
    StopTimer();
    CloseBox(history_box_.get());
    if (Text().empty() && IsShown(keyword_box_.get()))
      CloseBox(keyword_box_.get());
    else
      StartTimer();
  }
  const bool has_text = !Text().empty();
  search_button_->SetEnabled(has_text);
  clean_button_->SetVisible(has_text);
}

// Each call starts the delay over. With 250 ms, "a" at 0 ms and "b" at 100 ms give one request at
// 350 ms, for "ab".
void SearchPanel::StartTimer() {
  timer_.Stop();
  timer_.Start(FROM_HERE,
               base::TimeDelta::FromMilliseconds(suggestion_delay_ms_), this,
               &SearchPanel::RequestSuggestions);
}

void SearchPanel::StopTimer() {
  timer_.Stop();
}

void SearchPanel::RequestSuggestions() {
  const std::wstring keyword = Text();
  const int serial = ++request_serial_;
  // The model learns the serial before the request leaves, so it is ready for the answer. The
  // panel compares no serials itself; it hands the answer's serial to the model.
  GetHotKeywordModel()->BeginRequest(serial, keyword);
  if (services_.suggestions)
    services_.suggestions->SendInputAssociate(serial, keyword);
}

void SearchPanel::OnInputAssociateValues(
    int32_t serial,
    const std::wstring& text,
    const std::vector<InputAssociateValue>& values) {
  std::vector<HotKeywordItem> items;
  for (const InputAssociateValue& value : values)
    items.push_back({value.val, value.hot});
  // An answer without values leaves the model as it is, so no list change follows and no box
  // opens.
  if (!items.empty())
    GetHotKeywordModel()->OnSuggestions(serial, items);
}

void SearchPanel::OnKeywordListChanged() {
  PostShowDropBox();
}

void SearchPanel::PostShowDropBox() {
  if (IsShown(keyword_box_.get())) {
    if (Text().empty())
      PostMessageW(keyword_box_->GetHwnd(), UIM_APPDEACTIVATED, 0, 0);
    return;
  }
  // Opening runs a nested loop, which must not start inside the model's change notice, so it is
  // posted. The flag is captured now: if Return sets it to 1 before the task runs, the box stays
  // closed.
  std::weak_ptr<SearchPanel*> self = self_;
  std::shared_ptr<int> flag = cancellation_flag_;
  MessageLoop::current()->PostTask(
      FROM_HERE, baseutils::NewFunctionTask([self, flag] {
        std::shared_ptr<SearchPanel*> panel = self.lock();
        if (panel && *panel)
          (*panel)->ShowKeywordDropBoxTask(flag);
      }));
}

void SearchPanel::ShowKeywordDropBoxTask(std::shared_ptr<int> flag) {
  // A null flag means nothing was there to cancel, so the box opens.
  if (!flag || *flag == 0)
    ShowKeywordDropBox();
}

// The edit keeps the keyboard while a list is open, so the shown box gets a copy of each key
// message, the history box before the suggestion box. With neither shown nothing is forwarded.
void SearchPanel::OnEditKeyEvent(const velk_ui::KeyEvent& event) {
  BaseSearchDropBox* target = nullptr;
  if (IsShown(history_box_.get()))
    target = history_box_.get();
  else if (IsShown(keyword_box_.get()))
    target = keyword_box_.get();
  if (!target)
    return;
  const MSG& message = event.message();
  PostMessageW(target->GetHwnd(), message.message, message.wParam,
               message.lParam);
}

void SearchPanel::OnReturnKey(velk_ui::EditBox* box) {
  // A running timer or a pending answer is left alone: its rows still reach the model, but the
  // show it posts finds this flag at 1.
  if (cancellation_flag_)
    *cancellation_flag_ = 1;
  const std::wstring keyword = Text();
  // The option is taken from the suggestion box; before that box exists it is 0. An empty text is
  // searched as well.
  const int option = keyword_box_ ? keyword_box_->GetSearchOption() : 0;
  PostDoSearch(keyword, option);
  CountStat(kStatSearch);
}

void SearchPanel::OnSearchButtonClicked(velk_ui::Control* control) {
  static_cast<velk_ui::TxNotifyHandler*>(this)->OnReturnKey(edit_);
}

void SearchPanel::OnCleanButtonClicked(velk_ui::Control* control) {
  edit_->SetText(L"");
}

void SearchPanel::OnDropBoxClickKeyWord(BaseSearchDropBox* box,
                                        const std::wstring& keyword,
                                        int option) {
  // A clearing choice leaves the edit's text alone. Otherwise suggestions are off while the
  // keyword is set, so that the search is not followed by a request for its own text.
  if (option != kSearchClearHistory) {
    const bool enabled = suggestions_enabled_;
    suggestions_enabled_ = false;
    edit_->SetText(keyword.c_str());
    suggestions_enabled_ = enabled;
    if (box == keyword_box_.get())
      CountStat(kStatSuggestionChosen);
  }
  PostDoSearch(keyword, option);
}

void SearchPanel::OnDropBoxSelectKeyWord(BaseSearchDropBox* box,
                                         const std::wstring& keyword) {
  suggestions_enabled_ = false;
  edit_->SetText(keyword.c_str());
  suggestions_enabled_ = true;
}

// The keyword is copied into the task, which runs after the caller has returned to the loop. The
// lock fails once the panel is destroyed, and the inner pointer is null while it is being
// destroyed.
void SearchPanel::PostDoSearch(const std::wstring& keyword, int option) {
  std::weak_ptr<SearchPanel*> self = self_;
  MessageLoop::current()->PostTask(
      FROM_HERE, baseutils::NewFunctionTask([self, keyword, option] {
        std::shared_ptr<SearchPanel*> panel = self.lock();
        if (panel && *panel)
          (*panel)->DoSearch(keyword, option);
      }));
}

int SearchPanel::DoSearch(const std::wstring& keyword, int option) {
  if (option == kSearchClearHistory) {
    // The anonymous listener's history is kept under 0 and cleared there.
    if (services_.history)
      services_.history->DeleteUserHistory(services_.HistoryUserId());
    GetHotKeywordModel()->ClearHistory();
    return 0;
  }
  if (search_handler_) {
    // A copy: the handler may replace itself.
    SearchHandler handler = search_handler_;
    // Kept as the last use of the panel, since the handler may bring about its end.
    handler(keyword);
  }
  return 0;
}

void SearchPanel::OnDeleteHistoryItem(BaseSearchDropBox* box, int row) {
  std::shared_ptr<HotKeywordModel> model = GetHotKeywordModel();
  // The row is checked against the model as it stands now, so an index outside its rows is
  // ignored.
  if (row < 0 || row >= model->RowCount())
    return;
  const std::wstring keyword = model->GetText(row, 0);
  if (keyword.empty() || !services_.history)
    return;
  // The stored history goes first, and the row leaves the list only if that succeeded, so the list
  // does not hide a keyword that is still stored.
  if (services_.history->DeleteKeyword(keyword, services_.HistoryUserId()))
    model->RemoveHistoryAt(row);
}

void SearchPanel::CountStat(int32_t type) {
  if (services_.stats)
    services_.stats->StatCount(type, kStatAction);
}
