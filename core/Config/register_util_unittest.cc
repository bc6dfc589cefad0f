/*
 * Runs RegisterUtil against a registry kept in a temporary folder and reads the resulting keys
 * back. Most tests set up what a user had before, switch the default player on and off, and
 * compare the values after each step. The others cover the application's registration, the name
 * helpers and the desktop's own default list. The fixture redirects the configuration and data
 * folders before the utility is first used, so the user's real settings stay out of it.
 */
#include "core/Config/register_util.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/at_exit.h"
#include "base/registry.h"
#include "gtest/gtest.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

// A fixed path, so the expected commands and icon texts do not depend on where the test program
// lies.
const wchar_t kProgram[] = L"/opt/qirvo/Qirvo";
const wchar_t kMp3[] = L"Software\\Classes\\.MP3";
const wchar_t kMp3Choice[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.MP3"
    L"\\UserChoice";
const wchar_t kMp3List[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.MP3"
    L"\\OpenWithList";

// "<missing>" for a key or value that is not there.
std::wstring Read(HKEY root, const wchar_t* path, const wchar_t* name) {
  // Opened for reading only, so a check cannot create the key it looks for.
  base::win::RegKey key;
  if (key.Open(root, path, KEY_READ) != ERROR_SUCCESS)
    return L"<missing>";
  std::wstring value;
  if (key.ReadValue(name, &value) != ERROR_SUCCESS)
    return L"<missing>";
  return value;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  if (!in)
    return "<missing>";
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(HKEY root,
           const wchar_t* path,
           const wchar_t* name,
           const wchar_t* value) {
  base::win::RegKey key(root, path, KEY_ALL_ACCESS);
  // A fatal failure here returns from this helper only; the calling test goes on, with the failure
  // recorded.
  ASSERT_TRUE(key.Valid());
  ASSERT_EQ(ERROR_SUCCESS, key.WriteValueString(name, value));
}

bool KeyExists(HKEY root, const wchar_t* path) {
  base::win::RegKey key;
  return key.Open(root, path, KEY_READ) == ERROR_SUCCESS;
}

class RegisterUtilTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_dir_.empty());
    // The fixture's members are built before SetUp runs, so the environment already points to the
    // temporary folder when the utility is obtained.
    util_ = RegisterUtil::GetInstance();
    util_->SetProgramPathForTesting(kProgram);
  }

  // Declared first, so it exists before the singleton is created. Each test has its own manager,
  // so a program path set in one test does not reach the next.
  base::AtExitManager exit_manager_;
  // On a memory file system when there is one: every registry change is
  // flushed to disk.
  test_support::TempFolder folder_{test_support::kMemoryFolder};
  // Must stay below folder_ and above the two environment members: members are built in order of
  // declaration, and each of these uses the one before.
  const std::string temp_dir_ = folder_.path();
  test_support::ScopedEnvironment config_home_{"XDG_CONFIG_HOME", temp_dir_};
  test_support::ScopedEnvironment data_home_{"XDG_DATA_HOME",
                                             temp_dir_ + "/data"};
  RegisterUtil* util_ = nullptr;
};

TEST_F(RegisterUtilTest, DefaultPlayerOnACleanProfileAndBack) {
  EXPECT_FALSE(util_->IsDefaultPlayer());
  util_->SetDefaultPlayer(true);
  EXPECT_TRUE(util_->IsDefaultPlayer());
  EXPECT_EQ(L"Qirvo.MP3", Read(HKEY_CURRENT_USER, kMp3, nullptr));
  // The key had no default value before, so there was nothing to back up.
  EXPECT_EQ(L"<missing>",
            Read(HKEY_CURRENT_USER, kMp3, L"QirvoFileTypeBackup"));
  EXPECT_EQ(L"MPEG Audio Layer 3压缩音频文件",
            Read(HKEY_CLASSES_ROOT, L"Qirvo.MP3", nullptr));
  EXPECT_EQ(L"/opt/qirvo/Qirvo,3",
            Read(HKEY_CURRENT_USER,
                 L"Software\\Classes\\Qirvo.MP3\\DefaultIcon", nullptr));
  EXPECT_EQ(
      L"\"/opt/qirvo/Qirvo\" --Open=\"%1\"",
      Read(HKEY_CURRENT_USER,
           L"Software\\Classes\\Qirvo.FLAC\\Shell\\Open\\Command", nullptr));
  EXPECT_EQ(L"Qirvo.MP3", Read(HKEY_CURRENT_USER, kMp3Choice, L"Progid"));
  // On an empty list the first free letter is a, which also becomes the whole MRUList.
  EXPECT_EQ(L"Qirvo", Read(HKEY_CURRENT_USER, kMp3List, L"a"));
  EXPECT_EQ(L"a", Read(HKEY_CURRENT_USER, kMp3List, L"MRUList"));
  // Types without the flag are never touched.
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L".MP1"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Qirvo.OGG"));

  util_->SetDefaultPlayer(false);
  EXPECT_FALSE(util_->IsDefaultPlayer());
  // Without a backup the default value is emptied, not deleted, so the result is an empty string
  // and not "<missing>".
  EXPECT_EQ(L"", Read(HKEY_CURRENT_USER, kMp3, nullptr));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Qirvo.MP3"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Classes\\Qirvo.MP3"));
  // The choice key is created anew during removal, but no Progid is written because there was no
  // earlier choice.
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kMp3Choice));
  EXPECT_EQ(L"<missing>", Read(HKEY_CURRENT_USER, kMp3Choice, L"Progid"));
  EXPECT_EQ(L"<missing>", Read(HKEY_CURRENT_USER, kMp3List, L"a"));
  EXPECT_EQ(L"", Read(HKEY_CURRENT_USER, kMp3List, L"MRUList"));
}

// The user's previous player comes back after the program was the default,
// even when the default-player operation ran twice.
TEST_F(RegisterUtilTest, RemovalRestoresThePreviousDefaults) {
  Write(HKEY_CURRENT_USER, kMp3, nullptr, L"Other.mp3");
  Write(HKEY_CURRENT_USER, kMp3Choice, L"Progid", L"Other.mp3");
  // Letters a and b are taken, with b the more recent, so the program has to be given c and placed
  // in front.
  Write(HKEY_CURRENT_USER, kMp3List, L"a", L"first.exe");
  Write(HKEY_CURRENT_USER, kMp3List, L"b", L"second.exe");
  Write(HKEY_CURRENT_USER, kMp3List, L"MRUList", L"ba");

  util_->SetDefaultPlayer(true);
  // The second call finds our own ProgID in place. It must keep "Other.mp3" as the backup and must
  // not list the program twice.
  util_->SetDefaultPlayer(true);
  EXPECT_TRUE(util_->IsDefaultPlayer());
  EXPECT_EQ(L"Other.mp3",
            Read(HKEY_CURRENT_USER, kMp3, L"QirvoFileTypeBackup"));
  EXPECT_EQ(L"Other.mp3",
            Read(HKEY_CURRENT_USER, kMp3Choice, L"QirvoProgidBack"));
  EXPECT_EQ(L"Qirvo", Read(HKEY_CURRENT_USER, kMp3List, L"c"));
  EXPECT_EQ(L"cba", Read(HKEY_CURRENT_USER, kMp3List, L"MRUList"));

  util_->SetDefaultPlayer(false);
  EXPECT_EQ(L"Other.mp3", Read(HKEY_CURRENT_USER, kMp3, nullptr));
  // Both backups are gone after use, so a later round starts from the user's current choice.
  EXPECT_EQ(L"<missing>",
            Read(HKEY_CURRENT_USER, kMp3, L"QirvoFileTypeBackup"));
  EXPECT_EQ(L"Other.mp3", Read(HKEY_CURRENT_USER, kMp3Choice, L"Progid"));
  EXPECT_EQ(L"<missing>",
            Read(HKEY_CURRENT_USER, kMp3Choice, L"QirvoProgidBack"));
  EXPECT_EQ(L"ba", Read(HKEY_CURRENT_USER, kMp3List, L"MRUList"));
  EXPECT_EQ(L"<missing>", Read(HKEY_CURRENT_USER, kMp3List, L"c"));
}

// A choice the user made after the program took over is not undone.
TEST_F(RegisterUtilTest, RemovalKeepsALaterUserChoice) {
  util_->SetDefaultPlayer(true);
  // Stands for the user picking another player in Explorer while the program is the default. The
  // removal sees a Progid that is not ours and leaves it.
  Write(HKEY_CURRENT_USER, kMp3Choice, L"Progid", L"Newer.mp3");
  util_->SetDefaultPlayer(false);
  EXPECT_EQ(L"Newer.mp3", Read(HKEY_CURRENT_USER, kMp3Choice, L"Progid"));
}

// The desktop's own defaults follow: the program's desktop entry becomes the
// default for the audio types, and the previous defaults come back.
TEST_F(RegisterUtilTest, DefaultPlayerReachesTheDesktop) {
  const std::string mime_apps = temp_dir_ + "/mimeapps.list";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // utility runs. Only audio/mpeg has an earlier default; the other types start without one.
  std::ofstream(mime_apps) << "[Default Applications]\n"
                              "audio/mpeg=other.desktop;\n";
  const char* const kTypes[] = {"audio/mpeg",  "audio/mp4",   "audio/x-ms-wma",
                                "audio/x-wav", "audio/x-ape", "audio/flac"};
  util_->SetDefaultPlayer(true);
  // Repeated so that the earlier desktop default must also survive a second association.
  util_->SetDefaultPlayer(true);
  std::string text = ReadText(mime_apps);
  for (const char* type : kTypes)
    EXPECT_NE(std::string::npos,
              text.find(std::string(type) + "=qirvo.desktop;\n"))
        << type << "\n"
        << text;
  std::string entry = ReadText(temp_dir_ + "/data/applications/qirvo.desktop");
  // The desktop entry carries the registry's open command in its own form: the quoted "%1" has
  // become %f.
  EXPECT_NE(std::string::npos,
            entry.find("\nExec=/opt/qirvo/Qirvo --Open=%f\n"))
      << entry;

  util_->SetDefaultPlayer(false);
  // Comparing the whole file also proves that the entries added for types without an earlier
  // default are gone.
  EXPECT_EQ("[Default Applications]\naudio/mpeg=other.desktop;\n",
            ReadText(mime_apps));
  EXPECT_EQ("<missing>",
            ReadText(temp_dir_ + "/data/applications/qirvo.desktop"));
}

TEST_F(RegisterUtilTest, ProgIdInsideALongerTextIsOursOnlyForTheBackup) {
  // The value contains our ProgID but is longer. BackupFileTypes searches for it inside the text
  // and so reports success without a change, while IsDefaultPlayer compares the whole value and
  // says no.
  Write(HKEY_CURRENT_USER, kMp3, nullptr, L"Qirvo.MP3.old");
  // Row 2 is MP3, so this index depends on the order of the table.
  const RegisterUtil::FileType& mp3 = RegisterUtil::kFileTypes[2];
  EXPECT_TRUE(util_->BackupFileTypes(mp3, HKEY_CURRENT_USER,
                                     RegisterUtil::kClassesPrefix));
  EXPECT_EQ(L"Qirvo.MP3.old", Read(HKEY_CURRENT_USER, kMp3, nullptr));
  EXPECT_EQ(L"<missing>",
            Read(HKEY_CURRENT_USER, kMp3, L"QirvoFileTypeBackup"));
  EXPECT_FALSE(util_->IsDefaultPlayer());
}

TEST_F(RegisterUtilTest, ApplicationRegistrationAndRemoval) {
  const wchar_t kOpen[] = L"Applications\\Qirvo\\Shell\\Open";
  EXPECT_TRUE(util_->RegisterApplication());
  EXPECT_EQ(L"使用 Qirvo 播放(&O)", Read(HKEY_CLASSES_ROOT, kOpen, nullptr));
  EXPECT_EQ(L"Qirvo音乐播放器",
            Read(HKEY_CLASSES_ROOT, kOpen, L"FriendlyAppName"));
  EXPECT_EQ(L"\"/opt/qirvo/Qirvo\" --Open=\"%1\"",
            Read(HKEY_CLASSES_ROOT,
                 L"Applications\\Qirvo\\Shell\\Open\\Command", nullptr));

  // An existing registration is left as it is.
  util_->SetProgramPathForTesting(L"/elsewhere/Qirvo");
  // The file name is the same in both folders, so the call finds the first registration and
  // succeeds without writing the new path.
  EXPECT_TRUE(util_->RegisterApplication());
  EXPECT_EQ(L"\"/opt/qirvo/Qirvo\" --Open=\"%1\"",
            Read(HKEY_CLASSES_ROOT,
                 L"Applications\\Qirvo\\Shell\\Open\\Command", nullptr));

  EXPECT_TRUE(util_->UnregisterApplication());
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"Applications\\Qirvo"));
  // The shared parent key must outlive the removal of the program's own entry.
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"Applications"));
}

TEST(RegisterUtilNamesTest, ExtensionKeysAndProgIds) {
  EXPECT_EQ(L".MP3", RegisterUtil::MakeExtensionKey(L"MP3"));
  EXPECT_EQ(L".MP3", RegisterUtil::MakeExtensionKey(L".MP3"));
  EXPECT_EQ(L"Qirvo.FLAC", RegisterUtil::MakeProgId(L"FLAC"));
  EXPECT_EQ(30u, RegisterUtil::kFileTypeCount);
  int flagged = 0;
  for (const RegisterUtil::FileType& row : RegisterUtil::kFileTypes)
    flagged += row.default_player ? 1 : 0;
  // Changing a default_player flag in the table changes this count. The flagged rows are MP3, M4A,
  // WMA, WAV, APE, FLAC and CUE.
  EXPECT_EQ(7, flagged);
}

}  // namespace
