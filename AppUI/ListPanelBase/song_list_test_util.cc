/*
 * Builds the fixture that song list panel tests run on: a real library and player state, with the
 * main window's operations replaced by hooks that append a line of text to calls_. A test loads a
 * skin, creates its window, sends clicks or keys through the headless platform, settles the
 * background work and compares what Take returns. Menus are not shown: their items are noted and
 * the command in menu_command_ is run at once. The scan_drives and choose_files hooks stay empty.
 */
#include "AppUI/ListPanelBase/song_list_test_util.h"

#include <stdio.h>

#include <chrono>

#include "AppControl/menu/menu.h"
#include "base/synchronization/waitable_event.h"
#include "core/playlist/iterator.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/local_music_file_tool.h"
#include "platform/headless.h"
#include "support/no_hang.h"
#include "ui_framework/core/skin/skin_test_util.h"

namespace list_test {

namespace {

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text)
    out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// Must stay the name that SongListCommonSkin writes into its row attributes, since LoadPanelSkin
// stores the picture under it.
const char kRowPicture[] = "row.png";

// Adds to the callback a way to block until the scan is over. The event exists before the scan
// starts, so an end signalled before Wait is called is not lost.
class ScanRelay : public ScanLocalFileNotify {
 public:
  explicit ScanRelay(std::function<void(const std::wstring&)> found)
      : found_(std::move(found)), ended_(true, false) {}
  void OnFileFound(const std::wstring& path) override { found_(path); }
  void OnScanEnd() override { ended_.Signal(); }
  void Wait() { ended_.Wait(); }

 private:
  std::function<void(const std::wstring&)> found_;
  base::WaitableEvent ended_;
};

}  // namespace

// Joins ids with commas and no spaces: 3 and 5 give "3,5", and an empty list gives an empty
// string.
std::string IdsText(const std::vector<long>& ids) {
  std::string text;
  for (long id : ids)
    text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

std::string SongListCommonSkin() {
  return "<TreeView RowNormalBack=\"row.png\" RowHotBack=\"row.png\" "
         "RowSelectedBack=\"row.png\" RowBackEvenNormalPic=\"row.png\" "
         "FontColor=\"0xFFFFFFFF\"/>";
}

// The title cell's controls stand at fixed places of the cell; the tools
// leave the first 140 pixels to the title.
static std::string RowElements(const char* row) {
  // Positions are left, top, right, bottom, so a test that aims at SkipButton_Play can use its
  // centre, (148, 17) in the cell.
  return std::string("<N Name=\"") + row +
         "\">"
         "<C Name=\"ListLikeCheck\" Position=\"0,9,16,25\"/>"
         "<L Name=\"PlayingName\" Position=\"31,9,120,25\"/>"
         "<I Name=\"PlayingImage\" Position=\"4,9,20,25\"/>"
         "<L Name=\"SkipLabel_SongName\" Position=\"31,9,130,25\"/>"
         "<C Name=\"SkipButton_Play\" Position=\"140,9,156,25\"/>"
         "<B Name=\"SkipButton_AddTo\" Position=\"160,9,176,25\"/>"
         "<B Name=\"SkipButton_More\" Position=\"180,9,196,25\"/>"
         "</N>";
}

// A child's position counts from its parent: the list panel starts at 30 and its tree 24 below
// that, so the rows begin at 54. ListGuidPanel starts at the same 54 and covers the rows but not
// the head; its label is 300 - 54 = 246 high.
std::string GeneralListPanelSkin() {
  return "<P Name=\"GeneralListPanel\" Position=\"0,0,400,300\">"
         "<L Name=\"ListName\" Position=\"8,4,100,24\"/>"
         "<L Name=\"MusicNumber\" Position=\"108,4,160,24\"/>"
         "<B Name=\"MusicPlayAll\" Position=\"240,4,310,24\"/>"
         "<B Name=\"MusicDownloadAll\" Position=\"320,4,390,24\"/>"
         "<P Name=\"GeneralListPanel\" Position=\"0,30,400,300\">"
         "<H Name=\"ListHead\" Position=\"0,0,390,24\"/>"
         "<T Name=\"GeneralList\" Position=\"0,24,390,270\">" +
         RowElements("GeneralListNode") +
         "</T>"
         "<S Name=\"ListScrollBar\" Position=\"390,24,400,270\"/>"
         "</P>"
         "<G Name=\"ListGuidPanel\" Position=\"0,54,400,300\">"
         "<L Name=\"Label\" Position=\"0,0,400,246\"/></G>"
         "</P>";
}

// ListHead and ListGroupNameContainer take the same rectangle at the top of the list panel. Unlike
// the general panel's, the guide panel here starts at 50 with the list panel itself and so covers
// the head too. The radio boxes are 60 wide and start 64 apart.
std::string LocalMusicPanelSkin() {
  return "<P Name=\"LocalMusicPanel\" Position=\"0,0,400,300\">"
         "<E Name=\"MusicQuickSearch\" Position=\"8,4,100,24\"/>"
         "<B Name=\"MusicAdd\" Position=\"108,4,160,24\"/>"
         "<L Name=\"MusicNumber\" Position=\"168,4,210,24\"/>"
         "<B Name=\"MusicPlayAll\" Position=\"220,4,280,24\"/>"
         "<R Name=\"ClassifyRadioGroup\" Position=\"0,28,400,48\">"
         "<X Name=\"SongNameRadioBox\" Position=\"0,0,60,20\"/>"
         "<X Name=\"ArtistRadioBox\" Position=\"64,0,124,20\"/>"
         "<X Name=\"AlbumRadioBox\" Position=\"128,0,188,20\"/>"
         "<X Name=\"FolderRadioBox\" Position=\"192,0,252,20\"/>"
         "</R>"
         "<P Name=\"LocalListPanel\" Position=\"0,50,400,300\">"
         "<H Name=\"ListHead\" Position=\"0,0,390,24\"/>"
         "<P Name=\"ListGroupNameContainer\" Position=\"0,0,390,24\">"
         "<L Name=\"ListGroupNameLabel\" Position=\"8,0,380,24\"/></P>"
         "<T Name=\"LocalList\" Position=\"0,24,390,250\">" +
         RowElements("LocalListNode") +
         "</T>"
         "<S Name=\"ListScrollBar\" Position=\"390,24,400,250\"/>"
         "</P>"
         "<G Name=\"LocalMusicGuidPanel\" Position=\"0,50,400,300\">"
         "<L Name=\"Label\" Position=\"0,0,400,100\"/>"
         "<B Name=\"SearchBtn\" Position=\"100,120,190,144\"/>"
         "<B Name=\"AddFolderBtn\" Position=\"210,120,300,144\"/>"
         "</G>"
         "</P>";
}

// Each of these members is built from the ones before it, and C++ builds them in the order the
// header declares them: library, lookup, player holder, then the two pointers taken from it.
// Reordering the declarations would read members that are not built yet.
SongListTest::SongListTest()
    : lookup_(library_.songs()),
      playing_(std::make_unique<test_support::PlayerWithoutCore>(&lookup_)),
      player_(playing_->player()),
      state_(playing_->state()) {
  library_.set_player(player_);

  services_.adapters = library_.services();
  services_.state = state_;
  // Ids 3 and 5 from list 7 of source type 1, with both flags set, are recorded as "playing 3,5
  // from 7/1 clear play".
  services_.add_to_playing_list = [this](const std::vector<long>& ids,
                                         const SongSource& source, bool clear,
                                         bool play) {
    calls_.push_back("playing " + IdsText(ids) + " from " +
                     std::to_string(source.SourceListId) + "/" +
                     std::to_string(source.SourceType) +
                     (clear ? " clear" : "") + (play ? " play" : ""));
  };
  // Besides recording, this one really adds the songs, so panels on the target list see it change.
  // The caller's source is replaced by a default one, and the answer is true for every list, so a
  // refusal needs a hook of the test's own.
  services_.add_to_playlist = [this](const std::vector<long>& ids,
                                     const SongSource&, long target) {
    calls_.push_back("list " + std::to_string(target) + " " + IdsText(ids));
    library_.lists()->AddSong(target, ids, SongSource());
    return true;
  };
  // Records the number of paths and creates no songs.
  services_.add_files_to_playlist =
      [this](long list_id, const std::vector<std::wstring>& paths) {
        calls_.push_back("files " + std::to_string(list_id) + " " +
                         std::to_string(paths.size()));
      };
  services_.download = [this](const std::vector<long>& ids) {
    calls_.push_back("download " + IdsText(ids));
  };
  services_.ask = [this](const std::wstring& question) {
    calls_.push_back("ask " + Narrow(question.substr(0, 2)));
    return answer_;
  };
  // Answers as a cancelled dialog does, so no list is made.
  services_.new_list = [this](const std::wstring&) {
    calls_.push_back("new list");
    return -1L;
  };
  services_.song_info = [this](long id, long list) {
    calls_.push_back("info " + std::to_string(id) + " " + std::to_string(list));
  };
  services_.share_song = [this](long id) {
    calls_.push_back("share " + std::to_string(id));
  };
  // Records the file name alone, since the temporary folder differs between runs. Without a slash
  // rfind gives npos, npos + 1 wraps to 0 and the whole path is kept.
  services_.show_file = [this](const std::wstring& path) {
    calls_.push_back("show " + Narrow(path.substr(path.rfind(L'/') + 1)));
  };
  services_.stat_count = [this](int event) {
    calls_.push_back("stat " + std::to_string(event));
  };
  services_.choose_folder = [this](velk_ui::Window*) {
    calls_.push_back("choose folder");
    return test_support::Wide(music_.path());
  };
  SongItemCenter* songs = library_.songs();
  // The scan of the program: files reported from the scan's thread; the
  // hook returns once the scan ended, as a test wants.
  services_.scan_folder = [songs](
                              const std::wstring& folder,
                              std::function<void(const std::wstring&)> found) {
    // The tool lives on this stack frame, so the wait also keeps it alive while the scan's thread
    // works. A callback that waited for the calling thread would hang here.
    LocalMusicFileTool tool(LocalMusicFileTool::DriveLayout(), songs, nullptr);
    auto relay = std::make_shared<ScanRelay>(std::move(found));
    tool.ScanDirectories(folder, relay);
    relay->Wait();
  };
  PlaylistManager* lists = library_.lists();
  services_.menu_sources.find_playlist = [lists](long id) {
    return lists->GetPlaylist(id);
  };
  services_.menu_sources.playlists = [lists] {
    std::vector<std::shared_ptr<Playlist>> all;
    std::shared_ptr<Iterator<Playlist>> it = lists->GetPlaylistIterator();
    for (it->First(); !it->IsDone(); it->Next())
      all.push_back(it->CurrentItem());
    return all;
  };
  PlayManager* player = player_;
  services_.menu_sources.play_state = [player] {
    return static_cast<int>(player->GetPlayState());
  };
  // The items are read before the command runs, because the command may change what they depend
  // on. "menu" is recorded first too, so lines caused by the command follow it in calls_. An id
  // without a label counts as absent from this menu and is skipped. menu_command_ is not reset, so
  // the next menu runs it again.
  auto run = [this](Menu* menu) {
    menu_items_.clear();
    for (int id = 0; id <= 10; ++id) {
      if (!menu->GetLabel(id).empty())
        menu_items_.push_back({id, menu->IsCommandEnabled(id)});
    }
    calls_.push_back("menu");
    if (menu_command_ >= 0)
      menu->ExecuteCommand(menu_command_);
  };
  services_.show_menu_at = [run](Menu* menu, velk_ui::Window*, POINT) {
    run(menu);
  };
  services_.show_menu_below = [run](Menu* menu, velk_ui::Control*,
                                    velk_ui::Window*) { run(menu); };
}

void SongListTest::LoadPanelSkin(const std::string& elements) {
  velk_ui::WidgetSkin skin;
  skin.common = SongListCommonSkin();
  skin.elements = elements;
  skin.pictures[kRowPicture] = velk_ui::MakePng(4, 4, 0xFF202020);
  LoadSkin(skin);
}

// Order matters: the window goes first because its panels use the services and the player, then
// the library lets go of the player, and then the player is destroyed. The library and the lookup
// under the player are still alive at that point, as members go after this body.
SongListTest::~SongListTest() {
  window_.reset();
  library_.set_player(nullptr);
  playing_.reset();
}

// The counter runs on across calls, so file0.mp3, file1.mp3 and so on stay distinct even when
// titles repeat.
std::vector<long> SongListTest::AddSongFiles(
    const std::vector<std::wstring>& titles) {
  std::vector<long> ids;
  for (const std::wstring& title : titles) {
    const std::string name = "file" + std::to_string(next_file_++) + ".mp3";
    FILE* file = fopen(library_.folder().Path(name).c_str(), "wb");
    fputs("good", file);
    fclose(file);
    ids.push_back(library_.AddSong(
        {title, L"Singer", L"Album", library_.folder().WidePath(name)}));
  }
  return ids;
}

// The window is pumped last so that messages posted by the settled work are handled before the
// test looks at it.
void SongListTest::Settle(const std::vector<PlaylistDataAdapter*>& adapters) {
  library_.Settle(adapters);
  velk_ui::PumpMessages();
}

// The condition is checked after each settle and before the clock, so a round that ends late but
// succeeds still returns true. The steady clock keeps the bound independent of changes to the
// system time.
bool SongListTest::SettleUntil(
    const std::vector<PlaylistDataAdapter*>& adapters,
    const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(test_support::kNoHangMs);
  for (;;) {
    Settle(adapters);
    if (done())
      return true;
    if (std::chrono::steady_clock::now() >= give_up)
      return false;
  }
}

// The screen point is worked out once, so the second click of a double click lands on the same
// spot even if the first one moved the control. No messages are pumped here between the two.
void SongListTest::Click(velk_ui::Control* control,
                         int x,
                         int y,
                         bool double_click) {
  const POINT at = ScreenPoint(control, x, y);
  PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
  if (double_click)
    PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
  velk_ui::PumpMessages();
}

void SongListTest::RightClick(velk_ui::Control* control, int x, int y) {
  const POINT at = ScreenPoint(control, x, y);
  PlatformHeadlessClick(at.x, at.y, VK_RBUTTON);
  velk_ui::PumpMessages();
}

void SongListTest::Hover(velk_ui::Control* control, int x, int y) {
  const POINT at = ScreenPoint(control, x, y);
  PlatformHeadlessMouseMove(at.x, at.y);
  velk_ui::PumpMessages();
}

void SongListTest::Key(UINT key) {
  PlatformHeadlessKey(key, TRUE);
  PlatformHeadlessKey(key, FALSE);
  velk_ui::PumpMessages();
}

// Swapping empties the record, so the next call returns just what was recorded since this one.
std::vector<std::string> SongListTest::Take() {
  std::vector<std::string> taken;
  taken.swap(calls_);
  return taken;
}

}  // namespace list_test
