// The song center's dialogs on the desktop's choosers: what the person
// chooses reaches the song center as paths.

#include "AppControl/file_dialogs/desktop_file_dialogs.h"

#include <memory>
#include <string>
#include <vector>

#include "core/songcenter/local_music_file_tool.h"
#include "gtest/gtest.h"
#include "platform/commdlg.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

// The person at the desktop's chooser: answers each request with the next
// answer, and keeps the requests.
struct DialogPerson {
  std::vector<std::wstring> answers;  // Double-NUL lists; "" cancels.
  std::vector<PLATFORM_CHOOSER_REQUEST> seen;
  std::vector<std::wstring> filters;
  std::vector<std::wstring> titles;

  static LPCWSTR Answer(const PLATFORM_CHOOSER_REQUEST* request,
                        DWORD* filter_index,
                        void* context) {
    auto* person = static_cast<DialogPerson*>(context);
    // Stored before the answer is chosen, so a cancelled request counts as seen too. The filter
    // text is copied separately below instead of relying on the request's pointer later.
    person->seen.push_back(*request);
    std::wstring filters;
    // Steps over each string and its terminator until an empty string ends the list. Label and
    // pattern are joined with bars, so the whole list can be compared as one string.
    for (LPCWSTR at = request->filters; *at; at += wcslen(at) + 1)
      filters += std::wstring(at) + L"|";
    person->filters.push_back(filters);
    person->titles.push_back(request->title);
    // The request was stored above, so the first one has turn 0. Running out of answers cancels,
    // just as an empty answer does.
    size_t turn = person->seen.size() - 1;
    if (turn >= person->answers.size() || person->answers[turn].empty())
      return nullptr;
    // Points into the answers, which must stay alive and unchanged while the chooser reads the
    // text.
    return person->answers[turn].c_str();
  }
};

TEST(DesktopFileDialogsTest, TheSongCentersDialogsAnswerWithTheChosenPaths) {
  test_support::TempFolder folder;
  test_support::WriteFileBytes(folder.Path("a.mp3"), "a");
  test_support::WriteFileBytes(folder.Path("b.flac"), "b");
  const std::wstring a = folder.WidePath("a.mp3"),
                     b = folder.WidePath("b.flac");
  DialogPerson person;
  // Each path carries its own NUL and c_str() supplies the closing one, so the first answer reads
  // as a, b and the end of the list.
  person.answers = {a + L'\0' + b + L'\0', folder.WidePath("albums") + L'\0',
                    L""};
  PlatformSetChooserHandler(&DialogPerson::Answer, &person);
  LocalMusicFileTool tool({}, nullptr, std::make_shared<ScriptedFileDialogs>());
  // Takes the place of the scripted dialogs given at construction, so the calls below reach the
  // desktop's choosers.
  tool.SetDialogs(std::make_shared<DesktopFileDialogs>());

  std::vector<std::wstring> paths;
  ASSERT_TRUE(tool.ShowAddFilesDialog(nullptr, &paths));
  EXPECT_EQ((std::vector<std::wstring>{a, b}), paths);
  std::wstring chosen;
  ASSERT_TRUE(tool.ShowSelectFolderDialog(nullptr, &chosen));
  // The tool's result ends in a slash that the chooser's answer did not have.
  EXPECT_EQ(folder.WidePath("albums") + L"/", chosen);
  // The third answer is empty, so the chooser returns null and the tool reports false.
  EXPECT_FALSE(tool.ShowSelectFolderDialog(nullptr, &chosen));
  // Cleared while the person still exists, since the handler was given its address.
  PlatformSetChooserHandler(nullptr, nullptr);

  ASSERT_EQ(3u, person.seen.size());
  EXPECT_EQ(PLATFORM_CHOOSE_FILES, person.seen[0].kind);
  EXPECT_TRUE(person.seen[0].multiple);
  EXPECT_EQ(L"添加文件", person.titles[0]);
  // The audio filters in their order, the supported types first.
  EXPECT_EQ(0u,
            person.filters[0].find(
                L"支持的音频文件|*.mp3;*.ape;*.flac;*.m4a;*.wav;*.wma;*.cue|"));
  EXPECT_EQ(PLATFORM_CHOOSE_FOLDER, person.seen[1].kind);
}

}  // namespace
