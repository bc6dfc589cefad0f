/*
 * Checks the SQL texts a DAO builds, the writes it refuses, and how a table is created and later
 * extended. The first two tests share a fixture whose manager registers two DAOs but opens no
 * database, so they compare texts and return values without running SQL. The last test opens a
 * real file and calls EnsureTable on its own connection; its manager serves only to fill the DAOs'
 * column lists.
 */
#include "core/database/dao_base.h"

#include <memory>
#include <string>

#include "base/utf_string_conversions.h"
#include "core/database/database_manager.h"
#include "core/database/database_test_util.h"
#include "gtest/gtest.h"
#include "sql/connection.h"
#include "sql/statement.h"

namespace {

using database_test::DownloadTaskDao;
using database_test::RadioChannel;
using database_test::RadioChannelDao;
using database_test::ScopedTempFolder;

// Registration fills the declared lists; the manager's thread then finds
// no database and leaves the table for later.
class DaoBaseTest : public testing::Test {
 protected:
  void SetUp() override {
    manager_ = std::make_unique<DatabaseManager>();
    // InitTable fills the column lists on the calling thread before it posts its task, so SQL can
    // be built as soon as SetUp returns.
    manager_->InitTable(download_);
    manager_->InitTable(radio_);
  }

  // Declared before the DAOs and so destroyed after them: they hold a raw pointer to the manager,
  // while it keeps only weak pointers to them.
  std::unique_ptr<DatabaseManager> manager_;
  std::shared_ptr<DownloadTaskDao> download_ =
      std::make_shared<DownloadTaskDao>();
  std::shared_ptr<RadioChannelDao> radio_ = std::make_shared<RadioChannelDao>();
};

TEST_F(DaoBaseTest, BuildsStatementTexts) {
  database_test::DownloadTask obrien{7, L"O'Brien", 2};
  // Gives '''' in the statement: the opening quote, the doubled quote of the text, the closing
  // quote.
  database_test::DownloadTask quote_only{8, L"'", 0};
  // A text key is a literal, whatever it holds.
  const SqlValue hostile_key(L"1 Or 1=1; Drop Table DownloadTask");

  // Every text is built while the array is initialized; the loop below only compares, and a
  // mismatch does not stop the cases after it.
  struct Case {
    const char* what;
    std::wstring actual;
    // Compared character by character, so the double blanks in "Insert  Into" and "PRIMARY  KEY"
    // count.
    std::wstring expected;
  } cases[] = {
      {"select", download_->BuildSelectSql(),
       L"Select SongId, FilePath, Quality From DownloadTask"},
      {"insert escapes quotes",
       download_->BuildInsertSql(download_->ItemToValues(obrien)),
       L"Insert  Into DownloadTask(SongId,FilePath,Quality) "
       L"values(7,'O''Brien',2);"},
      {"a lone quote is a one-character text",
       download_->BuildInsertSql(download_->ItemToValues(quote_only)),
       L"Insert  Into DownloadTask(SongId,FilePath,Quality) values(8,'''',0);"},
      {"update keys on the first column",
       download_->BuildUpdateSql(download_->ItemToValues(obrien)),
       L"Update DownloadTask Set FilePath='O''Brien',Quality=2 where SongId=7"},
      {"where", download_->BuildWhereClause({{L"a", 1}, {L"b", 2}}),
       L" where a=1 And b=2"},
      {"delete with an integer key",
       download_->BuildDeleteSql(download_->ItemToKeyCondition(7)),
       L"Delete From DownloadTask where SongId=7"},
      {"delete with a text key",
       download_->BuildDeleteSql(download_->ItemToKeyCondition(hostile_key)),
       L"Delete From DownloadTask where SongId='1 Or 1=1; Drop Table "
       L"DownloadTask'"},
      {"create with key", download_->BuildCreateTableSql(),
       L"Create TABLE DownloadTask(SongId integer NOT NULL,FilePath "
       L"nvarchar(512) NOT NULL DEFAULT'',Quality integer NOT NULL DEFAULT "
       L"0,Constraint PK_DownloadTask Primary Key (SongId))"},
      {"insert leaves _id to the database",
       radio_->BuildInsertSql(radio_->ItemToValues(RadioChannel{L"Jazz"})),
       L"Insert  Into RadioChannel(Name) values('Jazz');"},
      {"create without key", radio_->BuildCreateTableSql(),
       L"Create TABLE RadioChannel(_id integer PRIMARY  KEY "
       L"AUTOINCREMENT,Name nvarchar(128) NOT NULL DEFAULT'')"},
      {"no update without key columns",
       radio_->BuildUpdateSql(radio_->ItemToValues(RadioChannel{L"Jazz"})),
       L""},
      {"no insert of nothing", download_->BuildInsertSql({}), L""},
      {"no insert of more values than columns",
       download_->BuildInsertSql(
           {{L"SongId", 1}, {L"FilePath", L"x"}, {L"Quality", 1}, {L"X", 1}}),
       L""},
      {"no update of nothing", download_->BuildUpdateSql({}), L""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, c.actual) << c.what;

  EXPECT_EQ(L"'a''b'", DAOBase::EscapeSqlValue(L"a'b"));
  // A default SqlValue is null and is written as a bare word; in quotes it would be a four-letter
  // text.
  EXPECT_EQ(L"NULL", DAOBase::EscapeSqlValue(SqlValue()));
  // One above the smallest 64-bit integer, whose own magnitude would not fit a signed literal. All
  // 19 digits must survive.
  EXPECT_EQ(L"-9223372036854775807",
            DAOBase::EscapeSqlValue(INT64_C(-9223372036854775807)));
}

TEST_F(DaoBaseTest, RefusesWritesThatWouldDoNothingOrEverything) {
  // This DAO is registered, so the refusal comes from its missing key columns: BuildUpdateSql
  // gives an empty text, which PostCommand turns down.
  EXPECT_FALSE(radio_->UpdateItem(RadioChannel{L"Jazz"}));
  // Unregistered: nothing to post to.
  auto unregistered = std::make_shared<DownloadTaskDao>();
  EXPECT_FALSE(
      unregistered->InsertItem(database_test::DownloadTask{1, L"a", 0}));
  // Without registration the column list is empty, so the default ItemToKeyCondition yields no
  // condition and DeleteItem stops before it builds a statement.
  EXPECT_FALSE(unregistered->DeleteItem(1));
  // The lambda's parameter selects the overload that is called per record, in its default waiting
  // mode. It must answer false without blocking or running the callback.
  EXPECT_FALSE(unregistered->LoadAllItems(
      [](const DownloadTaskDao::ItemPtr&) { ADD_FAILURE(); }));
}

// The table is created from its declaration, and a table written by an
// older version gains the columns declared since, its rows taking the
// column's default.
TEST(DaoBaseEnsureTableTest, CreatesAndExtendsTables) {
  // Outlives the connection declared after it, whose file lies in this folder.
  ScopedTempFolder folder;
  sql::Connection connection;
  ASSERT_TRUE(
      connection.Open(WideToUTF8(folder.path().Append(L"test.db").value())));

  DatabaseManager manager;
  // The flag decides whether Quality is declared. Both DAOs name the same table, so they stand for
  // an earlier and a later declaration of it.
  auto old_dao = std::make_shared<DownloadTaskDao>(false);
  auto new_dao = std::make_shared<DownloadTaskDao>(true);
  manager.InitTable(old_dao);
  manager.InitTable(new_dao);

  ASSERT_TRUE(old_dao->EnsureTable(&connection));
  ASSERT_TRUE(connection.Execute(
      "Insert  Into DownloadTask(SongId,FilePath) values(1,'a');"));
  // Proves that the column is really absent, so that reading it further down shows the second
  // EnsureTable added it.
  EXPECT_FALSE(connection.Execute("Select Quality From DownloadTask"));

  ASSERT_TRUE(new_dao->EnsureTable(&connection));
  sql::Statement row(connection.GetUniqueStatement(
      "Select SongId, FilePath, Quality From DownloadTask"));
  ASSERT_TRUE(row.Step());
  EXPECT_EQ(1, row.ColumnInt(0));
  EXPECT_EQ("a", row.ColumnString(1));
  // The row was inserted before Quality existed; its 0 comes from the declared DEFAULT 0.
  EXPECT_EQ(0, row.ColumnInt(2));
  EXPECT_FALSE(row.Step());

  // Complete already: nothing changes, and the key from the creation holds.
  ASSERT_TRUE(new_dao->EnsureTable(&connection));
  // Quality may be left out because it has a default, so only the repeated SongId 1 can make this
  // insert fail.
  EXPECT_FALSE(connection.Execute(
      "Insert  Into DownloadTask(SongId,FilePath) values(1,'b');"));
}

}  // namespace
