// The song information dialog over a real song center whose tag reader
// runs in its helper processes: a tagged MP3 of the local music list shows
// its file's tags, an edited title reaches the song table, and a dialog
// closed before its load ended is not touched by it. Pictures of both
// layouts are kept (QIRVO_SCREENSHOT_DIR).

#include "AppUI/Form/song_info_form.h"

#include <stdio.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>

#include "AppUI/Form/common_form_panel_base.h"
#include "AppUI/Form/form_test_util.h"
#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "base/message_loop.h"
#include "base/threading/thread.h"
#include "base/utf_string_conversions.h"
#include "common/thread_in_self.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "core/songcenter/tag_reader_process.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "support/file_bytes.h"
#include "support/no_hang.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/combobox/combobox.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

const char kTagHelper[] = QIRVO_BINARY_DIR "/bin/qirvo_tag_reader";
constexpr long kLocalMusicList = 1;
constexpr long kPlayingList = 0;

std::unique_ptr<TagReader> TagHelperReader() {
  auto reader = std::make_unique<TagReaderProcess>(
      std::vector<std::string>{kTagHelper}, 20000);
  // A sanitized helper on a loaded machine takes long to start.
  reader->set_start_limit_ms(test_support::kNoHangMs);
  return reader;
}

class SongInfoFormTest : public form_test::SongLibraryFormTest {
 protected:
  SongInfoFormTest()
      : SongLibraryFormTest(&TagHelperReader), worker_("SongInfoWorker") {
    worker_.Start();
  }
  ~SongInfoFormTest() override { worker_.Stop(); }

  // A two-second stereo MP3 at 44100 Hz with its tags, made by sox and
  // lame.
  std::string MakeTaggedMp3() {
    const std::string wave = library_.folder().Path("tone.wav");
    const std::string mp3 = library_.folder().Path("tone.mp3");
    test_support::CommandOutput("sox -n -r 44100 -c 2 '" + wave +
                                "' synth 2 sine 440 2>&1");
    test_support::CommandOutput(
        "lame --quiet --tt Tone --ta Tester --tl Tests --ty 2003 --tn 3 "
        "--tc 'a comment' --tg Rock '" +
        wave + "' '" + mp3 + "' 2>&1");
    return mp3;
  }
  SongInfoForm::Services Services() {
    SongInfoForm::Services services;
    services.songs = library_.songs();
    services.lists = library_.lists();
    services.worker = worker_.message_loop();
    return services;
  }

  base::Thread worker_;
};

TEST_F(SongInfoFormTest, ALocalFileShowsItsTagsAndAnEditedTitleIsStored) {
  const std::string mp3 = MakeTaggedMp3();
  const long song =
      library_.AddSong({L"Tone", L"Tester", L"Tests", UTF8ToWide(mp3)});
  library_.AddToList(kLocalMusicList, {song});
  SongInfoForm form(song, kLocalMusicList, Services());
  ASSERT_TRUE(form.full_layout());
  std::wstring refused;
  const int code = Run(&form, [&] {
    ASSERT_TRUE(Pump([&] { return form.loaded(); }));
    EXPECT_EQ(L"Tone", form.edit(0)->GetText());
    EXPECT_EQ(L"44100 Hz", form.label(SongInfoForm::kSamplingRate)->GetText());
    EXPECT_EQ(L"2", form.label(SongInfoForm::kChannels)->GetText());
    EXPECT_EQ(L"2003", form.edit(3)->GetText());
    EXPECT_EQ(L"3", form.edit(4)->GetText());
    EXPECT_EQ(L"a comment", form.edit(5)->GetText());
    EXPECT_EQ(L"Rock", form.genre_box()->GetText());
    // The right column's boxes line up with the full-width ones above.
    for (int right_column : {3, 4, 5}) {
      EXPECT_EQ(form.edit(0)->GetBounds().right,
                form.edit(right_column)->GetBounds().right)
          << right_column;
    }
    EXPECT_EQ(UTF8ToWide(mp3), form.label(SongInfoForm::kPath)->GetText());
    EXPECT_EQ(L"", form.label(SongInfoForm::kMissing)->GetText());
    EXPECT_FALSE(forms_.Keep(form.GetHwnd(), "song_info_form.png").empty());
    // No title, no OK.
    form.edit(0)->SetText(L"");
    form_test::ClickOrClose(form.panel()->ok_button());
    velk_ui::PumpMessages();
    refused = form.panel()->GetMessageLabel()->GetText();
    form.edit(0)->SetText(L"Tone (live)");
    form_test::ClickOrClose(form.panel()->ok_button());
  });
  EXPECT_EQ(1, code);
  EXPECT_EQ(SongInfoForm::kEmptyTitleMessage, refused);
  // Stored in the song table: a new start reads it back.
  library_.songs()->WaitForIdle();
  library_.Reopen(true);
  SongItem stored;
  ASSERT_TRUE(library_.songs()->GetSongItemCopy(song, &stored));
  EXPECT_EQ(L"Tone (live)", stored.Title);
  EXPECT_EQ(L"Tester", stored.Singer);
}

// A file in a folder whose name holds a newline and bytes that are not
// UTF-8, under a title of 10,000 characters of mixed scripts: the dialog
// finds the file (its tags reach the form through the helper process), shows
// its path and title as they are, and a long mixed title typed in is stored
// whole.
TEST_F(SongInfoFormTest, OddPathsAndLongMixedTitlesComeThroughWhole) {
  const std::string mp3 = MakeTaggedMp3();
  const std::string folder = library_.folder().Path("odd\nname\xFF\xFE");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  ASSERT_EQ(0, rename(mp3.c_str(), (folder + "/t\xE9st.mp3").c_str()));
  // The layer names such bytes U+DC80..U+DCFF.
  const std::wstring path = UTF8ToWide(library_.folder().Path("odd\nname")) +
                            L"\xDCFF\xDCFE/t\xDCE9st.mp3";
  std::wstring title;
  for (int i = 0; i < 10000; ++i)
    title += L"Ab \u4E2D\u0628\u0644\u05D0\U0001F3B5"[i % 8];
  const long song = library_.AddSong({title, L"Tester", L"Tests", path});
  library_.AddToList(kLocalMusicList, {song});
  SongInfoForm form(song, kLocalMusicList, Services());
  const std::wstring typed = title.substr(1) + L" \u0633\u0644\u0627\u0645";
  const int code = Run(&form, [&] {
    ASSERT_TRUE(Pump([&] { return form.loaded(); }));
    EXPECT_EQ(L"", form.label(SongInfoForm::kMissing)->GetText());
    EXPECT_EQ(title, form.edit(0)->GetText());
    EXPECT_EQ(L"2003", form.edit(3)->GetText()) << "the file's tags";
    EXPECT_EQ(path, form.label(SongInfoForm::kPath)->GetText());
    form.edit(0)->SetText(typed.c_str());
    EXPECT_FALSE(
        forms_.Keep(form.GetHwnd(), "song_info_form_odd_texts.png").empty());
    form_test::ClickOrClose(form.panel()->ok_button());
  });
  EXPECT_EQ(1, code);
  library_.songs()->WaitForIdle();
  library_.Reopen(true);
  SongItem stored;
  ASSERT_TRUE(library_.songs()->GetSongItemCopy(song, &stored));
  EXPECT_EQ(typed, stored.Title);
  EXPECT_EQ(path, stored.FileName);
}

TEST_F(SongInfoFormTest, OtherListsShowTheShortLayoutAndAMissingFileIsMarked) {
  const long song = library_.AddSong({L"Gone", L"", L"", L"/nowhere/gone.mp3"});
  library_.AddToList(kPlayingList, {song});
  library_.AddToList(kLocalMusicList, {song});
  {
    SongInfoForm form(song, kPlayingList, Services());
    EXPECT_FALSE(form.full_layout());
    const int code = Run(&form, [&] {
      ASSERT_TRUE(Pump([&] { return form.loaded(); }));
      EXPECT_EQ(SongInfoForm::kNoLyric, form.lyric_box()->GetText());
      EXPECT_EQ(nullptr, form.label(SongInfoForm::kPath));
      EXPECT_FALSE(
          forms_.Keep(form.GetHwnd(), "song_info_form_short.png").empty());
      form_test::ClickOrClose(form.panel()->cancel_button());
    });
    EXPECT_EQ(2, code);
  }
  SongInfoForm form(song, kLocalMusicList, Services());
  EXPECT_TRUE(form.full_layout());
  EXPECT_EQ(SongInfoForm::kMissingNote,
            form.label(SongInfoForm::kMissing)->GetText());
}

// Every field only shows: what a person types into the title changes
// nothing, and OK stores the title, artist and album as loaded.
TEST_F(SongInfoFormTest, EveryFieldIsReadOnlyAndOkStoresWhatWasLoaded) {
  const long song =
      library_.AddSong({L"Tone", L"Tester", L"Tests", L"/nowhere/tone.mp3"});
  library_.AddToList(kPlayingList, {song});
  library_.AddToList(kLocalMusicList, {song});
  for (long list : {kPlayingList, kLocalMusicList}) {
    SCOPED_TRACE(list);
    SongInfoForm form(song, list, Services());
    const int code = Run(&form, [&] {
      ASSERT_TRUE(Pump([&] { return form.loaded(); }));
      for (int i = 0; i < (form.full_layout() ? 6 : 3); ++i)
        EXPECT_TRUE(form.edit(i)->read_only()) << "box " << i;
      form_test::ClickOrClose(form.edit(0));
      velk_ui::PumpMessages();
      EXPECT_TRUE(PlatformHeadlessType(L"typed"));
      PlatformHeadlessKey(VK_BACK, TRUE);
      PlatformHeadlessKey(VK_BACK, FALSE);
      velk_ui::PumpMessages();
      EXPECT_EQ(L"Tone", form.edit(0)->GetText());
      form_test::ClickOrClose(form.panel()->ok_button());
    });
    EXPECT_EQ(1, code);
    library_.songs()->WaitForIdle();
    SongItem stored;
    ASSERT_TRUE(library_.songs()->GetSongItemCopy(song, &stored));
    EXPECT_EQ(L"Tone", stored.Title);
    EXPECT_EQ(L"Tester", stored.Singer);
    EXPECT_EQ(L"Tests", stored.Album);
  }
}

TEST_F(SongInfoFormTest, ALoadEndingAfterItsDialogWentTouchesNothing) {
  const long song = library_.AddSong({L"Late", L"", L"", L""});
  // The worker is held until the dialog is gone.
  base::WaitableEvent release(true, false);
  worker_.message_loop()->PostTask(
      FROM_HERE, baseutils::NewFunctionTask([&release] { release.Wait(); }));
  { SongInfoForm form(song, kPlayingList, Services()); }
  release.Signal();
  // The load ran and posted to a dialog that no longer exists.
  base::WaitableEvent drained(true, false);
  worker_.message_loop()->PostTask(
      FROM_HERE, baseutils::NewFunctionTask([&drained] { drained.Signal(); }));
  drained.Wait();
  library_.main_loop().RunAllPending();
}

}  // namespace
