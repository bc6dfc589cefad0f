// The download view on a headless window over the real download manager,
// which fetches songs from the services' stand-in: rows move from the
// running list to the finished one with their progress, a running download
// pauses and resumes from its row, a failed one says so, a song keeps one
// row however often it is reported, and the folder opens through the
// shell.

#include "AppUI/ContentPanel/download_list_panel.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AppUI/ContentPanel/download_row_actions.h"
#include "AppUI/ListPanelBase/list_guid_panel.h"
#include "AppUI/ListPanelBase/song_list_colors.h"
#include "common/path_util.h"
#include "core/download/download_manager.h"
#include "core/download/online_test_util.h"
#include "core/playlist/playlist_manager.h"
#include "platform/headless.h"
#include "platform/shell.h"
#include "support/display_backend.h"
#include "support/screenshot.h"
#include "ui_framework/core/windows/form.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/buttons/radio_box_button.h"
#include "ui_framework/widgets/buttons/radio_group.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/testing/widget_test_util.h"
#include "ui_framework/widgets/track_bar/track_bar_control.h"

namespace {

using online_test::MakeMp3;
using online_test::OnlineWorld;
using service_standin::Fault;
using service_standin::FaultKind;
using velk_ui::PumpMessages;

const int kDownloadRow = 34;

std::vector<std::wstring>* g_download_opened = nullptr;

BOOL RecordDownloadOpen(PlatformShellRequestKind,
                        LPCWSTR target,
                        LPCWSTR,
                        LPCWSTR,
                        INT) {
  g_download_opened->push_back(target);
  return TRUE;
}

std::string Id(long id) {
  return std::to_string(id);
}

// The rows' tools stand at fixed places of the title cell.
std::string DownloadPanelSkin() {
  const std::string row =
      "<C Name=\"ListLikeCheck\" Position=\"0,9,16,25\"/>"
      "<L Name=\"SkipLabel_SongName\" Position=\"31,9,100,25\"/>"
      "<C Name=\"SkipButton_Download\" Position=\"100,9,116,25\"/>"
      "<B Name=\"SkipButton_Delete\" Position=\"120,9,136,25\"/>";
  auto list = [&row](const char* wrapper, const char* node) {
    return std::string("<P Name=\"") + wrapper +
           "\" Position=\"0,40,400,300\">"
           "<H Name=\"ListHead\" Position=\"0,0,390,24\"/>"
           "<T Name=\"DownloadTreeView\" Position=\"0,24,390,260\">"
           "<N Name=\"" +
           node + "\">" + row +
           "</N></T>"
           "<S Name=\"ListScrollBar\" Position=\"390,24,400,260\"/></P>";
  };
  return "<P Name=\"DownloadListPanel\" Position=\"0,0,400,300\">"
         "<P Name=\"DownloadControlPanel\" Position=\"0,0,400,40\">"
         "<G Name=\"DownloadStatusRadioGroup\" Position=\"0,0,160,40\">"
         "<R Name=\"DownloadedRadio\" Position=\"0,5,70,35\"/>"
         "<R Name=\"DownloadingRadio\" Position=\"80,5,150,35\"/></G>"
         "<B Name=\"DownloadAllButton\" Position=\"160,5,180,35\"/>"
         "<B Name=\"PauseAllButton\" Position=\"185,5,205,35\"/>"
         "<L Name=\"DownloadDirectoryLabel\" Position=\"210,5,330,35\"/>"
         "</P>" +
         list("DownloadingTreeViewWrapper", "DownloadingListNode") +
         list("DownloadedTreeViewWrapper", "DownloadedListNode") +
         "<G Name=\"ListGuidPanel\" Position=\"0,64,400,300\">"
         "<L Name=\"Label\" Position=\"0,0,400,236\"/></G>"
         "</P>";
}

class DownloadListPanelTest : public velk_ui::WidgetTest {
 protected:
  DownloadListPanelTest() {
    g_download_opened = &opened_;
    PlatformSetShellExecuteHandler(RecordDownloadOpen);
    velk_ui::WidgetSkin skin;
    skin.elements = DownloadPanelSkin();
    LoadSkin(skin);
    world_ = std::make_unique<OnlineWorld>(files_.path());
  }
  ~DownloadListPanelTest() override {
    window_.reset();
    lists_.reset();
    world_.reset();
    PlatformSetShellExecuteHandler(nullptr);
    g_download_opened = nullptr;
  }

  // A song served at "/files/NAME", known online as |music_id|.
  long Serve(const std::string& name, int music_id) {
    world_->standin.AddFile("/files/" + name,
                            MakeMp3(files_.path(), name, 2.0, 440));
    return world_->AddOnlineSong(music_id, name);
  }
  // A transfer waits a minute for its server here.
  void OpenWorld() {
    DownloadManager::Settings settings = world_->DefaultSettings();
    settings.transfer_timeout_ms = 60000;
    world_->Open(settings);
    lists_ = std::make_unique<PlaylistManager>(world_->database.get(),
                                               world_->songs.get());
  }
  void Show() {
    OpenWorld();
    SongListServices songs;
    songs.adapters.lists = lists_.get();
    songs.adapters.songs = world_->songs.get();
    songs.add_to_playlist = [this](const std::vector<long>& ids,
                                   const SongSource& source, long target) {
      calls_.push_back("list " + Id(target) + " " + Id(ids.front()) + " from " +
                       Id(source.SourceListId) + "/" + Id(source.SourceType));
      return true;
    };
    songs.ask = [this](const std::wstring& question) {
      calls_.push_back("ask");
      return answer_;
    };
    DownloadListPanel::Services services;
    services.downloads = world_->manager.get();
    const std::wstring folder(world_->download_folder.begin(),
                              world_->download_folder.end());
    services.control.read_folder = [folder] { return folder; };
    services.control.open_folder = [](const std::wstring& path) {
      return OpenFolderInExplorer(path);
    };
    panel_ = new DownloadListPanel(songs, services);
    ShowWindowWith({panel_});
  }
  DownloadTreeList* running() { return panel_->downloading_list(); }
  DownloadTreeList* finished() { return panel_->downloaded_list(); }
  DownloadingListTreeNode* RunningRow(long song) {
    return static_cast<DownloadingListTreeNode*>(running()->FindRow(song));
  }
  void Click(velk_ui::Control* control, int x, int y) {
    const POINT at = ScreenPoint(control, x, y);
    PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
    PumpMessages();
    PlatformAdvanceClock(1000);
  }
  void Hover(velk_ui::Control* control, int x, int y) {
    const POINT at = ScreenPoint(control, x, y);
    PlatformHeadlessMouseMove(at.x, at.y);
    PumpMessages();
  }
  bool WaitFor(const std::string& event) {
    const bool seen = world_->events.WaitFor(event);
    if (!seen) {
      for (const std::string& line : world_->events.lines)
        ADD_FAILURE() << "event: " << line;
    }
    world_->manager->WaitForIdle();
    PumpMessages();
    return seen;
  }

  test_support::TempFolder files_;
  std::unique_ptr<OnlineWorld> world_;
  std::unique_ptr<PlaylistManager> lists_;
  DownloadListPanel* panel_ = nullptr;  // Owned by the window.
  std::vector<std::wstring> opened_;
  std::vector<std::string> calls_;
  int answer_ = 1;
};

TEST_F(DownloadListPanelTest, ADownloadPausesResumesAndMovesToTheFinished) {
  const long song = Serve("a.mp3", 7100);
  // The first request for the file is never answered: the download stays
  // connecting until paused.
  Fault silent;
  silent.kind = FaultKind::kNeverAnswer;
  world_->standin.AddFault("/files/a.mp3", silent);
  Show();
  // The finished downloads show first.
  EXPECT_EQ(finished(), panel_->shown_list());
  EXPECT_TRUE(finished()->IsVisible());
  EXPECT_TRUE(panel_->guide()->IsVisible());
  EXPECT_EQ(DownloadListPanel::kNoDownloadedText,
            panel_->guide()->label()->GetText());
  Click(panel_->control_panel()->downloading_radio(), 5, 5);
  EXPECT_TRUE(running()->IsVisible());
  EXPECT_FALSE(finished()->IsVisible());
  EXPECT_EQ(DownloadListPanel::kNoDownloadingText,
            panel_->guide()->label()->GetText());
  EXPECT_TRUE(panel_->control_panel()->pause_all_button()->IsVisible());

  world_->manager->DownloadSong(song);
  ASSERT_TRUE(WaitFor("status " + Id(song) + " 1"));
  DownloadingListTreeNode* row = RunningRow(song);
  ASSERT_TRUE(row);
  EXPECT_FALSE(panel_->guide()->IsVisible());
  EXPECT_EQ(L"song 7100", row->column_text(DownloadTreeList::kTitleColumn));
  EXPECT_EQ(L"连接中...", row->status()->GetText());
  // The download waits on the server that holds its request: a request
  // paused before it got there would leave the silence to the resume's.
  ASSERT_TRUE(world_->standin.WaitForRequests("/files/a.mp3", 1));

  // The row's toggle pauses the running download...
  Hover(running()->tree(), 20, kDownloadRow / 2);
  velk_ui::CheckBoxButton* toggle = panel_->downloading_tools()->toggle();
  ASSERT_TRUE(toggle);
  ASSERT_EQ(row, toggle->parent());
  EXPECT_EQ(velk_ui::CheckBoxButton::kFull, toggle->check_state());
  world_->events.lines.clear();
  Click(toggle, 8, 8);
  ASSERT_TRUE(WaitFor("status " + Id(song) + " 5"));
  EXPECT_EQ(L"暂停", row->status()->GetText());
  EXPECT_EQ(velk_ui::CheckBoxButton::kClear, toggle->check_state());

  // ...and resumes it; the finished song moves to the other list and into
  // local music.
  world_->events.lines.clear();
  Click(toggle, 8, 8);
  ASSERT_TRUE(WaitFor("end " + Id(song) + " 0"));
  EXPECT_FALSE(running()->FindRow(song));
  ASSERT_TRUE(finished()->FindRow(song));
  EXPECT_EQ(0, running()->row_count());
  EXPECT_TRUE(panel_->guide()->IsVisible());
  EXPECT_EQ(std::vector<std::string>{"list 1 " + Id(song) + " from 2/3"},
            calls_);
  Click(panel_->control_panel()->downloaded_radio(), 5, 5);
  EXPECT_FALSE(panel_->guide()->IsVisible());
  EXPECT_NE(L"未知大小", finished()->FindRow(song)->column_text(
                             DownloadTreeList::kSizeColumn));
}

TEST_F(DownloadListPanelTest, AFailedDownloadKeepsItsProgressAndOneRow) {
  const long song = Serve("b.mp3", 7200);
  Fault cut;
  cut.kind = FaultKind::kCutBody;
  cut.cut_at = 10000;
  world_->standin.AddFault("/files/b.mp3", cut);
  Show();
  world_->manager->DownloadSong(song);
  ASSERT_TRUE(WaitFor("end " + Id(song) + " 1"));
  DownloadingListTreeNode* row = RunningRow(song);
  ASSERT_TRUE(row);
  EXPECT_EQ(L"暂停失败", row->status()->GetText());
  DownloadTaskPtr task = world_->manager->FindDownloadTask(song);
  ASSERT_TRUE(task);
  EXPECT_GT(task->Percent(), 0u);
  EXPECT_EQ(static_cast<int>(task->Percent()), row->progress()->position());

  // Told again of the same task, the list keeps one row.
  panel_->OnDownloadTaskLoaded();
  panel_->OnDownloadTaskAdded(kOperationItem, song);
  EXPECT_EQ(1, running()->row_count());
  EXPECT_EQ(row, RunningRow(song));

  // The Delete key asks; cancelled, the task stays; confirmed, it goes.
  Click(panel_->control_panel()->downloading_radio(), 5, 5);
  // On the number: the title cell holds the row's delete button.
  Click(running()->tree(), 20, kDownloadRow / 2);
  answer_ = 2;
  PlatformHeadlessKey(VK_DELETE, TRUE);
  PlatformHeadlessKey(VK_DELETE, FALSE);
  PumpMessages();
  world_->manager->WaitForIdle();
  PumpMessages();
  EXPECT_EQ(std::vector<std::string>{"ask"}, calls_);
  EXPECT_TRUE(world_->manager->FindDownloadTask(song));
  answer_ = 1;
  PlatformHeadlessKey(VK_DELETE, TRUE);
  PlatformHeadlessKey(VK_DELETE, FALSE);
  PumpMessages();
  ASSERT_TRUE(WaitFor("deleted 1 " + Id(song)));
  EXPECT_EQ(0, running()->row_count());
  EXPECT_TRUE(panel_->guide()->IsVisible());
}

TEST_F(DownloadListPanelTest, StatusTextsAndTheFolder) {
  const struct {
    int status;
    bool failed;
    const wchar_t* text;
  } cases[] = {
      {0, false, L"等待中..."}, {1, false, L"连接中..."},
      {4, false, L"暂停中..."}, {5, false, L"暂停"},
      {5, true, L"暂停失败"},   {6, false, L""},
      {-1, false, L""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.text, DownloadListPanel::StatusText(c.status, c.failed));
  EXPECT_EQ(DownloadListPanel::StatusText(2, false),
            DownloadListPanel::StatusText(3, false));

  Show();
  velk_ui::Label* folder = panel_->control_panel()->directory_label();
  const std::wstring path(world_->download_folder.begin(),
                          world_->download_folder.end());
  // After the settings' first word the label shows the folder alone.
  EXPECT_EQ(path, folder->GetText());
  const RECT text = folder->text_rect();
  Click(folder, (text.left + text.right) / 2, folder->GetHeight() / 2);
  EXPECT_EQ(std::vector<std::wstring>{path}, opened_);
}

// The view in the program's skin with a finished and a stopped download,
// both lists kept as pictures; the stopped row's status keeps off its bar
// and the heads are not greyed.
TEST_F(DownloadListPanelTest, BothListsInTheProgramsSkin) {
  const long done = Serve("c.mp3", 7300);
  const long stopped = Serve("d.mp3", 7400);
  Fault cut;
  cut.kind = FaultKind::kCutBody;
  cut.cut_at = 12000;
  world_->standin.AddFault("/files/d.mp3", cut);
  manager_.Load(L"" QIRVO_SKIN_PACKAGE);
  manager_.ApplyRootAttributes();
  OpenWorld();
  auto gallery = std::make_unique<velk_ui::Form>();
  gallery->set_element_name("DownloadGallery");
  gallery->DisableMaximize();
  DownloadListPanel::Services services;
  services.downloads = world_->manager.get();
  const std::wstring folder(world_->download_folder.begin(),
                            world_->download_folder.end());
  services.control.read_folder = [folder] { return folder; };
  SongListServices songs;
  songs.adapters.lists = lists_.get();
  songs.adapters.songs = world_->songs.get();
  auto* panel = new DownloadListPanel(songs, services);
  gallery->AddChild(panel);
  ASSERT_TRUE(gallery->Create(nullptr));
  gallery->ShowWindow(true, false);
  world_->manager->DownloadSong(done);
  ASSERT_TRUE(WaitFor("end " + Id(done) + " 0"));
  world_->manager->DownloadSong(stopped);
  ASSERT_TRUE(WaitFor("end " + Id(stopped) + " 1"));
  RECT area;
  GetWindowRect(gallery->GetHwnd(), &area);
  for (velk_ui::RadioBoxButton* radio :
       {panel->control_panel()->downloaded_radio(),
        panel->control_panel()->downloading_radio()}) {
    radio->SetSelected(true, true);
    PumpMessages();
    // The shown list's first row has drawn its title.
    DownloadTreeList* list = panel->shown_list();
    ASSERT_EQ(1, list->row_count());
    std::vector<uint32_t> seen = test_support::AwaitScreenArea(
        area, [](const std::vector<uint32_t>&) { return true; });
    EXPECT_FALSE(
        test_support::KeepScreenshot(
            area, seen,
            std::string("download_list_") + radio->element_name() + ".png")
            .empty());
  }
  // The failed download's status reads above its bar: the line of text,
  // centred in the label, stays clear of the bar.
  auto* row = static_cast<DownloadingListTreeNode*>(
      panel->downloading_list()->FindRow(stopped));
  ASSERT_TRUE(row);
  EXPECT_EQ(L"暂停失败", row->status()->GetText());
  const RECT label = row->status()->GetBounds();
  const int line = row->status()->GetTextHeight();
  RECT text = label;
  text.top += (text.bottom - text.top - line) / 2;
  text.bottom = text.top + line;
  const RECT bar = row->progress()->GetBounds();
  RECT both;
  EXPECT_FALSE(IntersectRect(&both, &text, &bar))
      << "text " << text.top << ".." << text.bottom << ", bar " << bar.top
      << ".." << bar.bottom;
  EXPECT_FALSE(IntersectRect(&both, &label, &bar));

  // The column heads are written in the lists' text colour, not greyed.
  velk_ui::ColumnHead* head = panel->downloading_list()->head();
  const POINT corner = ScreenPoint(head, 0, 0);
  const RECT heads = {corner.x, corner.y, corner.x + head->GetWidth(),
                      corner.y + head->GetHeight()};
  const uint32_t text_colour = kSongListTextColor & 0xFFFFFF;
  auto written = [text_colour](const std::vector<uint32_t>& pixels) {
    return std::count(pixels.begin(), pixels.end(), text_colour) > 0;
  };
  EXPECT_TRUE(written(test_support::AwaitScreenArea(heads, written)));
  gallery.reset();
}

// The same under a person's hands, on the headless screen and on an X
// display: the row's toggle pauses and resumes a download, and a click on
// the folder's text opens it.
class DownloadScreenTest
    : public DownloadListPanelTest,
      public testing::WithParamInterface<test_support::DisplayBackend> {};

TEST_P(DownloadScreenTest, APersonPausesAndResumesADownloadAndOpensItsFolder) {
  test_support::RunOnDisplayBackend(GetParam(), {}, [this] {
    const long song = Serve("e.mp3", 7500);
    Fault silent;
    silent.kind = FaultKind::kNeverAnswer;
    world_->standin.AddFault("/files/e.mp3", silent);
    Show();
    test_support::Person person;
    auto click = [this, &person](velk_ui::Control* control, int x, int y) {
      const POINT at = ScreenPoint(control, x, y);
      person.Click(at.x, at.y);
    };
    velk_ui::RadioBoxButton* radio =
        panel_->control_panel()->downloading_radio();
    click(radio, 5, 5);
    ASSERT_TRUE(velk_ui::PumpUntil(
        [this] { return panel_->shown_list() == running(); }));
    world_->manager->DownloadSong(song);
    ASSERT_TRUE(WaitFor("status " + Id(song) + " 1"));
    // Paused once the server holds the request, as the silence is meant
    // for this one and not for the resume's.
    ASSERT_TRUE(world_->standin.WaitForRequests("/files/e.mp3", 1));
    const POINT on_row = ScreenPoint(running()->tree(), 20, kDownloadRow / 2);
    person.MoveTo(on_row.x, on_row.y);
    ASSERT_TRUE(velk_ui::PumpUntil([this] {
      return panel_->downloading_tools()->toggle() &&
             panel_->downloading_tools()->toggle()->parent();
    }));
    velk_ui::CheckBoxButton* toggle = panel_->downloading_tools()->toggle();
    DownloadTaskPtr task = world_->manager->FindDownloadTask(song);
    ASSERT_TRUE(task);
    world_->events.lines.clear();
    // The click reaches the toggle through the window's messages; the
    // manager's reports come through the main loop.
    click(toggle, 8, 8);
    ASSERT_TRUE(
        velk_ui::PumpUntil([task] { return task->State == kDownloadPaused; }));
    ASSERT_TRUE(WaitFor("status " + Id(song) + " 5"));
    EXPECT_EQ(L"暂停", RunningRow(song)->status()->GetText());
    world_->events.lines.clear();
    PlatformAdvanceClock(1000);
    click(toggle, 8, 8);
    // The window's pump takes the click; the resume asks the service again.
    // The task's state is no witness: a small file may be whole, and its
    // task at rest again, before a look at it.
    ASSERT_TRUE(velk_ui::PumpUntil(
        [this] { return world_->standin.RequestCount("/files/e.mp3") >= 2; }));
    ASSERT_TRUE(WaitFor("end " + Id(song) + " 0"));
    EXPECT_TRUE(finished()->FindRow(song));
    EXPECT_FALSE(running()->FindRow(song));

    velk_ui::Label* folder = panel_->control_panel()->directory_label();
    const RECT text = folder->text_rect();
    click(folder, (text.left + text.right) / 2, folder->GetHeight() / 2);
    ASSERT_TRUE(velk_ui::PumpUntil([this] { return !opened_.empty(); }));
    EXPECT_EQ(1u, opened_.size());
  });
}

INSTANTIATE_TEST_SUITE_P(
    ,
    DownloadScreenTest,
    testing::Values(test_support::DisplayBackend::kHeadless,
                    test_support::DisplayBackend::kX11),
    test_support::DisplayBackendName);

}  // namespace
