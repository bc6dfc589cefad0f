#include "AppUI/TopPanel/SearchPanel/hot_keyword_model.h"

#include <algorithm>

#include "core/search/search_history_manager.h"

HotKeywordModel::HotKeywordModel(const SearchServices& services)
    : services_(services) {
  LoadHistory();
}

HotKeywordModel::~HotKeywordModel() {
  base::AutoLock hold(lock_);
  pending_sheets_.clear();
}

void HotKeywordModel::LoadHistory() {
  history_mode_ = true;
  history_.clear();
  if (services_.history)
    services_.history->GetKeywords(services_.HistoryUserId(), &history_);
  Notify([](ListModelObserver* observer) { observer->OnModelChanged(); });
}

void HotKeywordModel::BeginRequest(int serial, const std::wstring& keyword) {
  history_mode_ = false;
  history_.clear();
  auto sheet = std::make_shared<UIHotKeywordSheet>();
  sheet->serial = serial;
  sheet->keyword = keyword;
  {
    base::AutoLock hold(lock_);
    if (pending_sheets_.size() >= kMaxPendingSheets)
      pending_sheets_.pop_front();
    pending_sheets_.push_back(sheet);
  }
  current_sheet_ = sheet;
}

bool HotKeywordModel::OnSuggestions(int serial,
                                    const std::vector<HotKeywordItem>& values) {
  SheetPtr sheet = FindSheet(serial);
  if (!sheet)
    return false;
  for (const HotKeywordItem& value : values) {
    if (sheet->items.size() >= kMaxSheetItems)
      break;
    sheet->items.push_back(std::make_shared<HotKeywordItem>(value));
  }
  if (current_sheet_ && current_sheet_->serial == serial)
    Notify([](ListModelObserver* observer) { observer->OnModelChanged(); });
  return true;
}

void HotKeywordModel::RemoveHistoryAt(int row) {
  if (!history_mode_ || row < 0 || row >= static_cast<int>(history_.size()))
    return;
  history_.erase(history_.begin() + row);
  Notify(
      [row](ListModelObserver* observer) { observer->OnItemsRemoved(row, 1); });
}

void HotKeywordModel::ClearHistory() {
  history_.clear();
  Notify([](ListModelObserver* observer) { observer->OnModelChanged(); });
}

size_t HotKeywordModel::pending_sheet_count() {
  base::AutoLock hold(lock_);
  return pending_sheets_.size();
}

int HotKeywordModel::GetCount() {
  if (history_mode_)
    return static_cast<int>(history_.size());
  return current_sheet_ ? static_cast<int>(current_sheet_->items.size()) : 0;
}

std::wstring HotKeywordModel::GetItemText(int row, int column) {
  if (row < 0 || row >= GetCount())
    return std::wstring();
  if (history_mode_)
    return history_[row];
  return current_sheet_->items[row]->text;
}

std::wstring HotKeywordModel::GetItemExtraText(int row, int column) {
  return std::wstring();
}

void HotKeywordModel::AddObserver(ListModelObserver* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) ==
      observers_.end()) {
    observers_.push_back(observer);
  }
}

void HotKeywordModel::RemoveObserver(ListModelObserver* observer) {
  auto it = std::find(observers_.begin(), observers_.end(), observer);
  if (it != observers_.end())
    observers_.erase(it);
}

HotKeywordModel::SheetPtr HotKeywordModel::FindSheet(int serial) {
  base::AutoLock hold(lock_);
  for (const SheetPtr& sheet : pending_sheets_) {
    if (sheet->serial == serial)
      return sheet;
  }
  return nullptr;
}

template <typename Notice>
void HotKeywordModel::Notify(Notice notice) {
  // A list may leave (or another join) while it hears.
  const std::vector<ListModelObserver*> observers = observers_;
  for (ListModelObserver* observer : observers) {
    if (std::find(observers_.begin(), observers_.end(), observer) !=
        observers_.end()) {
      notice(observer);
    }
  }
}
