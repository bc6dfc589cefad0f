// A module the program cannot load from its folder is told once, naming the
// module's file and path; one that loads is not told. The toast centre asks
// about the codec module when a song is not recognized and about the browser
// module when a page cannot be shown.

#include "AppUI/Form/module_notices.h"

#include <string>
#include <vector>

#include "AppUI/ContentPanel/web_interface.h"
#include "AppUI/Form/ui_toast_center.h"
#include "common/path_util.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using test_support::TempFolder;

struct Toasts {
  ModuleNotices::ToastFunction Function() {
    return [this](const std::wstring& text, int ms) {
      EXPECT_EQ(ModuleNotices::kNoticeMs, ms);
      texts.push_back(text);
    };
  }
  std::vector<std::wstring> texts;
};

bool Holds(const std::wstring& text, const std::wstring& part) {
  return text.find(part) != std::wstring::npos;
}

TEST(ModuleNoticesTest, AModuleThatCannotLoadIsToldOnceWithItsPath) {
  TempFolder folder;
  // Bytes that are no shared object: present, yet the loader refuses them.
  ASSERT_TRUE(test_support::WriteFileBytes(folder.Path("broken.so"),
                                           std::string(512, '\x7f')));
  struct Case {
    const wchar_t* file;
    const wchar_t* problem;
  } const cases[] = {
      {L"decoder.so", L"找不到文件"},
      {L"broken.so", L"无法加载文件"},
  };
  Toasts toasts;
  ModuleNotices notices(test_support::Wide(folder.path()), toasts.Function());
  for (const Case& c : cases) {
    toasts.texts.clear();
    EXPECT_TRUE(notices.Check(L"解码组件", c.file)) << c.file;
    EXPECT_FALSE(notices.Check(L"解码组件", c.file)) << c.file;
    ASSERT_EQ(1u, toasts.texts.size()) << c.file;
    const std::wstring& text = toasts.texts[0];
    EXPECT_TRUE(Holds(text, L"解码组件")) << text;
    EXPECT_TRUE(Holds(text, c.problem)) << text;
    EXPECT_TRUE(Holds(text, test_support::Wide(folder.path()) + L"/" + c.file))
        << text;
  }
}

TEST(ModuleNoticesTest, AModuleThatLoadsIsNotTold) {
  // The system filters' module lies beside the test, as beside the program.
  Toasts toasts;
  ModuleNotices notices(GetModuleDirectory(), toasts.Function());
  EXPECT_FALSE(notices.Check(L"系统组件", L"quartz.so"));
  EXPECT_TRUE(toasts.texts.empty());
}

TEST(ModuleNoticesTest, TheToastCentreAsksAboutTheModuleTheFailureNeeds) {
  TempFolder empty;
  Toasts toasts;
  UIToastCenter center(nullptr, toasts.Function(),
                       test_support::Wide(empty.path()));
  // Every song after the first fails the same way: one notice.
  center.OnUnrecognizedMedia(1);
  center.OnUnrecognizedMedia(2);
  center.OnBrowserModuleMissing();
  center.OnBrowserModuleMissing();
  ASSERT_EQ(2u, toasts.texts.size());
  EXPECT_TRUE(Holds(toasts.texts[0], empty.WidePath("decoder.so")))
      << toasts.texts[0];
  EXPECT_TRUE(Holds(toasts.texts[1], empty.WidePath("webbrowser.so")))
      << toasts.texts[1];
}

// The first pages are made before the window registers its toasts: a
// module found missing then is still told once the toasts listen.
TEST(ModuleNoticesTest, ABrowserModuleFoundMissingBeforeTheToastsListenIsTold) {
  TempFolder empty;
  Toasts toasts;
  UIToastCenter center(nullptr, toasts.Function(),
                       test_support::Wide(empty.path()));
  WebInterface bridge;
  bridge.NotifyBrowserModuleMissing();
  bridge.AddWebAction(&center);
  bridge.RemoveWebAction(&center);
  ASSERT_EQ(1u, toasts.texts.size());
  EXPECT_TRUE(Holds(toasts.texts[0], empty.WidePath("webbrowser.so")))
      << toasts.texts[0];
}

}  // namespace
