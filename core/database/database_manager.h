// Owns the program's only database connection and the thread
// "DatabaseManagement" on which every statement runs. Writes arrive as SQL
// texts, or as prepared statements' texts with their values to bind, and
// wait in a queue that a timer commits in one transaction each
// period (one second); the timer runs only while texts wait, so an idle
// program's thread sleeps. Reads run as posted queries whose row reader
// the caller supplies, after the queue is committed.
//
// Opening keeps the data whenever it can: SQLite's journal is left alone
// (it rolls an interrupted transaction back), a file SQLite cannot open for
// another reason (busy, no access) is left untouched, and only a file
// SQLite reports corrupt is set aside (renamed, never deleted) before the
// backup copy is tried and a new database is started.

#ifndef CORE_DATABASE_DATABASE_MANAGER_H_
#define CORE_DATABASE_DATABASE_MANAGER_H_

#include <stddef.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/file_path.h"
#include "base/message_loop_proxy.h"
#include "base/threading/se_translated_thread.h"
#include "base/threading/thread_checker.h"
#include "base/time.h"
#include "base/timer.h"
#include "common/singleton_adapter.h"
#include "core/database/bound_write.h"
#include "sql/connection.h"

class DAOBase;

namespace sql {
class Statement;
}

class DatabaseManager : public SingletonAdapter<DatabaseManager> {
 public:
  // Steps through the rows of the prepared statement, on the database
  // thread.
  typedef std::function<void(sql::Statement*)> RowReader;
  // After each commit, on the database thread: how many texts it ran.
  typedef std::function<void(size_t statements)> CommitObserver;
  // Before each queued text runs; lets tests make a statement throw.
  typedef std::function<void(const std::wstring& sql)> StatementHook;

  enum class OpenResult {
    kOk,
    // SQLite reported the file damaged (or the integrity check failed
    // twice, with a VACUUM between).
    kCorrupt,
    // Could not be opened or read for another reason: busy, no access,
    // I/O error. Nothing is known about the data, so it is not touched.
    kUnavailable,
  };

  // Starts "DatabaseManagement". The program's one instance comes from
  // GetInstance; tests make their own and may shorten the commit period.
  DatabaseManager();
  explicit DatabaseManager(base::TimeDelta commit_period);
  DatabaseManager(const DatabaseManager&) = delete;
  DatabaseManager& operator=(const DatabaseManager&) = delete;
  ~DatabaseManager() override;

  // Opens the database at |path| (with its backup beside it) on the
  // database thread and waits for it; commits what was queued before one
  // period later. False when
  // the path is empty, a database is already open, or no usable database
  // could be opened.
  bool Init(const std::wstring& path);

  // Registers a table: fills the DAO's column lists here and has the
  // database thread create or extend the table.
  void InitTable(const std::shared_ptr<DAOBase>& dao);

  // Posts AddCommand to the database thread. False when the text is empty
  // or the thread is gone.
  bool PostCommand(const std::wstring& sql);
  // Posts |writes| in one task: they join the queue together and in order,
  // each still its own statement (one that fails costs only itself). Empty
  // writes are left out. False when none is left or the thread is gone.
  bool PostWrites(std::vector<BoundWrite> writes);
  // Posts the query; the reader runs on the database thread after the
  // queue is committed. False when the thread is gone (the reader is then
  // destroyed unrun).
  bool Query(const std::wstring& sql, RowReader reader);

  // On the database thread.
  void AddCommand(const std::wstring& sql);
  void AddCommands(std::vector<BoundWrite>* writes);
  void CommitCommands();

  // Whether a commit is due (texts wait); waits for the database thread.
  bool IsCommitTimerRunning();

  // Runs a last commit, stops the thread and closes the connection. Later
  // posts fail. Called by the destructor; harmless twice.
  void Shutdown();

  bool IsDatabaseThread();

  // Both are applied on the database thread, in order with other tasks.
  void SetCommitObserver(CommitObserver observer);
  void SetStatementHookForTesting(StatementHook hook);

  // The backup beside |database|: its extension replaced by "bak".
  static FilePath BackupPathFor(const FilePath& database);

 private:
  bool DoInit(const FilePath& path);
  void StartCommitTimerIfQueued();
  // The timer's tick: commits, and stops the timer once the queue is empty.
  void OnCommitTimer();
  OpenResult OpenAndCheck(const FilePath& path);
  OpenResult CheckIntegrity();
  // Restores the backup over |path| and opens it.
  OpenResult RestoreBackup(const FilePath& path, const FilePath& backup);
  void DoInitTable(const std::weak_ptr<DAOBase>& dao);
  void EnsureTableInTransaction(DAOBase* dao);
  // Makes the tables registered since the last call, together.
  void EnsureQueuedTables();
  void DoQuery(const std::wstring& sql, const RowReader& reader);
  // Runs one queued write; a statement with values is prepared once.
  bool RunWrite(const BoundWrite& write);

  const base::TimeDelta commit_period_;
  FilePath database_path_;
  SETranslatedThread thread_;
  // The database thread: bound by its first task; after Shutdown stopped
  // the thread, by the caller.
  base::ThreadChecker database_thread_checker_;
  scoped_refptr<base::MessageLoopProxy> thread_proxy_;
  sql::Connection connection_;
  std::deque<BoundWrite> commands_;
  // The statements of bound writes, by text; prepared again once the
  // connection that prepared them closed.
  std::unordered_map<std::string, std::shared_ptr<sql::StatementRef>> prepared_;
  base::RepeatingTimer<DatabaseManager> commit_timer_;
  // Tables registered before the database was open; created once it is.
  std::vector<std::weak_ptr<DAOBase>> pending_tables_;
  // Registered on the open database, not made yet.
  std::vector<std::weak_ptr<DAOBase>> tables_to_ensure_;
  CommitObserver commit_observer_;
  StatementHook statement_hook_;
  bool shut_down_ = false;
  // The last Init failed: texts queued now could never be committed.
  bool open_failed_ = false;
};

#endif  // CORE_DATABASE_DATABASE_MANAGER_H_
