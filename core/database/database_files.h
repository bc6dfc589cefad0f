// The files around a database: SQLite's rollback journal beside it, the
// backup copy, and the names under which a damaged database is set aside.

#ifndef CORE_DATABASE_DATABASE_FILES_H_
#define CORE_DATABASE_DATABASE_FILES_H_

#include <stdint.h>

#include "base/file_path.h"

namespace database_files {

// SQLite's rollback journal of |database|: its path followed by "-journal".
FilePath JournalPathFor(const FilePath& database);

// The size of the file, or -1 when it does not exist or is a folder.
int64_t FileSize(const FilePath& path);

// Renames |database| and its journal (those of them that exist) to a new
// name beside it, "<name>.corrupt-<YYYYMMDD-HHMMSS>[-<n>]", keeping the two
// together so the pair can still be opened. Nothing is deleted. True when
// neither file is left under the old names.
bool SetAside(const FilePath& database);

// Copies |from| to |to| through a temporary file beside |to| that is then
// renamed, so |to| is either the old file or a whole copy.
bool CopyReplacing(const FilePath& from, const FilePath& to);

}  // namespace database_files

#endif  // CORE_DATABASE_DATABASE_FILES_H_
