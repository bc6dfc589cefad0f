/*
 * Checks the mirror from end to end: the tests write and delete registry values through the public
 * registry calls, then read the files that appear under a temporary home. They don't call
 * DesktopMirror themselves; the registry calls it before returning, so the files can be checked at
 * once. The Exec conversion and KeyFile editing, on which the mirror rests, have tests of their
 * own that need no fixture.
 */
#include "platform/shell/desktop_mirror.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/registry.h"
#include "platform/shell/desktop_exec.h"
#include "platform/shell/key_file.h"
#include "support/file_bytes.h"
#include "support/temp_home.h"

namespace {

const wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  // A marker text instead of an empty one lets a test tell a deleted file from an empty file.
  if (!in)
    return "<missing>";
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using test_support::WriteFileBytes;

// A desktop file's key, "<missing>" when the file or key is not there.
std::string Key(const std::string& path,
                const std::string& group,
                const std::string& key) {
  platform::shell::KeyFile file;
  std::string value;
  // The file is looked for first, so a missing one is reported as such whatever Load answers for
  // it.
  if (ReadFile(path) == "<missing>" || !file.Load(path) ||
      !file.Get(group, key, &value)) {
    return "<missing>";
  }
  return value;
}

// Creates the key if needed; a null name sets its default value, which is where extensions and
// open commands keep theirs.
LSTATUS SetText(HKEY root,
                const std::wstring& path,
                const wchar_t* name,
                const std::wstring& value) {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0,
                                   KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS)
    return status;
  // The size counts two bytes per character and includes the terminator, whatever the size of
  // wchar_t: L"ab" is passed as 6.
  status = RegSetValueExW(key, name, 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * 2));
  RegCloseKey(key);
  return status;
}

// Opens the key without creating it, so a missing key comes back as an error instead of passing
// unnoticed.
LSTATUS DeleteValue(HKEY root, const std::wstring& path, const wchar_t* name) {
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (status != ERROR_SUCCESS)
    return status;
  status = RegDeleteValueW(key, name);
  RegCloseKey(key);
  return status;
}

// Registry and XDG folders in a temporary HOME, put back after.
class DesktopMirrorTest : public testing::Test {
 protected:
  // A fatal failure here skips the test body, which would otherwise build its paths from an empty
  // root, such as /config/autostart.
  void SetUp() override { ASSERT_FALSE(root_.empty()); }

  // This path and those below rely on the temporary home placing the config folder at config and
  // the data folder at data.
  std::string Autostart(const std::string& file) const {
    return root_ + "/config/autostart/" + file;
  }
  std::string Application(const std::string& file) const {
    return root_ + "/data/applications/" + file;
  }
  std::string MimeApps() const { return root_ + "/config/mimeapps.list"; }
  std::string Default(const std::string& type) const {
    return Key(MimeApps(), "Default Applications", type);
  }

  // A ProgID whose open command is the program at |program|.
  void AddProgId(const std::wstring& prog_id, const std::wstring& program) {
    // The keys are spelt Shell\Open while the mirror asks for shell\open, so the lookup has to
    // ignore case. A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(ERROR_SUCCESS,
              SetText(HKEY_CURRENT_USER,
                      L"Software\\Classes\\" + prog_id + L"\\Shell\\Open",
                      L"FriendlyAppName", L"Qirvo Player"));
    ASSERT_EQ(
        ERROR_SUCCESS,
        SetText(HKEY_CURRENT_USER,
                L"Software\\Classes\\" + prog_id + L"\\Shell\\Open\\Command",
                nullptr, L"\"" + program + L"\" --Open=\"%1\""));
  }
  // This write is what triggers the mirror, which reads the ProgID at that moment; call AddProgId
  // first. An empty prog_id withdraws the extension's claim.
  void SetExtension(const std::wstring& extension,
                    const std::wstring& prog_id) {
    ASSERT_EQ(ERROR_SUCCESS,
              SetText(HKEY_CURRENT_USER, L"Software\\Classes\\" + extension,
                      nullptr, prog_id));
  }

  // Must stay above root_, whose initializer calls it: members are initialized in the order of
  // declaration.
  test_support::TempHome home_;
  const std::string root_ = home_.path();
};

TEST(DesktopExecTest, CommandLinesBecomeExecLines) {
  // The splitter eats the quotes of the input, so the output has them only where the argument
  // needs them: the path with a blank gets them back, --Open=%f does not, and the empty argument
  // keeps its pair.
  const struct {
    const wchar_t* command;
    const char* exec;
  } cases[] = {
      {L"\"/opt/qirvo/Qirvo\" --Open=\"%1\"", "/opt/qirvo/Qirvo --Open=%f"},
      {L"\"/opt/my apps/Qirvo\" --autorun", "\"/opt/my apps/Qirvo\" --autorun"},
      {L"/bin/player 100% \"a$b\"", "/bin/player 100%% \"a\\$b\""},
      {L"/bin/player \"say \\\"hi\\\"\"", "/bin/player \"say \\\"hi\\\"\""},
      {L"/bin/player \"\"", "/bin/player \"\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.exec, platform::shell::ExecFromCommandLine(c.command))
        << c.command;
  // The string escapes come on top of the quoting.
  EXPECT_EQ("\"a\\\\$b\"", platform::shell::EscapeDesktopString("\"a\\$b\""));
}

TEST(KeyFileTest, EditsKeepWhatTheyDoNotTouch) {
  // An array, not a pointer to a literal, because mkstemp writes the final name into it.
  char path[] = "/tmp/key_file_test_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  WriteFileBytes(path,
                 "# kept\n[Default Applications]\naudio/mpeg = a.desktop;\n"
                 "text/plain=b.desktop;\n\n[Added Associations]\nx/y=c;\n");
  platform::shell::KeyFile file;
  ASSERT_TRUE(file.Load(path));
  std::string value;
  ASSERT_TRUE(file.Get("Default Applications", "audio/mpeg", &value));
  EXPECT_EQ("a.desktop;", value);
  // The key x/y exists, but in another group, so this shows that lookups stay within the group
  // asked for.
  EXPECT_FALSE(file.Get("Default Applications", "x/y", &value));
  file.Set("Default Applications", "audio/mpeg", "q.desktop;");
  file.Set("Default Applications", "audio/flac", "q.desktop;");
  EXPECT_TRUE(file.Remove("Default Applications", "text/plain"));
  // The second removal finds nothing and must say so; ReleaseType uses that answer to decide
  // whether to save the backup.
  EXPECT_FALSE(file.Remove("Default Applications", "text/plain"));
  file.Set("New", "k", "v");
  ASSERT_TRUE(file.Save(path));
  // The changed line is rewritten in place without the blanks around '=', the new key follows the
  // group's last key ahead of the blank line, and the new group goes to the end after a blank line
  // of its own.
  EXPECT_EQ(
      "# kept\n[Default Applications]\naudio/mpeg=q.desktop;\n"
      "audio/flac=q.desktop;\n\n[Added Associations]\nx/y=c;\n\n[New]\nk=v\n",
      ReadFile(path));
  unlink(path);
  close(fd);
}

// Lines that end in more than one carriage return (a file edited on
// another system): their group and keys are the same, and a value set in
// that group survives a save and a load.
TEST(KeyFileTest, LinesEndingInCarriageReturnsKeepTheirGroup) {
  char path[] = "/tmp/key_file_test_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Both the group header and the key line end in two carriage returns, so stripping just one
  // would leave a stray character in the group name and in the value.
  WriteFileBytes(path, "[Default Applications]\r\r\nx/a=a.desktop;\r\r\n");
  platform::shell::KeyFile file;
  ASSERT_TRUE(file.Load(path));
  std::string value;
  ASSERT_TRUE(file.Get("Default Applications", "x/a", &value));
  EXPECT_EQ("a.desktop;", value);
  file.Set("Default Applications", "x/b", "b.desktop;");
  ASSERT_TRUE(file.Save(path));
  // A second object reads the saved text, which shows that x/b was written where a load finds it,
  // beside x/a in the same group.
  platform::shell::KeyFile reloaded;
  ASSERT_TRUE(reloaded.Load(path));
  EXPECT_TRUE(reloaded.Get("Default Applications", "x/b", &value));
  EXPECT_EQ("b.desktop;", value);
  EXPECT_TRUE(reloaded.Get("Default Applications", "x/a", &value));
  EXPECT_EQ("a.desktop;", value);
  unlink(path);
  close(fd);
}

TEST_F(DesktopMirrorTest, RunValuesAreAutostartEntries) {
  // Someone else's entries stay as they are.
  mkdir((root_ + "/config/autostart").c_str(), 0700);
  WriteFileBytes(Autostart("other.desktop"), "[Desktop Entry]\nExec=other\n");
  // This is the file name the Run value "Mine" maps to, yet it carries no marker, so the mirror
  // may neither overwrite nor remove it.
  WriteFileBytes(Autostart("mine.desktop"), "[Desktop Entry]\nExec=mine\n");

  ASSERT_EQ(ERROR_SUCCESS, SetText(HKEY_CURRENT_USER, kRun, L"Qirvo",
                                   L"\"/opt/my apps/Qirvo\""));
  ASSERT_EQ(ERROR_SUCCESS,
            SetText(HKEY_CURRENT_USER, kRun, L"Mine", L"/bin/mine"));
  // The value name "Qirvo" is lowered for the file name, while the Name key keeps its capital.
  const std::string entry = Autostart("qirvo.desktop");
  EXPECT_EQ("\"/opt/my apps/Qirvo\"", Key(entry, "Desktop Entry", "Exec"));
  EXPECT_EQ("Application", Key(entry, "Desktop Entry", "Type"));
  EXPECT_EQ("Qirvo", Key(entry, "Desktop Entry", "Name"));
  EXPECT_EQ("[Desktop Entry]\nExec=mine\n",
            ReadFile(Autostart("mine.desktop")));

  // Setting the same value again must rewrite the existing entry, which is allowed because it
  // carries the marker.
  ASSERT_EQ(ERROR_SUCCESS, SetText(HKEY_CURRENT_USER, kRun, L"Qirvo",
                                   L"/usr/bin/qirvo --tray"));
  EXPECT_EQ("/usr/bin/qirvo --tray", Key(entry, "Desktop Entry", "Exec"));

  ASSERT_EQ(ERROR_SUCCESS, DeleteValue(HKEY_CURRENT_USER, kRun, L"Qirvo"));
  EXPECT_EQ("<missing>", ReadFile(entry));
  // Deleting the value sets off the clean-up, which must pass over the unmarked file of the same
  // name.
  ASSERT_EQ(ERROR_SUCCESS, DeleteValue(HKEY_CURRENT_USER, kRun, L"Mine"));
  EXPECT_EQ("[Desktop Entry]\nExec=mine\n",
            ReadFile(Autostart("mine.desktop")));
  EXPECT_EQ("[Desktop Entry]\nExec=other\n",
            ReadFile(Autostart("other.desktop")));

  // A Run value of another key path, or in another hive, starts nothing.
  ASSERT_EQ(ERROR_SUCCESS, SetText(HKEY_LOCAL_MACHINE, kRun, L"Qirvo", L"x"));
  // RunOnce differs from Run in the last component of the path; the Local Machine value before it
  // has the right path but the wrong root.
  ASSERT_EQ(
      ERROR_SUCCESS,
      SetText(HKEY_CURRENT_USER, std::wstring(kRun) + L"Once", L"Qirvo", L"x"));
  EXPECT_EQ("<missing>", ReadFile(entry));
}

TEST_F(DesktopMirrorTest, AssociationsAreMimeDefaultsAndRemovalRestores) {
  // The user's file holds a comment, another group and an unrelated type, so the final comparison
  // can prove that all of it survives.
  WriteFileBytes(
      MimeApps(),
      "# the user's\n[Added Associations]\naudio/mpeg=other.desktop;\n"
      "\n[Default Applications]\naudio/mpeg=other.desktop;\n"
      "text/plain=editor.desktop;\n");
  AddProgId(L"Qirvo.MP3", L"/opt/qirvo/Qirvo");
  AddProgId(L"Qirvo.FLAC", L"/opt/qirvo/Qirvo");
  // Written in capitals on purpose: the table has .mp3, and the later calls in lower case must
  // reach the same key.
  SetExtension(L".MP3", L"Qirvo.MP3");
  SetExtension(L".flac", L"Qirvo.FLAC");

  const std::string entry = Application("qirvo.desktop");
  EXPECT_EQ("/opt/qirvo/Qirvo --Open=%f", Key(entry, "Desktop Entry", "Exec"));
  EXPECT_EQ("Qirvo Player", Key(entry, "Desktop Entry", "Name"));
  // Both ProgIDs open with the same program, so they share one entry; the types stand in the order
  // they were claimed.
  EXPECT_EQ("audio/mpeg;audio/flac;", Key(entry, "Desktop Entry", "MimeType"));
  EXPECT_EQ("qirvo.desktop;", Default("audio/mpeg"));
  EXPECT_EQ("qirvo.desktop;", Default("audio/flac"));
  EXPECT_EQ("editor.desktop;", Default("text/plain"));
  EXPECT_EQ("other.desktop;",
            Key(MimeApps(), "Added Associations", "audio/mpeg"));

  // A second claim does not take our own default for the previous one.
  SetExtension(L".mp3", L"Qirvo.MP3");
  // Releasing audio/mpeg brings back other.desktop from the backup. Had the repeated claim above
  // saved qirvo.desktop there, no default would be left to restore.
  SetExtension(L".mp3", L"");
  EXPECT_EQ("other.desktop;", Default("audio/mpeg"));
  EXPECT_EQ("audio/flac;", Key(entry, "Desktop Entry", "MimeType"));

  // No previous default: removal leaves none.
  SetExtension(L".flac", L"");
  EXPECT_EQ("<missing>", Default("audio/flac"));
  EXPECT_EQ("<missing>", ReadFile(entry));
  // The whole text is compared, so the added audio/flac line must be gone and the order of the
  // rest unchanged.
  EXPECT_EQ(
      "# the user's\n[Added Associations]\naudio/mpeg=other.desktop;\n"
      "\n[Default Applications]\naudio/mpeg=other.desktop;\n"
      "text/plain=editor.desktop;\n",
      ReadFile(MimeApps()));
}

TEST_F(DesktopMirrorTest, RemovalKeepsADefaultTheUserChoseSince) {
  AddProgId(L"Qirvo.WAV", L"/opt/qirvo/Qirvo");
  SetExtension(L".wav", L"Qirvo.WAV");
  EXPECT_EQ("qirvo.desktop;", Default("audio/x-wav"));
  // Stands for the user picking another player while the claim is active; the backup still holds
  // the empty default from before.
  WriteFileBytes(MimeApps(),
                 "[Default Applications]\naudio/x-wav=editor.desktop;\n");
  // Deleting the extension key takes the claim back as well.
  ASSERT_EQ(ERROR_SUCCESS,
            RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Classes\\.wav"));
  EXPECT_EQ("editor.desktop;", Default("audio/x-wav"));
  EXPECT_EQ("<missing>", ReadFile(Application("qirvo.desktop")));
  // A new claim keeps the choice of that moment for its removal.
  SetExtension(L".wav", L"Qirvo.WAV");
  EXPECT_EQ("qirvo.desktop;", Default("audio/x-wav"));
  // This ProgID was never registered, so it has no open command and counts as no claim, though the
  // extension still names one. The default then returns to editor.desktop, saved by the second
  // claim.
  SetExtension(L".wav", L"Unknown.Class");
  EXPECT_EQ("editor.desktop;", Default("audio/x-wav"));
}

TEST_F(DesktopMirrorTest, AnEntryOfThatNameThatIsNotOursIsLeftAlone) {
  mkdir((root_ + "/data/applications").c_str(), 0700);
  // Without the marker key this file belongs to someone else, although its name is the one the
  // claim would use.
  WriteFileBytes(Application("qirvo.desktop"),
                 "[Desktop Entry]\nExec=theirs\n");
  AddProgId(L"Qirvo.APE", L"/opt/qirvo/Qirvo");
  SetExtension(L".ape", L"Qirvo.APE");
  EXPECT_EQ("[Desktop Entry]\nExec=theirs\n",
            ReadFile(Application("qirvo.desktop")));
  // The mirror gives up before it reaches the defaults, so the type is not pointed at an entry it
  // doesn't own.
  EXPECT_EQ("<missing>", Default("audio/x-ape"));
}

}  // namespace
