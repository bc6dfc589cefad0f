/*
 * Checks reading and writing of lyrics through real files in a temporary folder. Text is encoded
 * to bytes, written under a chosen name and read back by LyricParser; Describe turns the result
 * into one string to compare. The file name is part of the input, because its extension decides
 * which format is read. The writing tests also send a parsed lyric through WriteLyricText and look
 * at the bytes or parse them again.
 */
#include <string>
#include <vector>

#include "common/code_page_util.h"
#include "core/lyric/lrc_parser.h"
#include "core/lyric/lyric_parser.h"
#include "core/lyric/lyric_writer.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace qirvo {
namespace {

// The forms a file can take on disk; kUtf16Le is the one without a mark, which DecodeText
// recognises only by its zero bytes.
enum Encoding { kUtf16LeBom, kUtf16Le, kUtf16BeBom, kUtf8, kUtf8Bom, kGbk };

std::string Encode(const std::wstring& text, Encoding encoding) {
  std::string bytes;
  // Writes the low 16 bits of each character as one unit, so text passed here must stay within the
  // basic plane.
  auto utf16 = [&](bool little) {
    for (wchar_t c : text) {
      const char low = static_cast<char>(c & 0xFF);
      const char high = static_cast<char>((c >> 8) & 0xFF);
      bytes += little ? std::string{low, high} : std::string{high, low};
    }
  };
  switch (encoding) {
    case kUtf16LeBom:
      bytes = "\xFF\xFE";
      utf16(true);
      break;
    case kUtf16Le:
      utf16(true);
      break;
    case kUtf16BeBom:
      bytes = "\xFE\xFF";
      utf16(false);
      break;
    case kUtf8:
      bytes = WideToUtf8(text);
      break;
    case kUtf8Bom:
      bytes = "\xEF\xBB\xBF" + WideToUtf8(text);
      break;
    case kGbk:
      bytes = WideToGbk(text);
      break;
  }
  return bytes;
}

// The lyric as one line of text: header fields, then each line as
// start+duration and its units as offset+duration'text'.
std::string Describe(const std::shared_ptr<Lyric>& lyric) {
  if (!lyric)
    return "null";
  // Empty header fields and zero numbers are left out, so an expected string names only what the
  // file set. An empty lyric is still kind=0, which tells it apart from null.
  std::string out = "kind=" + std::to_string(lyric->kind);
  auto field = [&out](const char* name, const std::wstring& value) {
    if (!value.empty())
      out += std::string(" ") + name + "=" + WideToUtf8(value);
  };
  field("id", lyric->id);
  field("ti", lyric->title);
  field("ar", lyric->artist);
  field("al", lyric->album);
  field("by", lyric->maker);
  field("hash", lyric->hash);
  field("sign", lyric->sign);
  if (lyric->total)
    out += " total=" + std::to_string(lyric->total);
  if (lyric->offset)
    out += " offset=" + std::to_string(lyric->offset.load());
  for (const auto& line : lyric->lines) {
    out += " | " + std::to_string(line->start) + "+" +
           std::to_string(line->duration);
    for (const auto& unit : line->units) {
      out += " " + std::to_string(unit->offset) + "+" +
             std::to_string(unit->duration) + "'" + WideToUtf8(unit->text) +
             "'";
    }
  }
  return out;
}

class LyricFileTest : public testing::Test {
 protected:
  // Writes |bytes| under |name| and parses that file. A later call with the same name replaces the
  // file, which lets the rows of ShapesOfLines share two names.
  std::shared_ptr<Lyric> ParseBytes(const std::string& name,
                                    const std::string& bytes) {
    EXPECT_TRUE(test_support::WriteFileBytes(folder_.Path(name), bytes));
    return parser_.Parse(folder_.WidePath(name));
  }

  test_support::TempFolder folder_;
  LyricParser parser_;
};

TEST_F(LyricFileTest, ShapesOfLines) {
  struct Case {
    const char* name;
    const char* file;
    const wchar_t* text;
    const char* expected;
  };
  // The extension in the second column picks the format. Digits after the dot count as plain
  // milliseconds: 12.34 is 12034, and with the next start at 12005 the first line lasts -29. Word
  // pieces add up: 300, 250 and 400 start at 0, 300 and 550 and make a line of 950.
  const Case cases[] = {
      {"fraction counts as written milliseconds", "a.lrc",
       L"[00:12.34]Hello\n[00:12.5]x\n[00:12.340]y\n[00:75.00]z\n",
       "kind=0 | 12034+-29 0+-29'Hello' | 12005+335 0+335'x' | 12340+62660 "
       "0+62660'y' | 75000+10000 0+10000'z'"},
      {"tags without fraction or with a colon are no time", "a.lrc",
       L"[00:12]x\n[00:12:34]x\n[1234:00.00]x\n[00:123.0]x\n", "kind=0"},
      {"several tags: the last one counts", "a.lrc",
       L"[01:02.003][01:03.004]text\n[00:01.00][00:05.00]abc",
       "kind=0 | 63004+-58004 0+-58004'text' | 5000+10000 0+10000'abc'"},
      {"word pieces follow each other", "a.trc",
       L"[00:10.00]<300>a<250>b<400>c\n[00:20.00]<100>d\n",
       "kind=1 | 10000+950 0+300'a' 300+250'b' 550+400'c' | 20000+10000 "
       "0+10000'd'"},
      {"last word line keeps its pieces", "a.trc",
       L"[00:10.00]<300>a<250>b<400>c",
       "kind=1 | 10000+10000 0+300'a' 300+250'b' 550+400'c'"},
      {"broken pieces are skipped", "a.trc",
       L"[00:01.00]lead<x>no<12<3>y<>z<5>\n[00:02.00]plain\n",
       "kind=1 | 1000+8 0+3'y' 3+5'' | 2000+10000"},
      {"huge piece durations clamp", "a.trc",
       L"[00:01.00]<99999999999>a<5>b\n[00:02.00]<1>c",
       "kind=1 | 1000+2147483647 0+2147483647'a' 2147483647+5'b' | "
       "2000+10000 0+10000'c'"},
      {"out of time order gives negative durations", "a.lrc",
       L"[00:01.00]a\n[00:04.00]b\n[00:02.00]c\n",
       "kind=0 | 1000+3000 0+3000'a' | 4000+-2000 0+-2000'b' | 2000+10000 "
       "0+10000'c'"},
      {"offsets", "a.lrc", L"[offset:-500]\n[00:01.00]a",
       "kind=0 offset=-500 | 1000+10000 0+10000'a'"},
      {"offset with plus", "a.lrc", L"[offset:+250]", "kind=0 offset=250"},
      {"offset with unit", "a.lrc", L"[offset:12ms]", "kind=0 offset=12"},
      {"offset not a number", "a.lrc", L"[offset:abc]", "kind=0"},
      {"keys without regard to case", "a.lrc",
       L"[TI:x]\n[AL:Name]\n[album:Other]\n[By:me]\n[total:42]",
       "kind=0 ti=x al=Name by=me total=42"},
      {"of several tags on a line the last counts", "a.lrc",
       L"[ti:a][ar:b]\n[id:7]\n[hash:h]\n[sign:s]",
       "kind=0 id=7 ar=b hash=h "
       "sign=s"},
      {"value runs to the last bracket", "a.lrc", L"[ti:a]b]", "kind=0 ti=a]b"},
      {"text before a header tag", "a.lrc", L"some text[ar:Name]",
       "kind=0 ar=Name"},
      {"a timed line ending in a header tag", "a.lrc",
       L"[00:01.00]sung [ar:]\n[00:02.00][ti:x]",
       "kind=0 | 1000+1000 0+1000'sung [ar:]' | 2000+10000 0+10000'[ti:x]'"},
      {"a later header replaces an earlier one", "a.lrc", L"[ti:a]\n[ti:b]",
       "kind=0 ti=b"},
      {"CRLF line ends", "a.lrc", L"[ti:t]\r\n[00:01.00]a\r\n[00:02.00]b\r\n",
       "kind=0 ti=t | 1000+1000 0+1000'a' | 2000+10000 0+10000'b'"},
      {"a CR inside a line breaks it", "a.lrc",
       L"[00:01.00]a\rb\n[ti:x\r]\n[00:02.00]c",
       "kind=0 | 2000+10000 0+10000'c'"},
      {"garbage and cut tags are skipped", "a.lrc",
       L"\u6b4c\u8bcd\n[00:0\n[xx:yy]\n<100>\n[00:03.00]\u4f60\u597d",
       "kind=0 | 3000+10000 0+10000'\xe4\xbd\xa0\xe5\xa5\xbd'"},
      {"only line breaks", "a.lrc", L"\n\n\n", "null"},
      {"a CR alone makes an empty lyric", "a.lrc", L"\r\n", "kind=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One encoding for all rows, so a failure here points at the line rules rather than at
    // decoding.
    EXPECT_EQ(c.expected,
              Describe(ParseBytes(c.file, Encode(c.text, kUtf16LeBom))));
  }
}

TEST_F(LyricFileTest, EveryEncodingReadsTheSameLines) {
  const std::wstring text =
      L"[00:01.00]\u6708\u4eae\u4ee3\u8868\u6211\u7684\u5fc3\n"
      L"[ti:\u6708\u4eae]\n[00:02.50]second";
  // The second start is 2050, not 2500, because .50 counts as 50 ms; the first line therefore
  // lasts 1050.
  const std::string expected =
      "kind=0 ti=\xe6\x9c\x88\xe4\xba\xae | 1000+1050 "
      "0+1050'\xe6\x9c\x88\xe4\xba\xae\xe4\xbb\xa3\xe8\xa1\xa8\xe6\x88\x91"
      "\xe7\x9a\x84\xe5\xbf\x83' | 2050+10000 0+10000'second'";
  const struct {
    const char* name;
    Encoding encoding;
  } cases[] = {
      // The mark before a first time tag must not cost that line.
      {"UTF-16LE with mark", kUtf16LeBom},
      {"UTF-16LE as downloads are saved", kUtf16Le},
      {"UTF-16BE with mark", kUtf16BeBom},
      {"UTF-8", kUtf8},
      {"UTF-8 with mark", kUtf8Bom},
      {"GBK", kGbk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(expected,
              Describe(ParseBytes("e.lrc", Encode(text, c.encoding))));
  }
}

TEST_F(LyricFileTest, CharactersBeyondTheBasicPlaneSurviveAWriteAndRead) {
  // Only the tag goes through Encode, which would cut 0x1F600 down to 0xF600; the pair is appended
  // as raw little-endian bytes.
  std::string bytes = Encode(L"[00:01.00]", kUtf16LeBom);
  // The length 4 is given because the bytes hold a zero, at which a plain literal would end.
  bytes += std::string("\x3D\xD8\x00\xDE", 4);  // U+1F600 as a pair
  std::shared_ptr<Lyric> lyric = ParseBytes("s.lrc", bytes);
  ASSERT_TRUE(lyric);
  ASSERT_EQ(1u, lyric->lines.size());
  EXPECT_EQ(std::wstring(1, static_cast<wchar_t>(0x1F600)),
            lyric->lines[0]->units[0]->text);
  ASSERT_TRUE(WriteLyricText(lyric, folder_.WidePath("w.lrc")));
  EXPECT_NE(std::string::npos,
            test_support::ReadFileString(folder_.Path("w.lrc"))
                .find(std::string("\x3D\xD8\x00\xDE", 4)));
}

TEST_F(LyricFileTest, WhatIsNotReadAtAll) {
  // Content that parses under a lower-case .lrc name, so upper.LRC and a.txt fail by their names
  // alone.
  const std::string good = Encode(L"[00:01.00]a", kUtf16LeBom);
  EXPECT_EQ("null", Describe(ParseBytes("upper.LRC", good)));
  EXPECT_EQ("null", Describe(ParseBytes("a.txt", good)));
  EXPECT_EQ("null", Describe(ParseBytes("empty.lrc", "")));
  EXPECT_EQ("null", Describe(parser_.Parse(folder_.WidePath("missing.lrc"))));
  EXPECT_EQ("null", Describe(parser_.Parse(L"")));
}

TEST_F(LyricFileTest, OnlyTheFirst100KiBAreRead) {
  // Lines of 19 units (38 bytes); the cut falls inside line 2694.
  std::wstring text;
  // i is both the line number and its start in milliseconds, so the times rise, and minutes stay
  // at 00, which keeps the line width fixed.
  for (int i = 0; text.size() * 2 < 150000; ++i) {
    wchar_t line[32];
    swprintf(line, 32, L"[%02d:%02d.%03d]%07d\n", i / 60000, i / 1000 % 60,
             i % 1000, i);
    text += line;
  }
  // No mark, since its two bytes would shift the cut.
  std::string bytes = Encode(text, kUtf16Le);
  ASSERT_GE(bytes.size(), 150000u);
  std::shared_ptr<Lyric> lyric = ParseBytes("big.lrc", bytes);
  ASSERT_TRUE(lyric);
  // 102400 / 38 is 2694 whole lines with 28 bytes over. Those are 14 units, the 11 of the next tag
  // and three digits, so a 2695th line exists with the text 000.
  ASSERT_EQ(102400u / 38 + 1, lyric->lines.size());
  // The cut line keeps what was read of it.
  EXPECT_EQ(L"000", lyric->lines.back()->units[0]->text);
}

TEST_F(LyricFileTest, WrittenLyricReadsBack) {
  for (int kind : {kLyricKindLrc, kLyricKindTrc}) {
    SCOPED_TRACE(kind);
    const char* name = kind == kLyricKindLrc ? "w.lrc" : "w.trc";
    // The id, and the hash in the LRC text, do not appear in the expected strings below: the
    // writer leaves them out.
    const std::wstring source =
        kind == kLyricKindLrc
            ? L"[ti:T]\n[ar:A]\n[al:B]\n[by:M]\n[total:9]\n[offset:-700]\n"
              L"[id:1]\n[hash:h]\n[00:04.05]one\n[01:05.340]two"
            : L"[ti:T]\n[ar:A]\n[al:B]\n[by:M]\n[total:9]\n[offset:-700]\n"
              L"[id:1]\n[00:04.05]<100>o<200>n\n[01:05.340]<300>t";
    std::shared_ptr<Lyric> read = ParseBytes(name, Encode(source, kUtf16LeBom));
    ASSERT_TRUE(read);
    // Replaces the -700 from the file, so the second parse shows that the current offset is
    // written.
    read->offset = 1500;
    // Writes over the source file, so the parse below can only see what the writer put there.
    ASSERT_TRUE(WriteLyricText(read, folder_.WidePath(name)));
    const std::string bytes = test_support::ReadFileString(folder_.Path(name));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ("\xFF\xFE", bytes.substr(0, 2));
    std::shared_ptr<Lyric> again = parser_.Parse(folder_.WidePath(name));
    // From 4005 to 65340 is 61335 for the LRC line. In the TRC text the first line keeps 100 + 200
    // = 300, while the one-unit last line reads back as 10000 instead of 300.
    const std::string expected =
        kind == kLyricKindLrc
            ? "kind=0 ti=T ar=A al=B by=M total=9 offset=1500 | 4005+61335 "
              "0+61335'one' | 65340+10000 0+10000'two'"
            : "kind=1 ti=T ar=A al=B by=M total=9 offset=1500 | 4005+300 "
              "0+100'o' 100+200'n' | 65340+10000 0+10000't'";
    EXPECT_EQ(expected, Describe(again));
  }

  // The exact text: six header lines, zero-padded tags.
  Lyric lyric;
  lyric.kind = kLyricKindLrc;
  lyric.offset = -5;
  auto line = std::make_shared<LyricLine>();
  // 4005 ms comes out as 00:04.05: the fraction is the plain number 5 padded to two digits, which
  // reads back as 5 ms.
  line->start = 4005;
  lyric.lines.push_back(line);
  EXPECT_EQ(
      L"[ti:]\r\n[ar:]\r\n[al:]\r\n[total:0]\r\n[offset:-5]\r\n[by:]\r\n"
      L"[00:04.05]\r\n",
      FormatLyricText(lyric));
  // This is 60039999 ms. Split evenly it would be minute 1000, a four-digit tag like the one
  // ShapesOfLines refuses, so the writer keeps 999 minutes and lets the seconds run to 99.
  line->start = (999 * 60 + 99) * 1000 + 999;
  EXPECT_NE(std::wstring::npos,
            FormatLyricText(lyric).find(L"\r\n[999:99.999]\r\n"));
  // A kind that is neither LRC nor TRC gives the six header lines and no timed line.
  lyric.kind = 7;
  EXPECT_EQ(L"[ti:]\r\n[ar:]\r\n[al:]\r\n[total:0]\r\n[offset:-5]\r\n[by:]\r\n",
            FormatLyricText(lyric));

  // The writer is expected to report false here, not to create the folders.
  EXPECT_FALSE(WriteLyricText(std::make_shared<Lyric>(),
                              folder_.WidePath("no/such/folder.lrc")));
}

}  // namespace
}  // namespace qirvo
