#include "core/database/command_batch.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/database/database_manager.h"
#include "core/database/database_test_util.h"
#include "gtest/gtest.h"

namespace {

const wchar_t kBatchedIds[] =
    L"Select SongId From DownloadTask Order By SongId";
const wchar_t kBatchedQualities[] =
    L"Select Quality From DownloadTask Order By SongId";

class CommandBatchTest : public testing::Test {
 protected:
  void SetUp() override {
    // Commits come only with the queries: what a query sees is exactly
    // what reached the database thread before it.
    manager_ = std::make_unique<DatabaseManager>(base::TimeDelta::FromHours(1));
    manager_->InitTable(dao_);
    ASSERT_TRUE(manager_->Init(temp_.path().Append(L"qirvo.db").value()));
  }
  std::vector<int64_t> Ids() {
    return database_test::QueryIntegers(manager_.get(), kBatchedIds);
  }

  database_test::ScopedTempFolder temp_;
  std::shared_ptr<database_test::DownloadTaskDao> dao_ =
      std::make_shared<database_test::DownloadTaskDao>();
  std::unique_ptr<DatabaseManager> manager_;
};

// Rows reach the database when the batch is full and when it ends, in the
// order they were added: an update after its insert finds the row.
TEST_F(CommandBatchTest, PostsWhenFullAndAtItsEndInOrder) {
  {
    CommandBatch batch(manager_.get(), 3);
    for (int64_t id = 1; id <= 3; ++id) {
      EXPECT_TRUE(
          dao_->InsertItem(database_test::DownloadTask{id, L"a", 0}, &batch));
    }
    EXPECT_EQ(0u, batch.size());
    EXPECT_TRUE(
        dao_->UpdateItem(database_test::DownloadTask{3, L"a", 7}, &batch));
    EXPECT_TRUE(
        dao_->InsertItem(database_test::DownloadTask{4, L"b", 0}, &batch));
    EXPECT_FALSE(batch.Add(std::wstring()));
    EXPECT_EQ(2u, batch.size());
    EXPECT_EQ((std::vector<int64_t>{1, 2, 3}), Ids());
    EXPECT_EQ((std::vector<int64_t>{0, 0, 0}),
              database_test::QueryIntegers(manager_.get(), kBatchedQualities));
  }
  EXPECT_EQ((std::vector<int64_t>{1, 2, 3, 4}), Ids());
  EXPECT_EQ((std::vector<int64_t>{0, 0, 7, 0}),
            database_test::QueryIntegers(manager_.get(), kBatchedQualities));

  // Without a database nothing is kept to post.
  CommandBatch nowhere(nullptr);
  EXPECT_FALSE(nowhere.Add(L"Delete From DownloadTask"));
  EXPECT_EQ(0u, nowhere.size());
}

// A database that refuses one write of a batch loses that write alone: the
// rows before and after it in the same batch are stored.
TEST_F(CommandBatchTest, ARefusedWriteCostsOnlyItself) {
  const std::wstring refused = dao_->BuildInsertSql(
      dao_->ItemToValues(database_test::DownloadTask{12, L"refused", 0}));
  manager_->SetStatementHookForTesting([refused](const std::wstring& sql) {
    if (sql == refused)
      throw std::runtime_error("the database refuses this write");
  });
  {
    CommandBatch batch(manager_.get());
    for (int64_t id = 10; id < 15; ++id) {
      const std::wstring name = id == 12 ? L"refused" : L"kept";
      EXPECT_TRUE(
          dao_->InsertItem(database_test::DownloadTask{id, name, 0}, &batch));
    }
    // A bad statement among them is dropped too, and no more.
    EXPECT_TRUE(batch.Add(L"Insert  Into NoSuchTable(a) values(1);"));
    EXPECT_TRUE(
        dao_->InsertItem(database_test::DownloadTask{15, L"kept", 0}, &batch));
  }
  EXPECT_EQ((std::vector<int64_t>{10, 11, 13, 14, 15}), Ids());
}

}  // namespace

// A batched write binds its values to a prepared statement where a single
// write spells them out in its text; both must store the same bytes and
// types, or a row would read back differently by the way it was written.
TEST_F(CommandBatchTest, ABoundWriteStoresWhatItsTextWould) {
  const std::wstring texts[] = {
      L"plain",
      L"it's 'quoted'",
      std::wstring(L"a\0b", 3),  // A NUL is dropped either way.
      L"\xDC80name\xDCFF",       // Bytes of a name that are not UTF-8.
      L"本地音乐",
      L"lone \xD800",  // Not storable: U+FFFD either way.
      L"",
      L"?,?)",  // A bound value is no place of the statement.
  };
  const int64_t count = sizeof(texts) / sizeof(texts[0]);
  for (int64_t i = 0; i < count; ++i) {
    // 0..: text inserts; 100..: bound inserts; 200..: bound updates;
    // 300..: text updates.
    EXPECT_TRUE(dao_->InsertItem({i, texts[i], -7}));
    dao_->InsertItem({300 + i, L"x", 1});
    dao_->UpdateItem({300 + i, texts[i], -7});
    CommandBatch batch(manager_.get());
    EXPECT_TRUE(dao_->InsertItem({100 + i, texts[i], -7}, &batch));
    EXPECT_TRUE(dao_->InsertItem({200 + i, L"x", 1}, &batch));
    EXPECT_TRUE(dao_->UpdateItem({200 + i, texts[i], -7}, &batch));
  }
  EXPECT_EQ(std::vector<int64_t>{4 * count},
            database_test::QueryIntegers(manager_.get(),
                                         L"Select count(*) From DownloadTask"));
  EXPECT_EQ(std::vector<int64_t>{3 * count},
            database_test::QueryIntegers(
                manager_.get(),
                L"Select count(*) From DownloadTask a Join DownloadTask b "
                L"On b.SongId % 100 = a.SongId And b.SongId >= 100 "
                L"Where a.SongId < 100 And hex(a.FilePath) = hex(b.FilePath) "
                L"And typeof(a.FilePath) = typeof(b.FilePath) "
                L"And a.Quality IS b.Quality And typeof(b.Quality) = "
                L"'integer'"));
}
