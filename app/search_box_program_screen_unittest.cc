// The top bar's search box of the whole program under a person's hands on
// the virtual display: typed text brings the service stand-in's suggestions
// in a list under the box, a suggestion clicked is searched in the
// library's page, and the box emptied shows the search history, whose
// entry goes by its delete button. What the screen showed is kept as
// pictures.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "service_standin/media_services.h"
#include "service_standin/service_standin.h"
#include "service_standin/standin_json.h"
#include "service_standin/web_pages.h"
#include "support/poll.h"
#include "support/program_on_display.h"
#include "support/screenshot.h"

// Last: X's key names are macros.
#include <X11/keysym.h>

namespace {

using test_support::ProgramOnDisplay;
using test_support::XWindowId;

// The search box's place in the main window: centred in the top bar.
const RECT kSearchBoxInWindow = {340, 12, 660, 44};
// The drop lists hang this far under the box, as wide as it.
const int kSearchDropGap = 4;
const int kSearchRowHeight = 30;
// The drop lists' rows in the program's skin, and the row under the mouse.
const uint32_t kSearchRowColor = 0x242833;
const uint32_t kSearchHotRowColor = 0x2A2F3A;

// The viewable window that hangs under the search box at |top|; 0 for none.
XWindowId SearchDropWindow(ProgramOnDisplay* screen, int left, int top) {
  for (XWindowId window : screen->Windows(std::string())) {
    const RECT place = screen->Place(window);
    if (place.left == left && place.top == top &&
        place.right - place.left ==
            kSearchBoxInWindow.right - kSearchBoxInWindow.left) {
      return window;
    }
  }
  return 0;
}

bool SearchShows(const std::vector<uint32_t>& pixels, uint32_t color) {
  for (uint32_t pixel : pixels) {
    if (pixel == color)
      return true;
  }
  return false;
}

TEST(SearchBoxProgramScreenTest, APersonSearchesASuggestionAndDeletesHistory) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  service_standin::ServiceStandin standin;
  ASSERT_TRUE(standin.Start() && standin.StartWebProxy());
  service_standin::WebPages pages(&standin);
  service_standin::MediaServices media(&standin);
  media.SetSuggestions("ab",
                       {{"ab one", 1, 1}, {"ab two", 2, 2}, {"abc", 3, 3}});
  screen.SetEnvironment("QIRVO_CONNECT_TO", standin.ConnectTo());
  screen.Start({});
  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window);
  const RECT place = screen.Place(window);
  const RECT box = {place.left + kSearchBoxInWindow.left,
                    place.top + kSearchBoxInWindow.top,
                    place.left + kSearchBoxInWindow.right,
                    place.top + kSearchBoxInWindow.bottom};
  const int drop_top = box.bottom + kSearchDropGap;
  const int edit_x = box.left + 40;
  const int edit_y = (box.top + box.bottom) / 2;

  screen.Click(edit_x, edit_y);
  screen.Type("ab");
  ASSERT_TRUE(standin.WaitForRequests("/search/associate", 1));
  XWindowId drop = 0;
  ASSERT_TRUE(test_support::PollUntil([&] {
    drop = SearchDropWindow(&screen, box.left, drop_top);
    return drop != 0;
  })) << "no suggestions under the search box";
  EXPECT_EQ(3 * kSearchRowHeight + 5,
            screen.Place(drop).bottom - screen.Place(drop).top);
  RECT area = {};
  std::vector<uint32_t> seen = screen.Look(drop, kSearchRowColor, &area);
  EXPECT_TRUE(SearchShows(seen, kSearchRowColor));
  const RECT shown = {box.left, box.top, area.right, area.bottom};
  test_support::KeepScreenshot(shown, screen.Pixels(shown),
                               "program_search_suggestions.png");

  // The second suggestion is searched in the library's page.
  screen.Click(box.left + 40, drop_top + kSearchRowHeight + 15);
  ASSERT_TRUE(standin.WaitForRequests("/search_single.html", 1));
  EXPECT_TRUE(test_support::PollUntil([&] { return !screen.Viewable(drop); }));
  std::string asked;
  for (const service_standin::RecordedRequest& request : standin.requests()) {
    if (request.path == "/search_single.html")
      asked = service_standin::Param(request.params, "q");
  }
  EXPECT_EQ("ab two", asked);

  // Emptied, a click into the box shows the history; the entry under the
  // mouse goes by its delete button, centred in the row's last 20 px.
  screen.Chord({XK_Control_L, XK_a});
  screen.Chord({XK_BackSpace});
  screen.Click(box.right - 80, edit_y);
  XWindowId history = 0;
  ASSERT_TRUE(test_support::PollUntil([&] {
    history = SearchDropWindow(&screen, box.left, drop_top);
    return history != 0 && screen.Viewable(history);
  })) << "no history under the emptied search box";
  EXPECT_EQ(kSearchRowHeight + 5,
            screen.Place(history).bottom - screen.Place(history).top);
  screen.MoveTo(box.left + 40, drop_top + 15);
  seen = screen.Look(history, kSearchHotRowColor, &area);
  EXPECT_TRUE(SearchShows(seen, kSearchHotRowColor));
  const RECT history_shown = {box.left, box.top, area.right, area.bottom};
  test_support::KeepScreenshot(history_shown, screen.Pixels(history_shown),
                               "program_search_history.png");
  screen.Click(box.right - 10, drop_top + 15);
  EXPECT_TRUE(test_support::PollUntil([&] {
    const RECT now = screen.Place(history);
    return now.bottom - now.top == 5;
  })) << "the history entry stayed";

  screen.Close(window);
  EXPECT_EQ(0, screen.AwaitExit());
}

}  // namespace
