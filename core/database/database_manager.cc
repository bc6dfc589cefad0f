#include "core/database/database_manager.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "base/callback.h"
#include "base/file_util.h"
#include "base/logging.h"
#include "base/utf_string_conversions.h"
#include "common/log_output.h"
#include "core/database/dao_base.h"
#include "core/database/database_files.h"
#include "core/database/query_completion.h"
#include "sql/statement.h"
#include "sql/stored_text.h"

namespace {

const char kThreadName[] = "DatabaseManagement";
const int kPageSize = 4096;
const int kCacheSize = 64;

// SQLite's primary result codes (the low byte of an extended code).
const int kSqliteBusy = 5;
const int kSqliteNoMem = 7;
const int kSqliteInterrupt = 9;
const int kSqliteIoErr = 10;
const int kSqliteCorrupt = 11;
const int kSqliteFull = 13;
const int kSqliteNotADb = 26;

// How long a write waits for another connection to the file (a reader of
// it, a tool) to let go before it is put off to the next tick. Readers of
// this database hold their lock for moments; every wait is bounded, so an
// exit never hangs on the file.
constexpr std::chrono::milliseconds kWriteBusyTimeout(2000);

const qirvo::LogPosition kStatementFailed = {3, L"DatabaseManager", 82};
const qirvo::LogPosition kQueryThrew = {2, L"DatabaseManager", 341};

bool IsCorruption(int error) {
  const int primary = error & 0xff;
  return primary == kSqliteCorrupt || primary == kSqliteNotADb;
}

// After these SQLite may have rolled the whole transaction back by itself;
// the statements after it would then run outside any transaction.
bool MayEndTransaction(int error) {
  const int primary = error & 0xff;
  return primary == kSqliteBusy || primary == kSqliteNoMem ||
         primary == kSqliteInterrupt || primary == kSqliteIoErr ||
         primary == kSqliteFull;
}

}  // namespace

DatabaseManager::DatabaseManager()
    : DatabaseManager(base::TimeDelta::FromSeconds(1)) {}

DatabaseManager::DatabaseManager(base::TimeDelta commit_period)
    : commit_period_(commit_period), thread_(kThreadName) {
  database_thread_checker_.DetachFromThread();
  CHECK(thread_.Start());
  thread_proxy_ = thread_.message_loop_proxy();
  connection_.set_page_size(kPageSize);
  connection_.set_cache_size(kCacheSize);
}

DatabaseManager::~DatabaseManager() {
  Shutdown();
}

bool DatabaseManager::Init(const std::wstring& path) {
  if (path.empty())
    return false;
  if (IsDatabaseThread())
    return DoInit(FilePath(path));
  // The open runs on the database thread like every other use of the
  // connection; the completion also ends the wait if the task is dropped.
  auto completion = std::make_shared<QueryCompletion>();
  thread_proxy_->PostTask(
      FROM_HERE,
      base::Bind(
          [](DatabaseManager* self, const FilePath& database,
             const std::shared_ptr<QueryCompletion::Notifier>& notifier) {
            notifier->Finish(self->DoInit(database));
          },
          this, FilePath(path), completion->NewNotifier()));
  return completion->Wait();
}

void DatabaseManager::InitTable(const std::shared_ptr<DAOBase>& dao) {
  if (!dao)
    return;
  dao->database_manager_ = this;
  dao->columns_.clear();
  dao->GetColumns(&dao->columns_);
  dao->key_columns_.clear();
  dao->GetKeyColumns(&dao->key_columns_);
  thread_proxy_->PostTask(FROM_HERE,
                          base::Bind(&DatabaseManager::DoInitTable, this,
                                     std::weak_ptr<DAOBase>(dao)));
}

bool DatabaseManager::PostCommand(const std::wstring& sql) {
  if (sql.empty())
    return false;
  return thread_proxy_->PostTask(
      FROM_HERE, base::Bind(&DatabaseManager::AddCommand, this, sql));
}

bool DatabaseManager::PostWrites(std::vector<BoundWrite> writes) {
  writes.erase(
      std::remove_if(writes.begin(), writes.end(),
                     [](const BoundWrite& write) { return write.empty(); }),
      writes.end());
  if (writes.empty())
    return false;
  // Moved, not copied, into the queue: a batch of rows is many writes.
  auto batch = std::make_shared<std::vector<BoundWrite>>(std::move(writes));
  return thread_proxy_->PostTask(
      FROM_HERE,
      base::Bind(
          [](DatabaseManager* self,
             const std::shared_ptr<std::vector<BoundWrite>>& queued) {
            self->AddCommands(queued.get());
          },
          this, batch));
}

bool DatabaseManager::Query(const std::wstring& sql, RowReader reader) {
  return thread_proxy_->PostTask(
      FROM_HERE,
      base::Bind(&DatabaseManager::DoQuery, this, sql, std::move(reader)));
}

void DatabaseManager::AddCommand(const std::wstring& sql) {
  DCHECK_CALLED_ON_VALID_THREAD(database_thread_checker_);
  DCHECK(IsDatabaseThread());
  if (open_failed_ && !connection_.is_open()) {
    // Without a database nothing could ever commit them.
    return;
  }
  commands_.emplace_back(sql);
  StartCommitTimerIfQueued();
}

void DatabaseManager::AddCommands(std::vector<BoundWrite>* writes) {
  DCHECK_CALLED_ON_VALID_THREAD(database_thread_checker_);
  DCHECK(IsDatabaseThread());
  if (open_failed_ && !connection_.is_open())
    return;
  for (BoundWrite& write : *writes)
    commands_.push_back(std::move(write));
  StartCommitTimerIfQueued();
}

void DatabaseManager::StartCommitTimerIfQueued() {
  DCHECK_CALLED_ON_VALID_THREAD(database_thread_checker_);
  // Only an open database commits; Init starts the timer for what waited.
  if (commit_timer_.IsRunning() || commands_.empty() || !connection_.is_open())
    return;
  commit_timer_.Start(FROM_HERE, commit_period_, this,
                      &DatabaseManager::OnCommitTimer);
}

void DatabaseManager::OnCommitTimer() {
  CommitCommands();
  // Nothing waits: the thread sleeps until the next statement comes.
  if (commands_.empty())
    commit_timer_.Stop();
}

bool DatabaseManager::IsCommitTimerRunning() {
  if (IsDatabaseThread())
    return commit_timer_.IsRunning();
  auto completion = std::make_shared<QueryCompletion>();
  thread_proxy_->PostTask(
      FROM_HERE,
      base::Bind(
          [](DatabaseManager* self,
             const std::shared_ptr<QueryCompletion::Notifier>& notifier) {
            notifier->Finish(self->commit_timer_.IsRunning());
          },
          this, completion->NewNotifier()));
  return completion->Wait();
}

void DatabaseManager::CommitCommands() {
  DCHECK_CALLED_ON_VALID_THREAD(database_thread_checker_);
  // A statement runs after the tables registered before it.
  EnsureQueuedTables();
  // Each pass either commits, keeps the queue for the next tick, or drops
  // the statement that threw; so the loop ends, and one bad statement can
  // never hold back the writes behind it.
  while (!commands_.empty() && connection_.is_open()) {
    if (!connection_.BeginTransaction()) {
      LOG(ERROR) << "sqlite: no transaction for the queued statements: "
                 << connection_.GetErrorMessage();
      return;
    }
    size_t index = 0;
    bool thrown = false;
    bool transaction_lost = false;
    try {
      for (; index < commands_.size(); ++index) {
        if (statement_hook_)
          statement_hook_(commands_[index].ToText());
        if (RunWrite(commands_[index]))
          continue;
        const int error = connection_.GetErrorCode();
        if (MayEndTransaction(error)) {
          transaction_lost = true;
          break;
        }
        qirvo::WriteLog(kStatementFailed, L"sqlite 执行语句: %s 失败！！",
                        commands_[index].ToText().c_str());
      }
    } catch (...) {
      thrown = true;
    }

    if (thrown) {
      connection_.RollbackTransaction();
      LOG(ERROR) << "Dropped a statement that faulted in the commit: "
                 << commands_[index].ToText();
      commands_.erase(commands_.begin() + index);
      continue;  // The others again, in a new transaction.
    }
    if (transaction_lost) {
      // Busy, full disk, I/O: nothing wrong with the statements. Keep them
      // all for the next tick.
      LOG(ERROR) << "sqlite: commit put off: " << connection_.GetErrorMessage();
      connection_.RollbackTransaction();
      return;
    }

    std::deque<BoundWrite> batch;
    batch.swap(commands_);
    if (!connection_.CommitTransaction()) {
      LOG(ERROR) << "sqlite: commit failed: " << connection_.GetErrorMessage();
      // A failed COMMIT can leave the transaction open.
      connection_.Execute("ROLLBACK");
      commands_.swap(batch);
      return;
    }
    if (commit_observer_)
      commit_observer_(batch.size());
    return;
  }
}

bool DatabaseManager::RunWrite(const BoundWrite& write) {
  if (write.values.empty())
    return connection_.Execute(write.statement->c_str());
  std::shared_ptr<sql::StatementRef>& prepared = prepared_[*write.statement];
  if (!prepared || !prepared->is_valid())
    prepared = connection_.GetUniqueStatement(write.statement->c_str());
  sql::Statement statement(prepared);
  for (size_t i = 0; i < write.values.size(); ++i) {
    const SqlValue& value = write.values[i];
    const int place = static_cast<int>(i);
    bool bound = false;
    switch (value.type()) {
      case SqlValue::Type::kNull:
        bound = statement.BindNull(place);
        break;
      case SqlValue::Type::kInteger:
        bound = statement.BindInt64(place, value.integer());
        break;
      case SqlValue::Type::kText:
        bound = statement.BindString(place, value.StoredText());
        break;
    }
    if (!bound)
      return false;
  }
  return statement.Run();
}

void DatabaseManager::Shutdown() {
  if (shut_down_)
    return;
  shut_down_ = true;
  thread_proxy_->PostTask(FROM_HERE, base::Bind(
                                         [](DatabaseManager* self) {
                                           self->commit_timer_.Stop();
                                           self->CommitCommands();
                                         },
                                         this));
  thread_.Stop();
  // The thread is gone: this thread may use the connection now. Texts that
  // arrived while the thread was stopping are committed here.
  database_thread_checker_.DetachFromThread();
  connection_.DetachFromThread();
  CommitCommands();
  if (!commands_.empty()) {
    // Still locked or failing after the waits: the program ends anyway,
    // and says what it could not keep. What was committed before stays.
    LOG(ERROR) << "sqlite: " << commands_.size()
               << " statements not stored at exit: "
               << connection_.GetErrorMessage();
  }
  connection_.Close();
  commands_.clear();
}

bool DatabaseManager::IsDatabaseThread() {
  return thread_proxy_ && thread_proxy_->BelongsToCurrentThread();
}

void DatabaseManager::SetCommitObserver(CommitObserver observer) {
  thread_proxy_->PostTask(
      FROM_HERE, base::Bind(
                     [](DatabaseManager* self, const CommitObserver& wanted) {
                       self->commit_observer_ = wanted;
                     },
                     this, std::move(observer)));
}

void DatabaseManager::SetStatementHookForTesting(StatementHook hook) {
  thread_proxy_->PostTask(
      FROM_HERE, base::Bind(
                     [](DatabaseManager* self, const StatementHook& wanted) {
                       self->statement_hook_ = wanted;
                     },
                     this, std::move(hook)));
}

// static
FilePath DatabaseManager::BackupPathFor(const FilePath& database) {
  return database.ReplaceExtension(L"bak");
}

bool DatabaseManager::DoInit(const FilePath& path) {
  DCHECK_CALLED_ON_VALID_THREAD(database_thread_checker_);
  DCHECK(IsDatabaseThread());
  if (path.empty() || connection_.is_open())
    return false;
  open_failed_ = true;  // Until it opens.
  const FilePath backup = BackupPathFor(path);

  OpenResult result = OpenResult::kCorrupt;
  if (database_files::FileSize(path) > 0) {
    result = OpenAndCheck(path);
    if (result == OpenResult::kUnavailable) {
      connection_.Close();
      LOG(ERROR) << "Database " << path.value() << " can't be opened now.";
      return false;
    }
    if (result == OpenResult::kCorrupt) {
      connection_.Close();
      if (!database_files::SetAside(path))
        return false;
    }
  }
  if (result != OpenResult::kOk) {
    // A journal left beside a missing or empty database belongs to a file
    // that is no longer there; it must not be played back into what is put
    // in its place.
    if (file_util::PathExists(database_files::JournalPathFor(path)) &&
        !database_files::SetAside(path)) {
      return false;
    }
    if (database_files::FileSize(backup) > 0) {
      result = RestoreBackup(path, backup);
      if (result == OpenResult::kUnavailable)
        return false;
    }
  }
  if (result != OpenResult::kOk) {
    file_util::CreateDirectory(path.DirName());
    result = OpenAndCheck(path);
    if (result != OpenResult::kOk) {
      connection_.Close();
      LOG(ERROR) << "No database could be opened at " << path.value();
      return false;
    }
  }

  open_failed_ = false;
  database_path_ = path;
  // From here on writes wait a moment for a reader of the file instead of
  // failing at once ("database is locked").
  connection_.SetBusyTimeout(kWriteBusyTimeout);
  database_files::CopyReplacing(path, backup);  // A failed copy is no error.
  StartCommitTimerIfQueued();

  tables_to_ensure_.insert(tables_to_ensure_.end(), pending_tables_.begin(),
                           pending_tables_.end());
  pending_tables_.clear();
  EnsureQueuedTables();
  return true;
}

DatabaseManager::OpenResult DatabaseManager::RestoreBackup(
    const FilePath& path,
    const FilePath& backup) {
  connection_.Close();
  if (!database_files::CopyReplacing(backup, path))
    return OpenResult::kUnavailable;
  OpenResult result = OpenAndCheck(path);
  if (result == OpenResult::kOk)
    return result;
  connection_.Close();
  if (result == OpenResult::kCorrupt) {
    // The backup is damaged as well: set it aside, out of the way of the
    // refresh that follows the next open. The restored copy is a duplicate
    // of it and goes, unless a journal now lies beside it.
    const bool copy_gone =
        file_util::PathExists(database_files::JournalPathFor(path))
            ? database_files::SetAside(path)
            : file_util::Delete(path);
    if (!copy_gone || !database_files::SetAside(backup))
      return OpenResult::kUnavailable;
  }
  return result;
}

DatabaseManager::OpenResult DatabaseManager::OpenAndCheck(
    const FilePath& path) {
  connection_.Close();
  if (!connection_.Open(WideToUTF8(path.value())))
    return OpenResult::kUnavailable;
  OpenResult result = CheckIntegrity();
  if (result != OpenResult::kCorrupt)
    return result;
  connection_.Execute("VACUUM");
  return CheckIntegrity();
}

DatabaseManager::OpenResult DatabaseManager::CheckIntegrity() {
  if (!connection_.is_open())
    return OpenResult::kUnavailable;
  sql::Statement check(
      connection_.GetCachedStatement(SQL_FROM_HERE, "PRAGMA Integrity_Check"));
  if (check.Step())
    return check.ColumnString16(0) == L"ok" ? OpenResult::kOk
                                            : OpenResult::kCorrupt;
  return IsCorruption(connection_.GetErrorCode()) ? OpenResult::kCorrupt
                                                  : OpenResult::kUnavailable;
}

void DatabaseManager::DoInitTable(const std::weak_ptr<DAOBase>& weak_dao) {
  DCHECK_CALLED_ON_VALID_THREAD(database_thread_checker_);
  DCHECK(IsDatabaseThread());
  std::shared_ptr<DAOBase> dao = weak_dao.lock();
  if (!dao)
    return;
  if (!connection_.is_open()) {
    pending_tables_.push_back(weak_dao);
    return;
  }
  // The tables registered until a statement needs them (every manager's at
  // a start) are made in one transaction: on a new database each commit
  // waits for the disk, and the start's first read waited for all of them.
  // Unneeded, they are made with the writes' period.
  if (tables_to_ensure_.empty()) {
    thread_proxy_->PostDelayedTask(
        FROM_HERE, base::Bind(&DatabaseManager::EnsureQueuedTables, this),
        commit_period_.InMilliseconds());
  }
  tables_to_ensure_.push_back(weak_dao);
}

void DatabaseManager::EnsureQueuedTables() {
  DCHECK_CALLED_ON_VALID_THREAD(database_thread_checker_);
  std::vector<std::shared_ptr<DAOBase>> tables;
  for (const auto& weak : tables_to_ensure_) {
    if (std::shared_ptr<DAOBase> dao = weak.lock())
      tables.push_back(dao);
  }
  tables_to_ensure_.clear();
  if (tables.empty() || !connection_.is_open())
    return;
  bool made = false;
  if (tables.size() > 1 && connection_.BeginTransaction()) {
    try {
      made = std::all_of(tables.begin(), tables.end(),
                         [this](const std::shared_ptr<DAOBase>& dao) {
                           return dao->EnsureTable(&connection_);
                         });
    } catch (...) {
      made = false;
    }
    if (made)
      made = connection_.CommitTransaction();
    else
      connection_.RollbackTransaction();
  }
  if (made)
    return;
  // One table that cannot be made undoes the others' transaction: each is
  // made on its own then, so only that one is missing.
  for (const auto& dao : tables)
    EnsureTableInTransaction(dao.get());
}

void DatabaseManager::EnsureTableInTransaction(DAOBase* dao) {
  if (!connection_.BeginTransaction())
    return;
  try {
    if (dao->EnsureTable(&connection_))
      connection_.CommitTransaction();
    else
      connection_.RollbackTransaction();
  } catch (...) {
    connection_.RollbackTransaction();
  }
}

void DatabaseManager::DoQuery(const std::wstring& sql,
                              const RowReader& reader) {
  DCHECK_CALLED_ON_VALID_THREAD(database_thread_checker_);
  DCHECK(IsDatabaseThread());
  try {
    // A read sees every write queued before it.
    CommitCommands();
    sql::Statement statement(
        connection_.GetUniqueStatement(sql::WideToStoredText(sql).c_str()));
    if (reader)
      reader(&statement);
  } catch (...) {
    qirvo::WriteLog(kQueryThrew, L"sqlite 执行语句: %s 抛异常！！！",
                    sql.c_str());
  }
}
