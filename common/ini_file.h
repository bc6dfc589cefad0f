// The program's ini files: sections of keys with values, and comment lines,
// held as wide text and written back whole. Reads the ANSI code page, UTF-8
// and UTF-16LE (told apart by the byte-order mark); writes ANSI, or UTF-16LE
// with its mark when the file had a mark or holds text the ANSI code page
// can't represent.
//
// Section names and keys keep the text they were created with and sort by
// UTF-16 code unit; lookups fold ASCII letters only and take the first match
// in that order, so "[SEC]" and "[Sec]" are two sections and a lookup of
// either finds "SEC".
//
// No lock of its own: share one through AutoSaveFile.

#ifndef COMMON_INI_FILE_H_
#define COMMON_INI_FILE_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

class CIniFile {
 public:
  enum Encoding { kAnsi = 0, kUtf16Le = 1, kUtf8 = 2 };

  // Orders texts by their UTF-16 code units (wide text holds code points
  // here, and characters above U+FFFF sort below U+E000..U+FFFF in UTF-16).
  struct Utf16Less {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
  };

  typedef std::map<std::wstring, std::wstring, Utf16Less> KeyMap;
  struct Section {
    KeyMap keys;
    std::vector<std::wstring> comments;
  };
  typedef std::map<std::wstring, Section, Utf16Less> SectionMap;

  // An empty ini over |path|; the disk is not touched.
  explicit CIniFile(const std::wstring& path);
  virtual ~CIniFile();

  // kUtf16Le for a file starting FF FE, kUtf8 for EF BB BF, else (also for
  // a file that can't be read) kAnsi.
  static int DetectEncoding(const std::wstring& path);

  // Adds the file's sections, keys and comments to what the ini holds.
  // A line starting with a character that can't be printed is skipped.
  // False when the file can't be read or the ini holds no section after.
  bool Load();
  // Replaces the file with the whole ini: written beside it and renamed
  // into place, so a failed save leaves the old file. False when the file
  // could not be written.
  bool Save();

  SectionMap::iterator FindSection(const std::wstring& name);
  SectionMap::const_iterator FindSection(const std::wstring& name) const;
  bool HasKey(const std::wstring& section, const std::wstring& key) const;
  std::wstring GetString(const std::wstring& section,
                         const std::wstring& key,
                         const std::wstring& default_value) const;
  // The stored text's leading decimal number (0 when it has none), or
  // |default_value| when the key is missing.
  int GetInt(const std::wstring& section,
             const std::wstring& key,
             int default_value) const;
  // Adds the section or key when no folded match exists; an existing key
  // keeps its text and takes the new value. Always true.
  bool SetValue(const std::wstring& section,
                const std::wstring& key,
                const std::wstring& value);

  std::unique_ptr<CIniFile> Clone() const;

  const std::wstring& path() const { return path_; }
  int encoding() const { return encoding_; }
  const std::vector<std::wstring>& header_comments() const {
    return header_comments_;
  }
  const SectionMap& sections() const { return sections_; }

 private:
  CIniFile(const CIniFile& other) = default;
  CIniFile& operator=(const CIniFile&) = delete;

  void ParseLine(std::wstring line, std::wstring* current_section);
  std::wstring ToText() const;

  std::wstring path_;
  int encoding_;
  std::vector<std::wstring> header_comments_;
  SectionMap sections_;
};

#endif  // COMMON_INI_FILE_H_
