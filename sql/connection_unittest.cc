/*
 * Runs a Connection against a real database file in a temporary folder and checks what it, its
 * statements and the quoting helpers return on success and on failure. The fixture opens the file
 * and creates table t before a test's body and closes the connection after it, when the body's
 * Statement objects are gone. The transaction tests write through one cached insert and count rows
 * through fresh statements, so the count tells what a commit or rollback left behind.
 */
#include "sql/connection.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "sql/statement.h"
#include "support/temp_folder.h"

namespace sql {
namespace {

class SqlConnectionTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    dir_ = folder_.path();
    path_ = folder_.Path("test.db");
    ASSERT_TRUE(db_.Open(path_));
    ASSERT_TRUE(db_.Execute("CREATE TABLE t (id INTEGER, name TEXT)"));
  }

  void TearDown() override { db_.Close(); }

  int RowCount() {
    Statement s(db_.GetUniqueStatement("SELECT COUNT(*) FROM t"));
    EXPECT_TRUE(s.Step());
    return s.ColumnInt(0);
  }

  bool Insert(int id) {
    // The macro's line is the same at each call, so all inserts share one prepared statement. The
    // destructor of s resets it, which SQLite requires before the next call may bind again.
    Statement s(
        db_.GetCachedStatement(SQL_FROM_HERE, "INSERT INTO t (id) VALUES (?)"));
    return s.BindInt(0, id) && s.Run();
  }

  test_support::TempFolder folder_;
  std::string dir_;
  std::string path_;
  Connection db_;
};

TEST_F(SqlConnectionTest, NestedCommitIsOneTransaction) {
  ASSERT_TRUE(db_.BeginTransaction());
  ASSERT_TRUE(Insert(1));
  ASSERT_TRUE(db_.BeginTransaction());
  ASSERT_TRUE(Insert(2));
  EXPECT_TRUE(db_.CommitTransaction());
  // Still inside the outer transaction: a second connection sees nothing.
  Connection other;
  ASSERT_TRUE(other.Open(path_));
  Statement count(other.GetUniqueStatement("SELECT COUNT(*) FROM t"));
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(0, count.ColumnInt(0));
  // Ends the read: under SQLite's rollback journal its shared lock would make the commit below
  // fail as busy. The next Step runs the query afresh.
  count.Reset();
  EXPECT_TRUE(db_.CommitTransaction());
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(2, count.ColumnInt(0));
}

TEST_F(SqlConnectionTest, InnerRollbackDoomsOuterTransaction) {
  ASSERT_TRUE(db_.BeginTransaction());
  ASSERT_TRUE(Insert(1));
  ASSERT_TRUE(db_.BeginTransaction());
  ASSERT_TRUE(Insert(2));
  db_.RollbackTransaction();
  // A doomed transaction takes no new level: nesting goes 1, 2, then 1 after the rollback, stays 1
  // here, and the commit brings it to 0.
  EXPECT_FALSE(db_.BeginTransaction());
  EXPECT_FALSE(db_.CommitTransaction());
  EXPECT_EQ(0, db_.transaction_nesting());
  EXPECT_EQ(0, RowCount());
  // The connection is usable again afterwards.
  EXPECT_TRUE(db_.BeginTransaction());
  EXPECT_TRUE(Insert(3));
  EXPECT_TRUE(db_.CommitTransaction());
  EXPECT_EQ(1, RowCount());
}

TEST_F(SqlConnectionTest, CommitOrRollbackWithoutBegin) {
  EXPECT_FALSE(db_.CommitTransaction());
  db_.RollbackTransaction();
  EXPECT_EQ(0, db_.transaction_nesting());
  ASSERT_TRUE(Insert(1));
  EXPECT_EQ(1, RowCount());
}

TEST_F(SqlConnectionTest, CachedStatementIsSharedAndKeepsBindings) {
  // A fixed id, since SQL_FROM_HERE on two different lines would make two cache entries.
  StatementID id(__FILE__, 1);
  std::shared_ptr<StatementRef> first = db_.GetCachedStatement(id, "SELECT ?");
  ASSERT_TRUE(first->is_valid());
  {
    Statement s(first);
    ASSERT_TRUE(s.BindInt(0, 42));
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(42, s.ColumnInt(0));
    // Leave the statement mid-result, bindings in place, without Reset.
    first = db_.GetCachedStatement(id, "SELECT ?");
    Statement again(first);
    // Nothing was bound through again: the 42 comes from the binding made through s, as the fetch
    // rewound the shared statement but kept its bindings.
    ASSERT_TRUE(again.Step());
    EXPECT_EQ(42, again.ColumnInt(0));
  }
  // The new text is not valid SQL, so getting the same reference back shows that a cache hit never
  // prepares it.
  EXPECT_EQ(first, db_.GetCachedStatement(id, "ignored once cached"));
}

TEST_F(SqlConnectionTest, ErrorsAreReported) {
  Statement bad(db_.GetUniqueStatement("SELEC nonsense"));
  EXPECT_FALSE(bad.is_valid());
  EXPECT_FALSE(bad.BindInt(0, 1));
  EXPECT_FALSE(bad.Step());
  EXPECT_FALSE(bad.Run());
  EXPECT_EQ(0, bad.ColumnInt(0));
  EXPECT_EQ("", bad.ColumnString(0));
  // The calls refused above return before they reach SQLite, so the connection still holds the
  // message of the failed prepare.
  EXPECT_NE(std::string(db_.GetErrorMessage()).find("syntax error"),
            std::string::npos);

  ASSERT_TRUE(db_.Execute("CREATE UNIQUE INDEX u ON t (id)"));
  ASSERT_TRUE(Insert(7));
  EXPECT_FALSE(Insert(7));
  EXPECT_FALSE(db_.Execute("INSERT INTO missing VALUES (1)"));

  // A failed prepare is not cached: a later good text for that place works.
  StatementID id(__FILE__, 2);
  EXPECT_FALSE(db_.GetCachedStatement(id, "SELEC")->is_valid());
  EXPECT_TRUE(db_.GetCachedStatement(id, "SELECT 1")->is_valid());
}

TEST_F(SqlConnectionTest, OpenTwiceKeepsFirstConnection) {
  EXPECT_FALSE(db_.Open(dir_ + "/other.db"));
  EXPECT_TRUE(db_.DoesTableExist("t"));
  EXPECT_FALSE(db_.DoesTableExist("other"));
  EXPECT_NE(0, access((dir_ + "/other.db").c_str(), F_OK));

  Connection unopenable;
  EXPECT_FALSE(unopenable.Open(dir_ + "/no/such/folder/x.db"));
  EXPECT_FALSE(unopenable.is_open());
}

TEST_F(SqlConnectionTest, ClosedConnection) {
  Connection closed;
  EXPECT_STREQ("sql::Connection has no connection.", closed.GetErrorMessage());
  EXPECT_FALSE(closed.Execute("SELECT 1"));
  // Dereferenced at once: a failure gives an invalid reference, not a null pointer.
  EXPECT_FALSE(closed.GetUniqueStatement("SELECT 1")->is_valid());
  EXPECT_FALSE(closed.BeginTransaction());
}

TEST_F(SqlConnectionTest, StatementOutlivingCloseIsInvalid) {
  Statement s(db_.GetUniqueStatement("SELECT 1"));
  ASSERT_TRUE(s.is_valid());
  db_.Close();
  EXPECT_FALSE(s.is_valid());
  EXPECT_FALSE(s.Step());
}

TEST_F(SqlConnectionTest, TextRoundTripsAndQuoting) {
  const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87\xE6\xAD\x8C";  // 中文歌
  const std::string hostile = "x'); DROP TABLE t; --";
  Statement insert(db_.GetUniqueStatement("INSERT INTO t VALUES (?, ?)"));
  ASSERT_TRUE(insert.BindInt(0, 1) && insert.BindString(1, chinese));
  ASSERT_TRUE(insert.Run());

  // The quote inside is doubled, giving 'x''); DROP TABLE t; --', a single literal whose tail is
  // stored as text and not run.
  std::string sql = "INSERT INTO t VALUES (2, " + QuoteString(hostile) + ")";
  ASSERT_TRUE(db_.Execute(sql.c_str()));
  EXPECT_EQ("'it''s'", QuoteString("it's"));
  EXPECT_EQ("\"a\"\"b\"", QuoteIdentifier("a\"b"));

  Statement select(db_.GetUniqueStatement("SELECT name FROM t ORDER BY id"));
  ASSERT_TRUE(select.Step());
  EXPECT_EQ(chinese, select.ColumnString(0));
  EXPECT_EQ(L"\u4E2D\u6587\u6B4C", select.ColumnString16(0));
  ASSERT_TRUE(select.Step());
  EXPECT_EQ(hostile, select.ColumnString(0));
  EXPECT_FALSE(select.Step());
  // Step is false both at the end of the rows and on an error; Succeeded tells them apart.
  EXPECT_TRUE(select.Succeeded());
}

}  // namespace
}  // namespace sql
