// Makes the program the player the shell uses for its audio file types, and
// takes that back: the application's open command, one ProgID per file
// type, the file types' own keys (with a backup of what they named before)
// and Explorer's per-user choices (with a backup of the previous choice).
// Restoring puts the user's previous defaults back.

#ifndef CORE_CONFIG_REGISTER_UTIL_H_
#define CORE_CONFIG_REGISTER_UTIL_H_

#include <string>

#include "common/singleton_adapter.h"
#include "platform/registry.h"

namespace base {
namespace win {
class RegKey;
}
}  // namespace base

class RegisterUtil : public SingletonAdapter<RegisterUtil> {
 public:
  // One audio file type of the program's table.
  struct FileType {
    const wchar_t* extension;  // upper case, without the dot
    const wchar_t* description;
    const wchar_t* icon_index;
    bool default_player;  // only these rows are ever written or removed
  };
  static const FileType kFileTypes[30];
  static const size_t kFileTypeCount;

  static const wchar_t kClassesPrefix[];  // "Software\Classes\"
  static const wchar_t kFileExtsPath[];

  bool RegisterApplication();
  bool UnregisterApplication();

  // Always true.
  bool AssociateAllTypes();
  bool DisassociateAllTypes();

  // True when every flagged type's per-user key names our ProgID exactly.
  bool IsDefaultPlayer();
  void SetDefaultPlayer(bool set);

  bool WriteOpenVerb(base::win::RegKey* key);
  bool WriteProgId(HKEY root, const FileType& row, const std::wstring& prefix);
  void DeleteProgId(const std::wstring& prefix, const FileType& row, HKEY root);
  bool BackupFileTypes(const FileType& row,
                       HKEY root,
                       const std::wstring& prefix);
  bool RestoreFileTypes(const FileType& row, const std::wstring& prefix);
  void RestoreFileTypeValue(const std::wstring& prog_id,
                            base::win::RegKey* key);
  bool AssociateExplorerFileExt(const FileType& row);
  bool RestoreExplorerFileExt(const FileType& row);
  void DeleteKeyTree(HKEY root, const std::wstring& path);

  static std::wstring MakeExtensionKey(const std::wstring& extension);
  static std::wstring MakeProgId(const std::wstring& extension);

  const std::wstring& program_path() const { return program_path_; }
  std::wstring program_file_name() const;

  // Tests: another program path.
  void SetProgramPathForTesting(const std::wstring& path);

 private:
  friend struct DefaultSingletonTraits<RegisterUtil>;

  RegisterUtil();
  ~RegisterUtil() override;

  void DeleteKeyTree(HKEY root, const std::wstring& path, int depth);
  std::wstring OpenCommand() const;

  std::wstring program_path_;
};

#endif  // CORE_CONFIG_REGISTER_UTIL_H_
