// Text of any length and script through the whole program's window on the
// virtual display: a paste far longer than the search box takes, in mixed
// scripts with bytes that are no text, is cut to the box and searched, and
// the box goes on suggesting; songs whose titles and singers are long, right
// to left, combined, controlled or emoji show in the local music rows and
// are stored the same across a restart. What the screen showed is kept as
// pictures.

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/path_util.h"
#include "gtest/gtest.h"
#include "service_standin/media_services.h"
#include "service_standin/service_standin.h"
#include "service_standin/standin_json.h"
#include "service_standin/web_pages.h"
#include "support/file_bytes.h"
#include "support/poll.h"
#include "support/program_on_display.h"
#include "support/screenshot.h"

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using test_support::ProgramOnDisplay;
using test_support::XWindowId;

// The search box in the main window (centred in the top bar), the drop
// list's gap under it, and its border's top row, lit in the accent colour
// while the box has the keyboard.
const RECT kBadTextSearchBox = {340, 12, 660, 44};
const int kBadTextDropGap = 4;
const uint32_t kBadTextAccentColor = 0x1DB9A0;
// The box keeps this many characters.
const size_t kBadTextBoxLimit = 200;

// The number of characters in UTF-8 |text|; a byte that starts no
// character counts as one.
size_t BadTextCharacters(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text)
    count += (c & 0xC0) != 0x80;
  return count;
}

// A paste of at least |characters| characters: words in Latin, Arabic,
// Hebrew with points, Chinese, combining marks, an emoji, a tab and a
// control character, then bytes that are no UTF-8 (a surrogate half
// written out, a stray byte), over and over.
std::string BadTextLongPaste(size_t characters) {
  const std::string piece =
      "Love \xD8\xA3\xD8\xBA\xD9\x86\xD9\x8A\xD8\xA9 \xD7\xA9\xD6\xB4\xD7\x81"
      "\xD7\x99\xD7\xA8 \xE6\x99\xB4\xE5\xA4\xA9 e\xCC\x81\xCC\x88 "
      "\xF0\x9F\x8E\xB5\t\x01 \xED\xA0\x80\xFF ";
  std::string text;
  while (BadTextCharacters(text) < characters)
    text += piece;
  return text;
}

// The part of the paste every search must begin with: the first piece up
// to its controls.
const char kBadTextPastePrefix[] =
    "Love \xD8\xA3\xD8\xBA\xD9\x86\xD9\x8A\xD8\xA9 \xD7\xA9\xD6\xB4\xD7\x81"
    "\xD7\x99\xD7\xA8 \xE6\x99\xB4\xE5\xA4\xA9";

// Another program (xclip, in the background) takes the display's clipboard
// with |text| as UTF-8; true once the server names it the owner. It ends
// with the display.
bool BadTextOtherProgramCopies(ProgramOnDisplay* screen,
                               const std::string& text) {
  const std::string file = std::string(getenv("HOME")) + "/copied.txt";
  if (!test_support::WriteFileBytes(file, text))
    return false;
  const std::string command = "DISPLAY=" + screen->display_name() +
                              " timeout 300 xclip -quiet -i -selection "
                              "clipboard -t UTF8_STRING " +
                              file + " >/dev/null 2>&1 &";
  if (system(command.c_str()) != 0)
    return false;
  const Atom clipboard = XInternAtom(screen->display(), "CLIPBOARD", False);
  return test_support::PollUntil(
      [&] { return XGetSelectionOwner(screen->display(), clipboard) != 0; });
}

// The value of |param| of the last request to |path|.
std::string BadTextLastParam(service_standin::ServiceStandin* standin,
                             const std::string& path,
                             const std::string& param) {
  std::string value;
  for (const service_standin::RecordedRequest& request : standin->requests()) {
    if (request.path == path)
      value = service_standin::Param(request.params, param);
  }
  return value;
}

long long BadTextMsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now() - start)
      .count();
}

// 100,000 characters pasted into the search box: the box takes its first
// 200 at once, the suggestions and the search ask for them, and the box
// then suggests for what the person types next as before.
TEST(BadTextScreenTest, AHugeMixedPasteIsCutToTheSearchBoxWhichGoesOnWorking) {
  if (system("command -v xclip >/dev/null") != 0)
    GTEST_SKIP() << "xclip is not installed (Debian package xclip)";
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  service_standin::ServiceStandin standin;
  ASSERT_TRUE(standin.Start() && standin.StartWebProxy());
  service_standin::WebPages pages(&standin);
  service_standin::MediaServices media(&standin);
  media.SetSuggestions("ab", {{"ab one", 1, 1}, {"ab two", 2, 2}});
  screen.SetEnvironment("QIRVO_CONNECT_TO", standin.ConnectTo());
  screen.Start({});
  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window) << screen.State();
  const RECT place = screen.Place(window);
  const RECT box = {place.left + kBadTextSearchBox.left,
                    place.top + kBadTextSearchBox.top,
                    place.left + kBadTextSearchBox.right,
                    place.top + kBadTextSearchBox.bottom};
  const int edit_x = box.left + 40;
  const int edit_y = (box.top + box.bottom) / 2;

  const std::string paste = BadTextLongPaste(100000);
  ASSERT_TRUE(BadTextOtherProgramCopies(&screen, paste));
  screen.Click(edit_x, edit_y);
  ASSERT_TRUE(test_support::PollUntil([&] {
    return screen.PixelAt(edit_x, box.top) == kBadTextAccentColor;
  })) << "the search box never took the keyboard";
  const auto pasted = std::chrono::steady_clock::now();
  screen.Chord({XK_Control_L, XK_v});
  ASSERT_TRUE(standin.WaitForRequests("/search/associate", 1))
      << "no suggestions asked for after the paste";
  fprintf(stderr, "a 100,000-character paste: suggestions asked in %lld ms\n",
          BadTextMsSince(pasted));
  const std::string suggested =
      BadTextLastParam(&standin, "/search/associate", "q");
  EXPECT_EQ(0u, suggested.find(kBadTextPastePrefix)) << suggested;
  EXPECT_LE(BadTextCharacters(suggested), kBadTextBoxLimit);
  EXPECT_GT(BadTextCharacters(suggested), kBadTextBoxLimit / 2);
  test_support::KeepScreenshot(box, screen.Pixels(box),
                               "program_search_long_paste.png");

  screen.Chord({XK_Return});
  ASSERT_TRUE(standin.WaitForRequests("/search_single.html", 1));
  const std::string searched =
      BadTextLastParam(&standin, "/search_single.html", "q");
  EXPECT_EQ(0u, searched.find(kBadTextPastePrefix)) << searched;
  EXPECT_LE(BadTextCharacters(searched), kBadTextBoxLimit);

  // The box emptied and typed into suggests as ever.
  screen.Click(edit_x, edit_y);
  screen.Chord({XK_Control_L, XK_a});
  screen.Type("ab");
  EXPECT_TRUE(test_support::PollUntil([&] {
    return BadTextLastParam(&standin, "/search/associate", "q") == "ab";
  })) << BadTextLastParam(&standin, "/search/associate", "q");
  const int drop_top = box.bottom + kBadTextDropGap;
  EXPECT_TRUE(test_support::PollUntil([&] {
    for (XWindowId shown : screen.Windows(std::string())) {
      const RECT at = screen.Place(shown);
      if (at.left == box.left && at.top == drop_top)
        return true;
    }
    return false;
  })) << "no suggestions under the box after the paste";
  screen.Close(window);
  EXPECT_EQ(0, screen.AwaitExit());
}

// Songs as an earlier import left them in the local music list, each
// named in a script or shape a row has to cope with.
struct BadTextSong {
  const char* name;
  std::string title;
  std::string singer;
};

// |piece| over and over up to |characters| characters.
std::string BadTextRepeated(const std::string& piece, size_t characters) {
  std::string text;
  while (BadTextCharacters(text) < characters)
    text += piece;
  return text;
}

std::vector<BadTextSong> BadTextSongs() {
  const std::string mixed =
      "Long \xD8\xA3\xD8\xBA\xD9\x86\xD9\x8A\xD8\xA9 \xE6\x99\xB4 "
      "\xD7\xA9\xD7\x99\xD7\xA8 e\xCC\x81 ";
  return {
      {"latin", "Evening tone", "Test singer"},
      {"arabic",
       "\xD8\xA3\xD8\xBA\xD9\x86\xD9\x8A\xD8\xA9 \xD8\xA7\xD9\x84"
       "\xD8\xAD\xD8\xA8 (Live)",
       "\xD9\x81\xD9\x8A\xD8\xB1\xD9\x88\xD8\xB2"},
      {"hebrew with points",
       "\xD7\xA9\xD6\xB4\xD7\x81\xD7\x99\xD7\xA8 \xD7\x94\xD6\xB7"
       "\xD7\xA9\xD6\xB4\xD7\x81\xD7\x99\xD7\xA8\xD6\xB4\xD7\x99\xD7\x9D",
       "\xD7\xA2\xD7\x95\xD6\xB9\xD7\x9E\xD6\xB6\xD7\xA8"},
      {"chinese", "\xE6\x99\xB4\xE5\xA4\xA9 \xE5\xA4\x9C\xE6\x9B\xB2",
       "\xE5\x91\xA8\xE6\x9D\xB0\xE4\xBC\xA6"},
      {"combining marks",
       "Cafe\xCC\x81 Ame\xCC\x81lie Zo\xCC\x88"
       "e\xCC\x81\xCC\x88",
       "N\xCC\x80\xCC\x88 a\xCC\x8A"},
      {"controls", "Tab\there\x01 bell\x07 two\nlines", "Back\x08space\x7F"},
      {"emoji", "Night \xF0\x9F\x8C\x99 \xF0\x9F\x8E\xB5",
       "\xE2\x9D\xA4\xEF\xB8\x8F band \xF0\x9F\x91\x8D"},
      {"10,000 characters", BadTextRepeated(mixed, 10000),
       BadTextRepeated("Singer " + mixed, 10000)},
  };
}

std::string BadTextDatabase() {
  const std::wstring folder = GetAppDataFolder();
  return std::string(folder.begin(), folder.end()) + "qirvo.db";
}

const long kBadTextFirstSongId = 8101;

// The songs of BadTextSongs() in the database as the program wrote them,
// by song id; empty when it cannot be read.
std::map<long, std::pair<std::string, std::string>> BadTextStoredSongs() {
  std::map<long, std::pair<std::string, std::string>> songs;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(BadTextDatabase().c_str(), &db, SQLITE_OPEN_READONLY,
                      nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, test_support::kNoHangMs);
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT SongId, Title, Singer FROM SongItem "
                           "WHERE SongId >= ?",
                           -1, &query, nullptr) == SQLITE_OK) {
      sqlite3_bind_int64(query, 1, kBadTextFirstSongId);
      while (sqlite3_step(query) == SQLITE_ROW) {
        auto text = [&](int column) {
          const void* bytes = sqlite3_column_blob(query, column);
          return std::string(static_cast<const char*>(bytes),
                             sqlite3_column_bytes(query, column));
        };
        songs[static_cast<long>(sqlite3_column_int64(query, 0))] = {text(1),
                                                                    text(2)};
      }
    }
    sqlite3_finalize(query);
  }
  sqlite3_close(db);
  return songs;
}

// Puts |songs| into the local music list (list 1), one tone file each.
bool BadTextPutSongs(const std::vector<BadTextSong>& songs) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(BadTextDatabase().c_str(), &db) == SQLITE_OK;
  sqlite3_stmt* song = nullptr;
  sqlite3_stmt* item = nullptr;
  ok = ok &&
       sqlite3_prepare_v2(db,
                          "INSERT OR REPLACE INTO SongItem(SongId, MusicId, "
                          "Title, Singer, FileName, EndTime, FileSize) "
                          "VALUES(?, 0, ?, ?, ?, 3000, 529244)",
                          -1, &song, nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(db,
                          "INSERT INTO PlaylistItem(ListId, SongId, SortId, "
                          "SourceListId, SourceType, AddTime) "
                          "VALUES(1, ?, ?, 0, 0, 1)",
                          -1, &item, nullptr) == SQLITE_OK;
  for (size_t i = 0; ok && i < songs.size(); ++i) {
    const long id = kBadTextFirstSongId + static_cast<long>(i);
    const std::string path =
        std::string(getenv("HOME")) + "/bad_text_" + std::to_string(i) + ".wav";
    ok = test_support::WriteTone(path, 3);
    sqlite3_bind_int64(song, 1, id);
    sqlite3_bind_text(song, 2, songs[i].title.data(),
                      static_cast<int>(songs[i].title.size()), SQLITE_STATIC);
    sqlite3_bind_text(song, 3, songs[i].singer.data(),
                      static_cast<int>(songs[i].singer.size()), SQLITE_STATIC);
    sqlite3_bind_text(song, 4, path.data(), static_cast<int>(path.size()),
                      SQLITE_TRANSIENT);
    ok = ok && sqlite3_step(song) == SQLITE_DONE;
    sqlite3_reset(song);
    sqlite3_bind_int64(item, 1, id);
    sqlite3_bind_int(item, 2, static_cast<int>(i));
    ok = ok && sqlite3_step(item) == SQLITE_DONE;
    sqlite3_reset(item);
  }
  sqlite3_finalize(song);
  sqlite3_finalize(item);
  sqlite3_close(db);
  return ok;
}

// Where things stand in the main window: the navigation's local music node,
// the song table's first row (its middle) and its rows' height, the table's
// span, and a title's stretch in a row.
const POINT kBadTextLocalMusicNode = {110, 218};
const int kBadTextFirstRowY = 198;
const RECT kBadTextRows = {250, 180, 990, 600};
const RECT kBadTextTitle = {300, -12, 600, 10};

// The pixels of |area| once two looks in a row see the same: what is
// still being drawn changes between them. Empty when they never settle.
std::vector<uint32_t> BadTextSettledPixels(ProgramOnDisplay* screen,
                                           const RECT& area) {
  std::vector<uint32_t> before, now;
  const bool settled = test_support::PollUntil([&] {
    now = screen->Pixels(area);
    const bool same = !now.empty() && now == before;
    before = now;
    return same;
  });
  return settled ? now : std::vector<uint32_t>();
}

// Rows of titles and singers in every script show in the local music list,
// the same after a restart, and the database keeps them as they were.
TEST(BadTextScreenTest, TitlesOfAnyScriptAndLengthShowInRowsAcrossARestart) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  screen.Start({});
  XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window) << screen.State();
  screen.Close(window);
  ASSERT_EQ(0, screen.AwaitExit());
  const std::vector<BadTextSong> songs = BadTextSongs();
  ASSERT_TRUE(BadTextPutSongs(songs));
  const auto stored = BadTextStoredSongs();
  ASSERT_EQ(songs.size(), stored.size());

  std::vector<uint32_t> shown[2];
  for (int session = 0; session < 2; ++session) {
    SCOPED_TRACE(session ? "after a restart" : "first start");
    screen.Start({});
    window = screen.AwaitMainWindow();
    ASSERT_NE(0u, window) << screen.State();
    const RECT place = screen.Place(window);
    ASSERT_TRUE(screen.AwaitNavigationRow(window, kBadTextLocalMusicNode))
        << "the navigation never showed the local music";
    screen.Click(place.left + kBadTextLocalMusicNode.x,
                 place.top + kBadTextLocalMusicNode.y);
    const RECT title = {place.left + kBadTextTitle.left,
                        place.top + kBadTextFirstRowY + kBadTextTitle.top,
                        place.left + kBadTextTitle.right,
                        place.top + kBadTextFirstRowY + kBadTextTitle.bottom};
    const auto clicked = std::chrono::steady_clock::now();
    EXPECT_TRUE(test_support::PollUntil([&] {
      const std::vector<uint32_t> pixels = screen.Pixels(title);
      return std::set<uint32_t>(pixels.begin(), pixels.end()).size() > 2;
    })) << "the local music list never showed its rows";
    fprintf(stderr, "rows of long and mixed titles shown in %lld ms\n",
            BadTextMsSince(clicked));
    // Away from the rows, so none is lit under the pointer.
    screen.MoveTo(place.left + 20, place.bottom - 20);
    const RECT rows = {
        place.left + kBadTextRows.left, place.top + kBadTextRows.top,
        place.left + kBadTextRows.right, place.top + kBadTextRows.bottom};
    shown[session] = BadTextSettledPixels(&screen, rows);
    EXPECT_FALSE(shown[session].empty()) << "the rows never settled";
    test_support::KeepScreenshot(rows, shown[session],
                                 session ? "program_bad_text_rows_restarted.png"
                                         : "program_bad_text_rows.png");
    screen.Close(window);
    EXPECT_EQ(0, screen.AwaitExit());
    EXPECT_TRUE(stored == BadTextStoredSongs())
        << "a title or singer changed in the database";
  }
  EXPECT_TRUE(shown[0] == shown[1]) << "the rows changed across a restart";
  EXPECT_EQ("ok", test_support::DatabaseIntegrity(BadTextDatabase()));
}

}  // namespace
