/*
 * Runs the search history against a real database file in a temporary folder, so that both the
 * keywords held in memory and the stored rows are checked. The fixture builds database and history
 * before a test and takes them down after it. Reopen does both in the middle of a test, so that
 * what is read next comes from the table. The last test needs no database and checks the
 * conversion between a keyword list and its stored text.
 */
#include "core/search/search_history_manager.h"

#include <memory>
#include <string>
#include <vector>

#include "base/at_exit.h"
#include "core/database/database_manager.h"
#include "core/database/database_test_util.h"
#include "core/search/dao_search_history_item.h"
#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace {

typedef std::vector<std::wstring> Words;

class SearchHistoryManagerTest : public testing::Test {
 protected:
  void SetUp() override { Open(); }
  void TearDown() override { Close(); }

  void Open() {
    // Made first and destroyed last in Close, so that callbacks registered with it run when the
    // history and the database are gone.
    exit_manager_ = std::make_unique<base::AtExitManager>();
    database_ = std::make_unique<DatabaseManager>();
    ASSERT_TRUE(database_->Init(folder_.WidePath("qirvo.db")));
    history_ = std::make_unique<SearchHistoryManager>(database_.get());
    history_->Load();
  }
  void Close() {
    // The history was built on the bare database pointer, so it goes before the database. Its
    // writes are queued: the checks after Reopen count on their having reached the file once
    // Shutdown is done.
    history_.reset();
    database_->Shutdown();
    database_.reset();
    exit_manager_.reset();
  }
  void Reopen() {
    Close();
    Open();
  }
  Words Get(int32_t tuid) {
    Words words;
    EXPECT_TRUE(history_->GetKeywords(tuid, &words));
    return words;
  }
  void Add(int32_t tuid, const Words& words) {
    for (const std::wstring& word : words)
      history_->AddKeyword(tuid, word);
  }

  test_support::TempFolder folder_;
  std::unique_ptr<base::AtExitManager> exit_manager_;
  std::unique_ptr<DatabaseManager> database_;
  std::unique_ptr<SearchHistoryManager> history_;
};

TEST_F(SearchHistoryManagerTest, KeepsTheFiveNewestWithoutRepeatsPerUser) {
  Add(0, {L"a", L"b", L"c", L"d", L"e", L"f"});
  // The second "a" moves that keyword to the newest place instead of adding another, "A" counts as
  // a different keyword, and the empty one is not kept.
  Add(42, {L"a", L"b", L"a", L"A", L""});
  EXPECT_EQ(Words({L"f", L"e", L"d", L"c", L"b"}), Get(0));
  EXPECT_EQ(Words({L"A", L"a", L"b"}), Get(42));
  Reopen();
  EXPECT_EQ(Words({L"f", L"e", L"d", L"c", L"b"}), Get(0));
  EXPECT_EQ(Words({L"A", L"a", L"b"}), Get(42));
  EXPECT_EQ(3, history_->GetKeywordCount(42));
  EXPECT_EQ(0, history_->GetKeywordCount(7));
  // GetKeywords appends, so a vector that already holds a word shows that a failed call neither
  // adds nor clears.
  Words untouched = {L"x"};
  EXPECT_FALSE(history_->GetKeywords(7, &untouched));
  EXPECT_EQ(Words({L"x"}), untouched);
}

TEST_F(SearchHistoryManagerTest, DeletingTheLastKeywordDeletesTheRow) {
  Add(1, {L"only"});
  Add(2, {L"one", L"two"});
  EXPECT_FALSE(history_->DeleteKeyword(L"none", 1));
  EXPECT_TRUE(history_->DeleteKeyword(L"only", 1));
  EXPECT_TRUE(history_->DeleteKeyword(L"one", 2));
  Words words;
  EXPECT_FALSE(history_->GetKeywords(1, &words));
  history_->DeleteUserHistory(3);  // Nobody: nothing happens.
  Reopen();
  EXPECT_FALSE(history_->GetKeywords(1, &words));
  EXPECT_EQ(Words({L"two"}), Get(2));
  history_->DeleteUserHistory(2);
  Reopen();
  EXPECT_FALSE(history_->GetKeywords(2, &words));
  // Counts in the table itself: the row of user 1 went with its last keyword, that of user 2 with
  // DeleteUserHistory.
  EXPECT_EQ(std::vector<int64_t>({0}),
            database_test::QueryIntegers(
                database_.get(), L"Select count(*) From SearchHistoryItem"));
}

// Keywords come from the user's typing: quotes must not change the
// statement, a "#" stays inside its keyword, and blanks are trimmed only
// when read back.
TEST_F(SearchHistoryManagerTest, StoredTextIsReadBackAsTheTableHoldsIt) {
  Add(5, {L"it's \"x\"", L" padded ", L"a#b"});
  Add(6, {L"other"});
  EXPECT_EQ(Words({L"a#b", L" padded ", L"it's \"x\""}), Get(5));
  Reopen();
  EXPECT_EQ(Words({L"a#b", L"padded", L"it's \"x\""}), Get(5));
  EXPECT_EQ(Words({L"other"}), Get(6));
}

// What is stored comes back as the searches it was: marks and backslashes
// inside a keyword included, and rows written before "#" was escaped read
// as they always did.
TEST(DAOSearchHistoryItemTest, KeywordsSurviveTheirStoredText) {
  // Marks and backslashes stand at the start, in the middle and at the end of keywords, where they
  // could run into the separator; the empty keyword must not vanish.
  const Words round_trips[] = {
      {L"#", L"a#b", L"##"},
      {L"AC\\DC", L"ends\\", L"\\#", L"\\\\"},
      {L"", L"x"},
  };
  for (const Words& words : round_trips) {
    const std::wstring stored = DAOSearchHistoryItem::JoinKeywords(words);
    SCOPED_TRACE(stored);
    EXPECT_EQ(words, DAOSearchHistoryItem::SplitKeywords(stored));
  }
  // Here a bare "#" parts two keywords, a backslash before a letter or at the end stands for
  // itself, and empty text gives no keyword rather than one empty one.
  const struct {
    const wchar_t* stored;
    Words words;
  } old_rows[] = {
      {L"a#b", {L"a", L"b"}},
      {L"AC\\DC# b ", {L"AC\\DC", L"b"}},
      {L"a\\", {L"a\\"}},
      {L"", {}},
  };
  for (const auto& row : old_rows) {
    SCOPED_TRACE(row.stored);
    EXPECT_EQ(row.words, DAOSearchHistoryItem::SplitKeywords(row.stored));
  }
}

}  // namespace
