// The program's side of the pages' calls over a real song library, URL
// centre and playing list, with a play manager whose core answers: what a
// page's songs become, where they go, what plays and pauses, what is
// counted; and the notifications the open pages get.

#include "AppUI/ContentPanel/program_web_page_actions.h"

#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppUI/ContentPanel/web_action.h"
#include "AppUI/ContentPanel/web_browser_control.h"
#include "AppUI/ContentPanel/web_interface.h"
#include "AppUI/ContentPanel/web_page_notifier.h"
#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "AppUI/ListPanelBase/ListAdapter/playing_library_test_util.h"
#include "AppUI/MainForm/operation_services.h"
#include "core/Radio/radio_channel.h"
#include "core/Radio/radio_environment.h"
#include "core/Radio/radio_manager.h"
#include "core/Radio/radio_song_model.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"
#include "gtest/gtest.h"
#include "platform/com.h"
#include "support/fake_web_browser.h"

namespace {

using list_test::PlayingLibrary;
using list_test::SongLibrary;

// Keeps each notification as the code, a space and the text. An empty text leaves the space at the
// end, so code 1 without text reads "1 ".
class RecordingWebAction : public WebAction {
 public:
  void OnWebNotify(int code, const std::wstring& text) override {
    notes.push_back(std::to_wstring(code) + L" " + text);
  }
  std::vector<std::wstring> notes;
};

// A page payload of the songs of |music_ids|.
std::wstring Payload(const std::vector<int>& music_ids,
                     int source,
                     int operation,
                     const std::wstring& list_name = L"L") {
  // For {501, 502} the song list holds two objects, musicId 501 named n501 and 502 named n502,
  // with a comma between them; no ids give an empty array. |list_name| goes in unescaped, so it
  // must not hold quotes or backslashes. The list id is 7 in every payload, which tests use to
  // recognise the source list.
  std::wstring songs;
  for (int id : music_ids) {
    songs += std::wstring(songs.empty() ? L"" : L",") + L"{\"musicId\":" +
             std::to_wstring(id) + L",\"musicName\":\"n" + std::to_wstring(id) +
             L"\"}";
  }
  return L"{\"listId\":7,\"listName\":\"" + list_name + L"\",\"source\":" +
         std::to_wstring(source) + L",\"opType\":" +
         std::to_wstring(operation) + L",\"songList\":[" + songs + L"]}";
}

// Calls take the path a page's script takes: through the bridge's OnExternalCall to the actions
// and on to a real library. Login forms, opened addresses, new list names and counts end in
// vectors that the tests compare.
class ProgramWebPageActionsTest : public testing::Test {
 protected:
  ProgramWebPageActionsTest() : playing_(&library_) {
    urls_ = std::make_unique<SongUrlCenter>(
        library_.database(), library_.songs(),
        [] { return SongUrlCenter::Settings(); },
        [] { return static_cast<int64_t>(time(nullptr)); });

    // No user, radio or download manager is set, so the user id reads as 0 and a download starts
    // nothing.
    OperationServices services;
    services.player = playing_.player();
    services.lists = library_.lists();
    services.songs = library_.songs();
    services.urls = urls_.get();
    services.logged_in = [] { return false; };
    services.show_login = [this](int mode) {
      logins_.push_back(mode);
      // The actions do not read this result; they look at the user id again instead.
      return 2;
    };
    services.playing_list = [this] { return playing_.playing_list(); };
    services.open_url = [this](const std::wstring& url) {
      opened_.push_back(url);
    };
    scope_ = std::make_unique<ScopedOperationServices>(services);

    // The share functions stay empty, as no test here shares anything.
    ProgramWebPageActions::Dialogs dialogs;
    dialogs.new_list = [this](const std::wstring& name) {
      new_list_names_.push_back(name);
      return new_list_id_;
    };
    dialogs.stat_count = [this](int32_t type, int32_t action) {
      stats_.push_back(std::make_pair(type, action));
    };
    actions_ = std::make_unique<ProgramWebPageActions>(&bridge_, dialogs);
    // Bridge and actions point at each other: the bridge hands calls to the actions, and they send
    // notifications back through it to the web actions.
    bridge_.SetActions(actions_.get());
    bridge_.AddWebAction(&web_action_);
  }
  // Undone from the outside in. The bridge lets go of the actions before they are destroyed, and
  // the scope ends before |urls_|, because the installed services hold a plain pointer to it.
  ~ProgramWebPageActionsTest() override {
    bridge_.RemoveWebAction(&web_action_);
    bridge_.SetActions(nullptr);
    actions_.reset();
    scope_.reset();
    urls_.reset();
  }

  // A song with a file and an online music id: a page's song of that id
  // is this one, and it plays from its file.
  long PlayableSong(int music_id) {
    const std::string name = "song" + std::to_string(music_id);
    FILE* file = fopen(library_.folder().Path(name).c_str(), "wb");
    fputs("good", file);
    fclose(file);
    const std::wstring path = library_.folder().WidePath(name);
    // The library asks for a song's fields one at a time, and |value| points to a type that
    // depends on the field: a wide string for the file name, a 32-bit integer for the music id.
    // Fields not answered keep what they had. The returned song id is the library's own and
    // differs in meaning from |music_id|.
    return library_.songs()->AddSongItem(
        [path, music_id](SongUpdateField field, void* value) {
          if (field == kSongFieldFileName)
            *static_cast<std::wstring*>(value) = path;
          else if (field == kSongFieldMusicId)
            *static_cast<int32_t*>(value) = music_id;
        });
  }
  // Song ids in list order. The list has to exist, as the pointer is not checked; the tests read
  // the playing list as id 0.
  std::vector<long> Items(long list_id) {
    std::vector<long> ids;
    PlaylistPtr list = library_.lists()->GetPlaylist(list_id);
    for (const PlaylistItem& item : list->CopyItems())
      ids.push_back(item.SongId);
    return ids;
  }
  // To be called after an action and before looking at the player or the playing list, whose
  // changes may still be under way when the call returns.
  void Settle() { playing_.Settle(); }
  // The page calls window.external.|method| with |arguments| (the page's
  // first first).
  long Call(const wchar_t* method,
            std::vector<VARIANT> arguments,
            VARIANT* result = nullptr) {
    // The name is matched by its text against ids 1 to 13. A misspelt one leaves id 0, which is
    // none of these methods.
    DISPID id = 0;
    for (DISPID i = 1; i <= 13; ++i) {
      if (method == std::wstring(WebInterface::kMethodNames[i]))
        id = i;
    }
    // Automation passes arguments last first, so AddToList's {list id, songs} travels as {songs,
    // list id}.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS params = {reversed.data(), nullptr,
                         static_cast<UINT>(reversed.size()), 0};
    long answer = bridge_.OnExternalCall(id, &params, result);
    // Call takes over its arguments and frees their strings here. |reversed| holds plain copies
    // that share those strings, so it must not be cleared as well. A returned string in |result|
    // is the caller's to clear.
    for (VARIANT& argument : arguments)
      VariantClear(&argument);
    return answer;
  }
  // Makes a string the variant owns; passing it to Call hands over the duty to free it.
  static VARIANT Text(const std::wstring& text) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal =
        SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return value;
  }
  static VARIANT Number(LONG number) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = number;
    return value;
  }

  // Members are destroyed in reverse order, so the library has to stay ahead of |playing_|, which
  // is built on a pointer to it, and of |urls_|, which uses its database and songs.
  SongLibrary library_;
  std::unique_ptr<SongUrlCenter> urls_;
  PlayingLibrary playing_;
  std::unique_ptr<ScopedOperationServices> scope_;
  WebInterface bridge_;
  RecordingWebAction web_action_;
  std::unique_ptr<ProgramWebPageActions> actions_;
  std::vector<int> logins_;
  std::vector<std::wstring> opened_;
  std::vector<std::wstring> new_list_names_;
  // Answers the new list dialog. -1 plays a user who cancels, until a test puts a real list's id
  // here.
  long new_list_id_ = -1;
  std::vector<std::pair<int32_t, int32_t>> stats_;
};

TEST_F(ProgramWebPageActionsTest, APagesSongsPlayAndSearchResultsCountOnce) {
  const long first = PlayableSong(501);
  const long second = PlayableSong(502);
  // Source 2 is a search page and operation 0 adds to the playing list without replacing it. The
  // two songs keep the payload's order, and the first one starts.
  EXPECT_EQ(0, Call(L"Play", {Text(Payload({501, 502}, 2, 0))}));
  Settle();
  EXPECT_EQ((std::vector<long>{first, second}), Items(0));
  EXPECT_EQ(first, playing_.player()->GetPlayingSong());
  EXPECT_EQ(kPlayStatePlaying, playing_.player()->GetPlayState());
  // A song the centre does not know is made; operation 3 replaces the
  // list with it.
  EXPECT_EQ(0, Call(L"Play", {Text(Payload({777}, 2, 3))}));
  Settle();
  long made = -1;
  // The id is needed for the comparison below, and finding it shows that playing an unknown music
  // id entered a song in the centre.
  ASSERT_TRUE(library_.songs()->FindSongItem(777, &made));
  EXPECT_EQ(std::vector<long>{made}, Items(0));
  // One count per search; a new search counts again; other pages never.
  EXPECT_EQ(0, Call(L"Play", {Text(Payload({501}, 1, 0))}));
  // The three plays had sources 2, 2 and 1: the first is counted, the second finds the search
  // already counted, and the third is not from a search page.
  EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{516, 3}}), stats_);
  // A new keyword reaches SearchStarted through the bridge and clears the flag. The download after
  // it then counts, although the services have no download manager.
  bridge_.SetSearchKeyword(L"next");
  EXPECT_EQ(0, Call(L"Download", {Text(Payload({501}, 2, 0))}));
  EXPECT_EQ(2u, stats_.size());
  // Text that is not JSON plays nothing.
  EXPECT_EQ(0, Call(L"Play", {Text(L"[not json")}));
  Settle();
  // Operation 0 had put song 501 behind the one made for 777. The broken text neither adds to the
  // list nor empties it.
  EXPECT_EQ((std::vector<long>{made, first}), Items(0));
}

TEST_F(ProgramWebPageActionsTest, AddingToANewListAsksForItsName) {
  const long song = PlayableSong(601);
  // Cancelled: nothing is added anywhere.
  EXPECT_EQ(
      0, Call(L"AddToList", {Number(-1), Text(Payload({601}, 1, 0, L"Mix"))}));
  // The name offered is the payload's list name. The dialog's -1 ended that call before any list
  // was chosen.
  EXPECT_EQ(std::vector<std::wstring>{L"Mix"}, new_list_names_);
  // From here the dialog answers with a real list, as if the user had confirmed the name.
  new_list_id_ = library_.lists()->AddPlaylist(L"Mix");
  EXPECT_EQ(
      0, Call(L"AddToList", {Number(-1), Text(Payload({601}, 1, 0, L"Mix"))}));
  Settle();
  EXPECT_EQ(std::vector<long>{song}, Items(new_list_id_));
  // 7 is the payload's list id, kept as the song's source; the list that received the song has its
  // own id.
  EXPECT_EQ(
      7,
      library_.lists()->GetPlaylist(new_list_id_)->GetItem(song)->SourceListId);
  // The lists a page may offer leave out the local music and downloads.
  VARIANT lists;
  VariantInit(&lists);
  EXPECT_EQ(0, Call(L"AskLocalLists", {}, &lists));
  ASSERT_EQ(VT_BSTR, lists.vt);
  // Copied before VariantClear, which frees the string the answer owns.
  std::wstring answer(lists.bstrVal);
  VariantClear(&lists);
  EXPECT_NE(std::wstring::npos,
            answer.find(L"{\"id\":" + std::to_wstring(new_list_id_) +
                        L",\"name\":\"Mix\"}"));
  // The comma after the 1 keeps ids such as 10 or 12 from matching.
  EXPECT_EQ(std::wstring::npos, answer.find(L"\"id\":1,"));
}

TEST_F(ProgramWebPageActionsTest, APageMayPauseThePlayerOnlyForItsOwnSound) {
  PlayableSong(701);
  Call(L"Play", {Text(Payload({701}, 1, 0))});
  Settle();
  ASSERT_EQ(kPlayStatePlaying, playing_.player()->GetPlayState());
  // The steps run in order on one player, and each builds on the state the one before left. Step
  // two uses up the saved state, so step three finds nothing to resume. Step four saves playing,
  // step five overwrites it with paused, and so step six does not start the player.
  struct Step {
    const wchar_t* method;
    LONG code;
    PlayState after;
  } steps[] = {
      // The page plays and stops: the song resumes.
      {L"WebNotifyClient", 1, kPlayStatePaused},
      {L"WebNotifyClient", 2, kPlayStatePlaying},
      // Resuming without a pause does nothing; two pauses keep it paused.
      {L"PlayControl", 2, kPlayStatePlaying},
      {L"PlayControl", 1, kPlayStatePaused},
      {L"PlayControl", 1, kPlayStatePaused},
      {L"PlayControl", 2, kPlayStatePaused},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::wstring(step.method) + std::to_wstring(step.code));
    // Just the code is passed, so the notification's text arrives empty.
    EXPECT_EQ(0, Call(step.method, {Number(step.code)}));
    Settle();
    EXPECT_EQ(step.after, playing_.player()->GetPlayState());
  }
  // Only the page's own sound and its requests reach the web actions.
  Call(L"WebNotifyClient", {Number(3), Text(L"{\"type\":\"album\"}")});
  Call(L"WebNotifyClient", {Number(5), Text(L"hello")});
  Call(L"WebNotifyClient", {Number(9), Text(L"ignored")});
  // The "1 " comes from the first step. Codes 2 and 9 and the PlayControl calls leave no note.
  EXPECT_EQ(
      (std::vector<std::wstring>{L"1 ", L"3 {\"type\":\"album\"}", L"5 hello"}),
      web_action_.notes);
}

// Any page, a link in it included, may ask for an address to be opened: only
// web addresses reach the browser; files, programs and other schemes never
// reach the desktop's open command.
TEST_F(ProgramWebPageActionsTest, APageOpensOnlyWebAddresses) {
  // A real, executable file, so that its refusal rests on the form of the address and not on the
  // file being absent.
  FILE* program = fopen(library_.folder().Path("tool.sh").c_str(), "wb");
  fputs("#!/bin/sh\ntouch started\n", program);
  fclose(program);
  chmod(library_.folder().Path("tool.sh").c_str(), 0755);
  // Covers plain paths, other schemes in either case, http without a host or with one slash, a
  // scheme that merely starts with http, blanks or a line break in or before the address, and an
  // empty text.
  const std::wstring refused[] = {
      library_.folder().WidePath("tool.sh"),
      library_.folder().WidePath("song1"),
      L"/usr/bin/xterm",
      L"file:///etc/passwd",
      L"FILE:///home",
      L"smb://server/share",
      L"javascript:alert(1)",
      L"http:///etc/passwd",
      L"http:/etc/passwd",
      L"httpx://example.com",
      L" http://example.com",
      L"http://example.com/a b",
      L"http://example.com/\n/bin/sh",
      L"",
  };
  for (const std::wstring& text : refused) {
    SCOPED_TRACE(text);
    Call(L"WebNotifyClient", {Number(4), Text(text)});
  }
  // Checked once after the loop: one refused text getting through would show up here with its
  // address.
  EXPECT_EQ(std::vector<std::wstring>{}, opened_);

  // Scheme and host may be in capitals, and query and fragment are allowed. The comparison below
  // also shows that the text is handed on exactly as it came.
  const std::wstring opened[] = {
      L"http://example.com",
      L"https://example.com/list?id=7#top",
      L"HTTPS://Example.com/",
  };
  for (const std::wstring& text : opened)
    Call(L"WebNotifyClient", {Number(4), Text(text)});
  EXPECT_EQ(std::vector<std::wstring>(std::begin(opened), std::end(opened)),
            opened_);
  // Code 4 is dealt with by the actions alone, whether the address is opened or refused.
  EXPECT_TRUE(web_action_.notes.empty());
}

TEST_F(ProgramWebPageActionsTest, CollectingAListNeedsALogin) {
  VARIANT answer;
  VariantInit(&answer);
  // With no user manager the user id is 0 before and after the form, so the form is shown once,
  // with mode 0, and the answer is 0.
  EXPECT_EQ(0, Call(L"Collect", {Number(1), Text(Payload({}, 1, 0))}, &answer));
  EXPECT_EQ(VT_I4, answer.vt);
  EXPECT_EQ(0, answer.lVal);
  EXPECT_EQ(std::vector<int>{0}, logins_);
  // The user information asks for the login or the register form.
  VARIANT user;
  VariantInit(&user);
  // Mode 2 becomes form mode 1. The information is returned even though nobody logged in, with id
  // 0.
  EXPECT_EQ(0, Call(L"GetUserInfo", {Number(2)}, &user));
  ASSERT_EQ(VT_BSTR, user.vt);
  EXPECT_NE(std::wstring::npos, std::wstring(user.bstrVal).find(L"\"id\":0"));
  VariantClear(&user);
  EXPECT_EQ((std::vector<int>{0, 1}), logins_);
  // |answer| is reused without clearing, which is fine for a VT_I4 since it owns no memory.
  EXPECT_EQ(0, Call(L"IsCollected", {Number(1), Number(12345)}, &answer));
  EXPECT_EQ(0, answer.lVal);
  // Unlike a channel, a list that is not found makes cancelling answer 0.
  EXPECT_EQ(0, Call(L"CancelCollected", {Number(1), Number(12345)}, &answer));
  EXPECT_EQ(0, answer.lVal);
}

// Through the real radio manager: its event reaches the open page while the
// notifier lives; an event raised after it went, or raised before and still
// on its way to the main loop then, reaches nobody.
TEST_F(ProgramWebPageActionsTest,
       AManagersEventReachesThePageWhileItsNotifierLives) {
  // The thread has to be set up for COM and OLE before a browser is made. The inner block ends the
  // browser, page and manager before OleUninitialize.
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  {
    test_support::FakeWebBrowserClass browsers;
    WebBrowserControl control;
    bridge_.RegisterMethods(&control);
    control.EnsureBrowserWindow();
    control.browser()->Navigate(L"http://mini.test/radio.html");
    test_support::FakeWebBrowser* page = browsers.last();
    ASSERT_NE(nullptr, page);
    // Names the script function the page offers; the notifier's calls to it are recorded in
    // script_calls.
    page->SetPageFunctions({L"ClientNotifyWeb"});
    auto env = std::make_shared<RadioEnvironment>();
    env->songs =
        std::make_shared<SongCenterRadioModel>(library_.songs(), urls_.get());
    env->user_id = [] { return 0u; };
    env->quality_level = [] { return 4; };
    // Declared before the notifier, which gets its address, so the manager is still there when the
    // notifier goes.
    RadioManager radio(library_.database(), env);
    // The manager has the channel collected; its event waits on the main
    // loop.
    auto collected = [&](long id) {
      // Called directly, in place of a load, so the test decides exactly when the event is raised.
      // WaitForIdle lets the manager finish, but delivery takes a Settle on the main loop, and the
      // test uses the gap between the two.
      radio.OnRadioChannelLoaded(kRadioChannelCollected,
                                 {std::make_shared<RadioChannel>(id, env)});
      radio.WaitForIdle();
    };
    auto notes = [&] {
      std::vector<std::wstring> lines;
      for (const test_support::ScriptCall& call : page->script_calls()) {
        std::wstring line = call.function;
        for (const std::wstring& argument : call.arguments)
          line += L" " + argument;
        lines.push_back(line);
      }
      return lines;
    };
    {
      // The inner block sets the notifier's lifetime: channel 21 is raised and delivered within
      // it, 22 is raised within it but not delivered, and 23 is raised after it.
      WebPageNotifier notifier(&bridge_, &radio, library_.lists(), nullptr);
      collected(21);
      Settle();
      EXPECT_EQ((std::vector<std::wstring>{
                    L"ClientNotifyWeb 0 {\"code\":1,\"id\":21}\n"}),
                notes());
      collected(22);
    }
    // Runs the main loop with channel 22's event still waiting and its notifier gone.
    Settle();
    collected(23);
    Settle();
    // The one call is still that for 21; neither 22 nor 23 added another.
    EXPECT_EQ(1u, notes().size());
    // The fixture's bridge outlives this local control, so the page is taken off it before the
    // control is destroyed.
    bridge_.UnregisterPage(&control);
  }
  OleUninitialize();
}

// Calls the notifier's event methods directly, with no managers behind it, and reads the page's
// calls straight afterwards without a main loop.
TEST(WebPageNotifierTest, PagesHearOfCollectedChannelsListsAndLogins) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  {
    test_support::FakeWebBrowserClass browsers;
    WebInterface bridge;
    WebBrowserControl control;
    bridge.RegisterMethods(&control);
    control.EnsureBrowserWindow();
    control.browser()->Navigate(L"http://mini.test/recommend.html");
    test_support::FakeWebBrowser* page = browsers.last();
    ASSERT_NE(nullptr, page);
    page->SetPageFunctions({L"ClientNotifyWeb"});
    WebPageNotifier notifier(&bridge, nullptr, nullptr, nullptr);
    notifier.OnRadioChannelAdded(5, kRadioChannelCollected);
    // A history channel is not a collected one, so the page hears nothing of 6.
    notifier.OnRadioChannelAdded(6, kRadioChannelHistory);
    notifier.OnRadioChannelDeleted(5, kRadioChannelCollected);
    // A load of several channels is reported one by one, giving a call for 8 and another for 9.
    notifier.OnRadioChannelLoaded({8, 9}, kRadioChannelCollected);
    // The page knows the list by its online id, so 4400 is reported and not the local 9. The
    // user's own list 10 below brings no call.
    notifier.OnPlaylistDeleted(
        std::make_shared<Playlist>(9, L"c", kPlaylistCollected, 4400));
    notifier.OnPlaylistDeleted(
        std::make_shared<Playlist>(10, L"u", kPlaylistUser, 0));
    notifier.OnLogout(3);
    std::vector<std::wstring> calls;
    for (const test_support::ScriptCall& call : page->script_calls()) {
      std::wstring line = call.function;
      for (const std::wstring& argument : call.arguments)
        line += L" " + argument;
      calls.push_back(line);
    }
    // The first argument tells the events apart: 0 for a collected channel added or loaded, 1 for
    // one deleted, 3 for a collected list deleted, 4 for a logout, which carries empty user
    // information with id 0. Seven events become six calls: two are left out and one load counts
    // twice.
    EXPECT_EQ((std::vector<std::wstring>{
                  L"ClientNotifyWeb 0 {\"code\":1,\"id\":5}\n",
                  L"ClientNotifyWeb 1 {\"code\":1,\"id\":5}\n",
                  L"ClientNotifyWeb 0 {\"code\":1,\"id\":8}\n",
                  L"ClientNotifyWeb 0 {\"code\":1,\"id\":9}\n",
                  L"ClientNotifyWeb 3 {\"code\":1,\"listId\":4400}\n",
                  L"ClientNotifyWeb 4 {\"id\":0,\"nickname\":\"\",\"photourl\":"
                  L"\"\",\"token\":\"\",\"username\":\"\"}\n"}),
              calls);
  }
  OleUninitialize();
}

}  // namespace
