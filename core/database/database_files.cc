/*
 * Finds, renames and copies the files of a SQLite database, keeping no state and reporting failure
 * by the return value. The journal's name is derived from the database's in one place, and
 * SetAside uses it for both the old and the new name, so a renamed pair still matches.
 * DatabaseManager closes its connection before it sets a file aside.
 */
#include "core/database/database_files.h"

#include "base/file_util.h"
#include "base/logging.h"
#include "base/stringprintf.h"
#include "base/time.h"

namespace database_files {

FilePath JournalPathFor(const FilePath& database) {
  return FilePath(database.value() + L"-journal");
}

int64_t FileSize(const FilePath& path) {
  file_util::FileInfo info;
  // An empty file gives 0, not -1; callers that test for more than 0 treat missing and empty
  // alike.
  if (!file_util::GetFileInfo(path, &info) || info.is_directory)
    return -1;
  return info.size;
}

bool SetAside(const FilePath& database) {
  const FilePath journal = JournalPathFor(database);
  const bool has_database = file_util::PathExists(database);
  const bool has_journal = file_util::PathExists(journal);
  if (!has_database && !has_journal)
    return true;

  base::Time::Exploded now;
  base::Time::Now().LocalExplode(&now);
  const std::wstring stem =
      database.value() +
      base::StringPrintf(L".corrupt-%04d%02d%02d-%02d%02d%02d", now.year,
                         now.month, now.day_of_month, now.hour, now.minute,
                         now.second);
  FilePath aside(stem);
  // A name is free only if its journal's name is free too. A second call within the same second
  // finds the stem taken and tries "-2", then "-3".
  for (int n = 2; file_util::PathExists(aside) ||
                  file_util::PathExists(JournalPathFor(aside));
       ++n) {
    aside = FilePath(stem + base::StringPrintf(L"-%d", n));
  }

  if (has_database && !file_util::Move(database, aside)) {
    LOG(ERROR) << "Could not set the damaged database " << database.value()
               << " aside.";
    return false;
  }
  // On failure the database has already moved and the journal keeps its old name; a later DoInit
  // finds that lone journal and tries again.
  if (has_journal && !file_util::Move(journal, JournalPathFor(aside))) {
    LOG(ERROR) << "Could not set the journal " << journal.value() << " aside.";
    return false;
  }
  LOG(WARNING) << "Damaged database " << database.value() << " set aside as "
               << aside.value();
  return true;
}

bool CopyReplacing(const FilePath& from, const FilePath& to) {
  const FilePath temporary(to.value() + L".tmp");
  if (!file_util::CopyFile(from, temporary)) {
    // A failed copy may leave a partial temporary file.
    file_util::Delete(temporary);
    return false;
  }
  if (!file_util::Move(temporary, to)) {
    file_util::Delete(temporary);
    return false;
  }
  return true;
}

}  // namespace database_files
