// Lines of a story for a wrap width: where they start, what hangs past the
// edge, Chinese between ideographs, and edits re-laying only what changed
// to the same result as a full layout.

#include "platform/richedit/wrapped_lines.h"

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace platform {
namespace richedit {
namespace {

// Latin 10 pixels, ideographs and full-width forms 20, spaces 5.
std::vector<int> Advances(const std::wstring& text) {
  std::vector<int> out;
  // The full-width comma lies above 0x3000 and counts 20, and a paragraph mark takes no room.
  for (wchar_t c : text)
    out.push_back(c == L' ' ? 5 : (c == L'\r' ? 0 : (c >= 0x3000 ? 20 : 10)));
  return out;
}

std::vector<size_t> Starts(const WrappedLines& lines) {
  std::vector<size_t> out;
  for (size_t i = 0; i < lines.count(); ++i)
    out.push_back(lines.line(i).start);
  return out;
}

struct WrapCase {
  const char* name;
  std::wstring text;
  int width;
  std::vector<size_t> starts;
};

TEST(WrappedLinesTest, LinesStartWhereTheRulesAllow) {
  // In the comma case two ideographs fill 40 of 50 and the comma would make 60. It may not start a
  // line, so the second ideograph moves down with it and the starts are 0, 1 and 3.
  const WrapCase cases[] = {
      {"words", L"aaa bbb ccc", 50, {0, 4, 8}},
      {"spaces_hang_past_the_edge", L"ab       cd", 30, {0, 9}},
      {"word_wider_than_the_line_is_cut", L"aaaaaaaaaaaa", 50, {0, 5, 10}},
      {"between_ideographs", L"一二三四五六", 50, {0, 2, 4}},
      {"no_comma_at_a_line_start", L"一二，三四", 50, {0, 1, 3}},
      {"latin_word_in_chinese", L"歌词lyrics歌", 70, {0, 2, 8}},
      {"marks_end_lines_and_a_last_mark_adds_one", L"ab\rcd\r", 50, {0, 3, 6}},
      {"no_wrap_one_line_per_paragraph", L"aaa bbb ccc\rdd", 0, {0, 12}},
      {"empty_story_one_line", L"", 50, {0}},
  };
  for (const WrapCase& c : cases) {
    WrappedLines lines;
    lines.Rebuild(c.text, Advances(c.text), c.width);
    EXPECT_EQ(c.starts, Starts(lines)) << c.name;
  }
  WrappedLines lines;
  std::wstring text = L"ab   cd";
  lines.Rebuild(text, Advances(text), 40);
  EXPECT_EQ(20, lines.line(0).width);  // The hanging spaces are not ink.
  EXPECT_EQ(1u, lines.LineOf(5));      // A wrapped line's end: the next line.
  // No mark ends this line, so its end is simply start plus length, with the three hanging spaces
  // counted.
  EXPECT_EQ(5u, lines.ContentEnd(0));
}

TEST(WrappedLinesTest, EditsLayOutAsAWholeLayoutWould) {
  const std::wstring pool = L"ab cd  歌词，。\r一x";
  // The fixed seed repeats the same edits on each run, so a reported step can be reproduced.
  std::mt19937 random(44);
  // 0 covers unwrapped paragraphs, and 37 falls between the multiples of 5 that the advances add
  // up to.
  for (int width : {0, 37, 60, 200}) {
    std::wstring text =
        L"The quick brown fox 跳过了懒狗。\rSecond paragraph 第二段";
    WrappedLines incremental;
    incremental.Rebuild(text, Advances(text), width);
    for (int step = 0; step < 400; ++step) {
      size_t at = random() % (text.size() + 1);
      // About one step in four may remove text: the first remainder keeps the range inside the
      // text, the second limits it to 5 characters.
      size_t removed =
          random() % 4 == 0 ? random() % (text.size() - at + 1) % 6 : 0;
      std::wstring inserted;
      // The count is drawn once, from 0 to 3, so some steps change nothing at all.
      for (size_t n = random() % 4; n > 0; --n)
        inserted.push_back(pool[random() % pool.size()]);
      text.replace(at, removed, inserted);
      // Update expects the text already changed, hence the replace before it.
      incremental.Update(text, Advances(text), at, removed, inserted.size());
      WrappedLines whole;
      whole.Rebuild(text, Advances(text), width);
      // The incremental lines are not rebuilt between steps, so a wrong line left by one edit can
      // still show up after later ones.
      ASSERT_EQ(Starts(whole), Starts(incremental))
          << "width " << width << " step " << step << " at " << at
          << " removed " << removed << " inserted " << inserted.size()
          << " text " << testing::PrintToString(text);
      for (size_t i = 0; i < whole.count(); ++i) {
        ASSERT_EQ(whole.line(i).length, incremental.line(i).length) << i;
        ASSERT_EQ(whole.line(i).width, incremental.line(i).width) << i;
        ASSERT_EQ(whole.line(i).mark, incremental.line(i).mark) << i;
      }
    }
  }
}

}  // namespace
}  // namespace richedit
}  // namespace platform
