/*
 * Serves rows from one of two stores, the history vector or the current sheet, and the mode flag
 * tells RowCount and GetText which. BeginRequest puts one shared sheet both into the pending list
 * and in place as the current one, so when OnSuggestions finds it by serial and fills it, the
 * shown rows grow without being copied over.
 */
#include "AppUI/TopPanel/SearchPanel/hot_keyword_model.h"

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
  // Emptied first, so that without a history service the rows end up empty rather than stale.
  history_.clear();
  if (services_.history)
    services_.history->GetKeywords(services_.HistoryUserId(), &history_);
  NotifyModelChanged();
}

void HotKeywordModel::BeginRequest(int serial, const std::wstring& keyword) {
  history_mode_ = false;
  history_.clear();
  auto sheet = std::make_shared<UIHotKeywordSheet>();
  sheet->serial = serial;
  sheet->keyword = keyword;
  {
    base::AutoLock hold(lock_);
    // Room is made before the push, so the list never exceeds its limit: with serials 1 to 11
    // held, request 12 drops 1.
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
    NotifyModelChanged();
  return true;
}

void HotKeywordModel::RemoveHistoryAt(int row) {
  if (!history_mode_ || row < 0 || row >= static_cast<int>(history_.size()))
    return;
  // Erased before the notice, so observers asking for RowCount already get the smaller number.
  history_.erase(history_.begin() + row);
  NotifyItemsRemoved(row, 1);
}

void HotKeywordModel::ClearHistory() {
  history_.clear();
  NotifyModelChanged();
}

size_t HotKeywordModel::pending_sheet_count() {
  base::AutoLock hold(lock_);
  return pending_sheets_.size();
}

int HotKeywordModel::RowCount() {
  if (history_mode_)
    return static_cast<int>(history_.size());
  return current_sheet_ ? static_cast<int>(current_sheet_->items.size()) : 0;
}

std::wstring HotKeywordModel::GetText(int row, int column) {
  // This also guards the sheet pointer: without a sheet RowCount is 0, so no row gets past here.
  if (row < 0 || row >= RowCount())
    return std::wstring();
  if (history_mode_)
    return history_[row];
  return current_sheet_->items[row]->text;
}

HotKeywordModel::SheetPtr HotKeywordModel::FindSheet(int serial) {
  base::AutoLock hold(lock_);
  for (const SheetPtr& sheet : pending_sheets_) {
    // The returned shared pointer keeps the sheet alive after the lock is released.
    if (sheet->serial == serial)
      return sheet;
  }
  return nullptr;
}
