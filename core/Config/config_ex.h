// The program's typed settings: one fixed table of numbered keys, each with
// its text, type and default, stored in the section "QirvoConfig" of
// "qirvo.ini". Reads answer the stored value or the default; writes go into
// the file in memory, which is written back at most once a second. Packed
// values (a font, a window rectangle, colour lists) are texts with "|"
// between their fields. Data folders whose value is "callback" are
// computed on each request below the fixed drive with the most free space.

#ifndef CORE_CONFIG_CONFIG_EX_H_
#define CORE_CONFIG_CONFIG_EX_H_

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "base/ref_counted.h"
#include "common/singleton_adapter.h"
#include "core/Config/config_key.h"

class AutoSaveFile;

struct ConfigFont {
  std::wstring face;
  int size = 0;
  int weight = 0;
  bool italic = false;
  bool flag2 = false;
  bool flag3 = false;
};

struct ConfigRect {
  int left = -1;
  int top = -1;
  int right = -1;
  int bottom = -1;
};

class ConfigEx : public SingletonAdapter<ConfigEx> {
 public:
  enum ValueType { kNone, kBool, kInt, kInt64, kText };

  // One entry of the key table.
  struct Entry {
    std::wstring key;  // empty for the reserved entries
    ValueType type = kNone;
    bool bool_default = false;
    int int_default = 0;
    int64_t int64_default = 0;
    std::wstring text_default;
  };

  static const wchar_t kCallbackFolder[];  // "callback"

  // Loads the settings file in timer mode (the save timer runs on this
  // thread's message loop). False when the file could not be read: the
  // defaults apply and the first change creates the file. When it was read
  // the configuration applier is made.
  bool Load(const std::wstring& ini_path);

  const Entry& entry(ConfigKey key) const { return entries_[key]; }

  bool GetBool(ConfigKey key);
  int GetInt(ConfigKey key);
  int64_t GetInt64(ConfigKey key);
  std::wstring GetString(ConfigKey key);
  void SetBool(ConfigKey key, bool value);
  void SetInt(ConfigKey key, int value);
  void SetInt64(ConfigKey key, int64_t value);
  void SetString(ConfigKey key, const std::wstring& value);

  // The folder of a folder key, with its trailing separator; "callback"
  // gives the computed default, which is made on disk but never stored.
  std::wstring GetFolder(ConfigKey key, bool use_default);
  std::wstring CreateDefaultFolders(ConfigKey key);

  ConfigFont GetFont(bool use_default);
  void SetFont(const ConfigFont& font);
  ConfigRect GetRect(ConfigKey key);
  void SetRect(ConfigKey key, const ConfigRect& rect);
  std::vector<uint32_t> GetColorList(ConfigKey key, bool use_default);
  void SetColorList(ConfigKey key, const std::vector<uint32_t>& colors);
  static std::wstring ColorListToString(const std::vector<uint32_t>& colors);

  // The settings file; null before Load.
  AutoSaveFile* settings_file() { return file_.get(); }

  // Tests: where the largest free drive is.
  void SetLargestFreeDriveProviderForTesting(
      std::function<std::wstring()> provider);

 private:
  friend struct DefaultSingletonTraits<ConfigEx>;

  ConfigEx();
  ~ConfigEx() override;

  void BuildTable();
  const std::wstring& KeyText(ConfigKey key) const;

  std::vector<Entry> entries_;
  scoped_refptr<AutoSaveFile> file_;
  std::function<std::wstring()> largest_free_drive_;
};

#endif  // CORE_CONFIG_CONFIG_EX_H_
