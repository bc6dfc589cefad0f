// The rows behind both search drop boxes. In history mode they are the
// current user's recent keywords; in suggestion mode they are the answer to
// the newest suggestion request. Each request gets a sheet, tagged with its
// serial; an answer fills the sheet of its serial, and only the newest
// request's sheet is shown, so an answer overtaken by later typing never
// reaches the rows. Sheets of unanswered requests are kept, a bounded few,
// so an answer to a recent request still finds its sheet. UI thread only;
// the lock covers the pending sheets.

#ifndef APPUI_TOPPANEL_SEARCHPANEL_HOT_KEYWORD_MODEL_H_
#define APPUI_TOPPANEL_SEARCHPANEL_HOT_KEYWORD_MODEL_H_

#include <stddef.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "AppUI/TopPanel/SearchPanel/search_services.h"
#include "base/synchronization/lock.h"
#include "ui_framework/widgets/list/table_model.h"

// One suggestion: its text and the kind the service gave it (kept, not
// shown).
struct HotKeywordItem {
  std::wstring text;
  int kind = 0;
};

// One suggestion request and what its answer brought.
struct UIHotKeywordSheet {
  int serial = 0;
  std::wstring keyword;
  std::vector<std::shared_ptr<HotKeywordItem>> items;
};

class HotKeywordModel : public velk_ui::TableModel {
 public:
  // A new request pushes out the oldest sheet beyond this many.
  static constexpr size_t kMaxPendingSheets = 11;
  // A sheet shows at most this many suggestions; more are dropped.
  static constexpr size_t kMaxSheetItems = 6;

  // Loads the current user's history at once.
  explicit HotKeywordModel(const SearchServices& services);
  ~HotKeywordModel() override;

  // History mode with the current user's keywords (0's while nobody is
  // logged in), newest first; the rows are rebuilt.
  void LoadHistory();
  // Suggestion mode: a sheet for the request |serial| becomes the one shown
  // (no rows until its answer). Observers are not told.
  void BeginRequest(int serial, const std::wstring& keyword);
  // The answer to |serial|; false when no pending sheet has that serial.
  // The rows change only when it answers the newest request.
  bool OnSuggestions(int serial, const std::vector<HotKeywordItem>& values);
  // Removes one history row (history mode only).
  void RemoveHistoryAt(int row);
  // Empties the history rows; the mode stays.
  void ClearHistory();

  bool history_mode() const { return history_mode_; }
  size_t pending_sheet_count();

  // velk_ui::TableModel: the column is ignored.
  int RowCount() override;
  std::wstring GetText(int row, int column) override;

 private:
  typedef std::shared_ptr<UIHotKeywordSheet> SheetPtr;

  SheetPtr FindSheet(int serial);

  const SearchServices services_;
  SheetPtr current_sheet_;
  base::Lock lock_;
  std::list<SheetPtr> pending_sheets_;  // oldest first; under |lock_|
  std::vector<std::wstring> history_;   // newest first
  bool history_mode_ = true;
};

#endif  // APPUI_TOPPANEL_SEARCHPANEL_HOT_KEYWORD_MODEL_H_
