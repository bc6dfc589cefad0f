/*
 * Drives the model over a search world's services and checks two things: the rows a list would
 * read and the notices it would get. The recorder turns each notice into a line of text, so one
 * comparison covers kind, range, order and number of notices. Lines pile up through a test unless
 * it clears them, which is why later expectations repeat the earlier ones.
 */
#include "AppUI/TopPanel/SearchPanel/hot_keyword_model.h"

#include <string>
#include <vector>

#include "AppUI/TopPanel/SearchPanel/search_test_util.h"
#include "base/utf_string_conversions.h"
#include "core/search/search_history_manager.h"
#include "gtest/gtest.h"

namespace {

typedef std::vector<std::string> Lines;

// Each notice as a line.
class HotKeywordRecorder : public velk_ui::TableModelObserver {
 public:
  void OnModelChanged() override { lines.push_back("changed"); }
  void OnItemsChanged(int first, int count) override {
    lines.push_back("items changed " + Range(first, count));
  }
  void OnItemsAdded(int first, int count) override {
    lines.push_back("added " + Range(first, count));
  }
  void OnItemsRemoved(int first, int count) override {
    lines.push_back("removed " + Range(first, count));
  }

  Lines lines;

 private:
  // Row 0 with count 1 becomes "0+1".
  static std::string Range(int first, int count) {
    return std::to_string(first) + "+" + std::to_string(count);
  }
};

std::vector<std::string> Rows(HotKeywordModel* model) {
  std::vector<std::string> rows;
  for (int row = 0; row < model->RowCount(); ++row)
    rows.push_back(WideToUTF8(model->GetText(row, 0)));
  return rows;
}

// Values(3, L"m") gives m0, m1 and m2, with kinds 0, 1 and 2.
std::vector<HotKeywordItem> Values(int count, const std::wstring& prefix) {
  std::vector<HotKeywordItem> values;
  for (int i = 0; i < count; ++i)
    values.push_back({prefix + std::to_wstring(i), i});
  return values;
}

class HotKeywordModelTest : public testing::Test {
 protected:
  HotKeywordModelTest() {
    // Has to come before the model is made, since its constructor reads the history at once. The
    // observer is added only afterwards, so that first load leaves no line.
    world_.history->AddKeyword(0, L"anonymous");
    model_ = std::make_unique<HotKeywordModel>(world_.services());
    model_->AddObserver(&recorder_);
    model_->AddObserver(&recorder_);  // registered once
  }
  // The recorder is declared after the model and so is destroyed before it; unregistering here
  // keeps the model from holding a dead observer.
  ~HotKeywordModelTest() override { model_->RemoveObserver(&recorder_); }

  search_test::SearchWorld world_;
  std::unique_ptr<HotKeywordModel> model_;
  HotKeywordRecorder recorder_;
};

TEST_F(HotKeywordModelTest, OnlyTheNewestRequestsAnswerReachesTheRows) {
  model_->BeginRequest(7, L"a");
  // Serial 8 is now the one shown, while the sheet of 7 still waits in the pending list.
  model_->BeginRequest(8, L"ab");
  EXPECT_FALSE(model_->history_mode());
  EXPECT_EQ(0, model_->RowCount());
  EXPECT_TRUE(recorder_.lines.empty());  // a request alone tells nobody

  EXPECT_TRUE(model_->OnSuggestions(8, {{L"ab1", 1}, {L"ab2", 2}}));
  EXPECT_EQ((Lines{"changed"}), recorder_.lines);
  // The older answer is kept in its sheet, shown never.
  EXPECT_TRUE(model_->OnSuggestions(7, {{L"a1", 1}}));
  EXPECT_EQ((Lines{"changed"}), recorder_.lines);
  EXPECT_EQ((std::vector<std::string>{"ab1", "ab2"}), Rows(model_.get()));
  // Two rows make 0 and 1 valid, so 2 is the first index past the end.
  EXPECT_EQ(L"", model_->GetText(2, 0));
  EXPECT_EQ(L"", model_->GetText(-1, 0));
  // No request was made with serial 9, so there is no sheet to fill.
  EXPECT_FALSE(model_->OnSuggestions(9, {{L"x", 0}}));

  // Ten suggestions show six.
  model_->BeginRequest(10, L"many");
  EXPECT_TRUE(model_->OnSuggestions(10, Values(10, L"m")));
  EXPECT_EQ(6, model_->RowCount());
  // The first six of m0 to m9 are kept, so the last row is m5.
  EXPECT_EQ(L"m5", model_->GetText(5, 0));
}

TEST_F(HotKeywordModelTest, OnlyTheElevenNewestUnansweredSheetsAreKept) {
  // The twelfth request finds eleven sheets and pushes out serial 1, leaving 2 to 12.
  for (int serial = 1; serial <= 12; ++serial)
    model_->BeginRequest(serial, L"k" + std::to_wstring(serial));
  EXPECT_EQ(HotKeywordModel::kMaxPendingSheets, model_->pending_sheet_count());
  EXPECT_FALSE(model_->OnSuggestions(1, {{L"first", 0}}));
  // Serial 2 is the oldest sheet left. Its answer is accepted but changes no row, because 12 is
  // the one shown.
  EXPECT_TRUE(model_->OnSuggestions(2, {{L"second", 0}}));
  EXPECT_TRUE(recorder_.lines.empty());
  EXPECT_TRUE(model_->OnSuggestions(12, {{L"last", 0}}));
  EXPECT_EQ((std::vector<std::string>{"last"}), Rows(model_.get()));
}

TEST_F(HotKeywordModelTest, HistoryRowsAreTheCurrentUsersKeywords) {
  // Nobody is logged in: the anonymous listener's history, id 0.
  EXPECT_TRUE(model_->history_mode());
  EXPECT_EQ((std::vector<std::string>{"anonymous"}), Rows(model_.get()));

  const int32_t tuid = world_.LogIn("ann@mail.test");
  world_.history->AddKeyword(tuid, L"old");
  world_.history->AddKeyword(tuid, L"new");
  // Leaves history mode and empties the history rows, so the load that follows has to bring back
  // both. Only the load sends a notice, hence the single "changed" below.
  model_->BeginRequest(1, L"x");
  model_->LoadHistory();
  EXPECT_TRUE(model_->history_mode());
  EXPECT_EQ((std::vector<std::string>{"new", "old"}), Rows(model_.get()));
  EXPECT_EQ((Lines{"changed"}), recorder_.lines);

  // Removing a row tells the lists which one; out of range nothing.
  model_->RemoveHistoryAt(2);
  // With two rows, 2 and -1 lie just outside either end; both return before a notice is sent.
  model_->RemoveHistoryAt(-1);
  model_->RemoveHistoryAt(0);
  EXPECT_EQ((std::vector<std::string>{"old"}), Rows(model_.get()));
  EXPECT_EQ((Lines{"changed", "removed 0+1"}), recorder_.lines);

  // Cleared: no rows, still history mode.
  model_->ClearHistory();
  EXPECT_EQ(0, model_->RowCount());
  EXPECT_TRUE(model_->history_mode());
  // Clearing is told as a change of the whole model, not as a removal of rows.
  EXPECT_EQ((Lines{"changed", "removed 0+1", "changed"}), recorder_.lines);

  world_.LogOut();
  // The model looks up the user only while loading, so logging out needs this call to change the
  // rows.
  model_->LoadHistory();
  EXPECT_EQ((std::vector<std::string>{"anonymous"}), Rows(model_.get()));
}

TEST_F(HotKeywordModelTest, RemovingAHistoryRowInSuggestionModeDoesNothing) {
  model_->BeginRequest(1, L"a");
  ASSERT_TRUE(model_->OnSuggestions(1, {{L"a1", 0}, {L"a2", 0}}));
  // Drops the "changed" line of the answer, so any line found later comes from the removal.
  recorder_.lines.clear();
  // Row 0 exists among the suggestions, but the mode check refuses the call.
  model_->RemoveHistoryAt(0);
  EXPECT_EQ((std::vector<std::string>{"a1", "a2"}), Rows(model_.get()));
  EXPECT_TRUE(recorder_.lines.empty());
}

}  // namespace
