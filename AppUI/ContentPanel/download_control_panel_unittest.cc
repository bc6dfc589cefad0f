// The download view's control row on the headless screen: its buttons reach
// their owner, the folder label shows the folder with or without its
// prefix, and a click on the folder's text (not beside it) opens the
// folder through the shell.

#include "AppUI/ContentPanel/download_control_panel.h"

#include <string>
#include <vector>

#include "common/path_util.h"
#include "platform/headless.h"
#include "platform/shell.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/radio_box_button.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

using velk_ui::PumpMessages;

// The shell handler is a plain function with no context argument, so it reaches the running
// fixture's list through this pointer. It is null between fixtures.
std::vector<std::wstring>* g_opened = nullptr;

// Keeps the target only and answers TRUE, so the caller takes the folder as opened.
BOOL RecordOpen(PlatformShellRequestKind kind,
                LPCWSTR target,
                LPCWSTR arguments,
                LPCWSTR directory,
                INT show) {
  g_opened->push_back(target);
  return TRUE;
}

// Writes each call as a word into one list, so a test can check both which calls came and their
// order. The fixture's settings service writes into the same list.
class Owner : public DownloadControlPanel::Owner {
 public:
  void OnStatusRadioSelected(velk_ui::RadioBoxButton* button) override {
    calls.push_back("radio " + std::string(button->element_name()));
  }
  void OnDownloadAllClicked(velk_ui::Control*) override {
    calls.push_back("all");
  }
  void OnPauseAllClicked(velk_ui::Control*) override {
    calls.push_back("pause");
  }
  void OnChangeDirectoryClicked(velk_ui::Control*) override {
    calls.push_back("change");
  }
  std::vector<std::string> calls;
};

class DownloadControlPanelTest : public velk_ui::WidgetTest {
 protected:
  DownloadControlPanelTest() {
    g_opened = &opened_;
    PlatformSetShellExecuteHandler(RecordOpen);
    velk_ui::WidgetSkin skin;
    // Element names match those the panel gives its controls. The narrowest button is 20 wide, so
    // the default click at x = 5 lands inside each of them.
    skin.elements =
        "<P Name=\"DownloadControlPanel\" Position=\"0,0,400,80\">"
        "<G Name=\"DownloadStatusRadioGroup\" Position=\"0,0,160,40\">"
        "<R Name=\"DownloadedRadio\" Position=\"0,5,70,35\"/>"
        "<R Name=\"DownloadingRadio\" Position=\"80,5,150,35\"/>"
        "</G>"
        "<B Name=\"DownloadAllButton\" Position=\"160,5,180,35\"/>"
        "<B Name=\"PauseAllButton\" Position=\"185,5,205,35\"/>"
        "<L Name=\"DownloadDirectoryLabel\" Position=\"0,40,400,70\"/>"
        "<B Name=\"ChangeDownloadDirectoryButton\" Position=\"335,5,365,35\"/>"
        "<B Name=\"OpenDownloadConfigureButton\" Position=\"370,5,398,35\"/>"
        "</P>";
    LoadSkin(skin);
    folder_path_ = folder_.WidePath("songs");
    // The folder must exist on disk, because the tests go through the real OpenFolderInExplorer
    // and expect a missing folder to open nothing.
    CreateDirectoryW(folder_path_.c_str(), nullptr);
    DownloadControlPanel::Services services;
    // Reads the member at each call, so a test changes the folder by assigning folder_path_.
    services.read_folder = [this] { return folder_path_; };
    services.open_folder = [](const std::wstring& folder) {
      return OpenFolderInExplorer(folder);
    };
    services.open_settings = [this] { owner_.calls.push_back("settings"); };
    panel_ = new DownloadControlPanel(&owner_, services);
    panel_->set_element_name("DownloadControlPanel");
    ShowWindowWith({panel_});
  }
  ~DownloadControlPanelTest() override {
    // The window goes first: its panel holds a pointer to owner_ and lambdas that use this
    // fixture, and window_, a base class member, would otherwise outlive them.
    window_.reset();
    PlatformSetShellExecuteHandler(nullptr);
    g_opened = nullptr;
  }
  // Clicks x from the control's left edge at half its height, then handles the messages. The clock
  // moves on so that the next click does not pair with this one as a double click.
  void Click(velk_ui::Control* control, int x = 5) {
    const POINT at = ScreenPoint(control, x, control->GetHeight() / 2);
    PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
    PumpMessages();
    PlatformAdvanceClock(1000);
  }

  Owner owner_;
  std::wstring folder_path_;
  std::vector<std::wstring> opened_;
  DownloadControlPanel* panel_ = nullptr;  // Owned by the window.
};

TEST_F(DownloadControlPanelTest, ButtonsReachTheirOwner) {
  Click(panel_->downloading_radio());
  Click(panel_->downloaded_radio());
  Click(panel_->download_all_button());
  Click(panel_->pause_all_button());
  Click(panel_->change_directory_button());
  Click(panel_->settings_button());
  // Both radio clicks change the selection, so both are reported. The second one leaves the
  // downloaded radio selected.
  EXPECT_EQ((std::vector<std::string>{"radio DownloadingRadio",
                                      "radio DownloadedRadio", "all", "pause",
                                      "change", "settings"}),
            owner_.calls);
  EXPECT_TRUE(panel_->downloaded_radio()->selected());
  EXPECT_FALSE(panel_->downloading_radio()->selected());
}

TEST_F(DownloadControlPanelTest, TheFolderTextShowsAndOpensTheFolder) {
  velk_ui::Label* label = panel_->directory_label();
  // This text comes from the panel's constructor.
  EXPECT_EQ(L"下载目录：" + folder_path_, label->GetText());
  panel_->OnConfigChanged();
  EXPECT_EQ(folder_path_, label->GetText());
  panel_->UpdateDirectoryLabel();
  EXPECT_EQ(L"下载目录：" + folder_path_, label->GetText());

  // Right-aligned: the text ends at the label's right edge; its left part
  // holds no text when the text is shorter than the label.
  folder_path_ = folder_.WidePath("s");
  CreateDirectoryW(folder_path_.c_str(), nullptr);
  panel_->OnConfigChanged();
  PumpMessages();
  const RECT text = label->text_rect();
  // Stops the test if the text reaches the left edge, since the click at x = 1 would then hit it
  // and prove nothing.
  ASSERT_GT(text.left, 2);
  Click(label, 1);
  EXPECT_TRUE(opened_.empty());
  Click(label, (text.left + text.right) / 2);
  EXPECT_EQ(std::vector<std::wstring>{folder_path_}, opened_);

  // A folder that is gone opens nothing.
  RemoveDirectoryW(folder_path_.c_str());
  // The label still shows the old path, so the click reaches the panel; the count stays at the one
  // folder opened before.
  Click(label, (text.left + text.right) / 2);
  EXPECT_EQ(1u, opened_.size());
}

}  // namespace
