/*
 * Checks JsonHelper on numbers sent as texts, on durations, on quality thresholds, on the merging
 * of a song's lists and on malformed shapes. The inputs are JSON literals run through Parse, so
 * the helper sees values as the JSON library really builds them.
 */
#include "core/songurl/json_helper.h"

#include <json/json.h>

#include <string>

#include "gtest/gtest.h"

namespace {

Json::Value Parse(const std::string& text) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  // A literal that does not parse is reported with its text, but the test goes on with whatever
  // root holds.
  EXPECT_TRUE(
      reader->parse(text.data(), text.data() + text.size(), &root, &errors))
      << text;
  return root;
}

// Each value sits in a one-element array and is taken out with [0]. The largest unsigned number
// expects -1 because it wraps in the cast, while 1.5, true, null and containers expect -1 as kinds
// that are not read as integers.
TEST(JsonHelperTest, ToInt64ReadsNumbersAndTexts) {
  struct Case {
    const char* json;
    int64_t expected;
  } cases[] = {
      {"[42]", 42},
      {"[-3]", -3},
      {"[18446744073709551615]", -1},
      {"[\"320\"]", 320},
      {"[\"  -12kbps\"]", -12},
      {"[\"abc\"]", 0},
      {"[null]", -1},
      {"[1.5]", -1},
      {"[true]", -1},
      {"[[1]]", -1},
      {"[{}]", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, JsonHelper::ToInt64(Parse(c.json)[0])) << c.json;
}

// The table covers types sent as number, as text and not at all, and both sides of the thresholds.
// A bit rate of "800" without a type is lossless (5), while 360 with type 0 stays standard (2).
// "123:456" gives 12 minutes because the minutes stop after two digits.
TEST(JsonHelperTest, ItemFieldsAndQuality) {
  struct Case {
    const char* item;
    int32_t bitrate;
    int32_t duration;
    int32_t quality;
  } cases[] = {
      {"{\"bitrate\":192,\"type\":3,\"duration\":\"3:45\"}", 192, 225000, 3},
      {"{\"bitrate\":320,\"type\":\"3\",\"duration\":\"03:05\"}", 320, 185000,
       4},
      {"{\"bitrate\":\"800\"}", 800, 0, 5},
      {"{\"bitrate\":128,\"duration\":\"\"}", 128, 0, 2},
      {"{\"bitrate\":900,\"type\":0}", 900, 0, 5},
      {"{\"bitrate\":900,\"type\":2}", 900, 0, 2},
      {"{\"bitrate\":360,\"type\":0}", 360, 0, 2},
      {"{\"duration\":\"123:456\"}", -1, 12 * 60000, 2},
      {"{\"duration\":\"7\"}", -1, 7 * 60000, 2},
  };
  for (const Case& c : cases) {
    JsonHelper::SongUrlList out;
    Json::Value array(Json::arrayValue);
    array.append(Parse(c.item));
    JsonHelper::ParseSongUrlItem(
        array, 9, &out,
        [](const std::shared_ptr<SongUrlItem>&) { return true; });
    ASSERT_EQ(1u, out.size()) << c.item;
    EXPECT_EQ(c.bitrate, out[0]->Bitrate) << c.item;
    EXPECT_EQ(c.duration, out[0]->Duration) << c.item;
    EXPECT_EQ(c.quality, out[0]->Quality) << c.item;
    EXPECT_EQ(9, out[0]->SongId);
  }

  // The second element is refused by the filter, so one item remains; its URL also shows that
  // UTF-8 bytes become the wide character U+6B4C.
  JsonHelper::SongUrlList out;
  JsonHelper::ParseSongUrlItem(
      Parse("[{\"url\":\"http://h/\xe6\xad\x8c.mp3\",\"format\":\"mp3\"},"
            "{\"url\":\"x\"}]"),
      1, &out, [](const std::shared_ptr<SongUrlItem>& item) {
        return item->Url != L"x";
      });
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ(L"http://h/\u6b4c.mp3", out[0]->Url);
  EXPECT_EQ(L"mp3", out[0]->Format);
}

TEST(JsonHelperTest, AuditionItemsReplaceStandardOnesOfTheirQuality) {
  // s4 and a4 are both type 3 at 320, hence the same quality, so a4 displaces s4. s2 has no type
  // and a low bit rate, is therefore standard, and survives.
  Json::Value song = Parse(
      "{\"url_list\":[{\"url\":\"s2\",\"bitrate\":128},"
      "{\"url\":\"s4\",\"bitrate\":320,\"type\":3}],"
      "\"audition_list\":[{\"url\":\"a4\",\"bitrate\":320,\"type\":3}],"
      "\"ll_list\":[{\"url\":\"l5\",\"bitrate\":900}]}");
  JsonHelper::SongUrlList out;
  // An item already in the list must stay in front, which shows that the parser appends instead of
  // clearing.
  out.push_back(std::make_shared<SongUrlItem>());
  JsonHelper::ParseSongUrlLists(5, song, &out);
  std::vector<std::wstring> urls;
  for (const auto& item : out)
    urls.push_back(item->Url);
  EXPECT_EQ((std::vector<std::wstring>{L"", L"a4", L"s2", L"l5"}), urls);
}

TEST(JsonHelperTest, OddShapesReadAsEmpty) {
  const char* shapes[] = {
      "null",
      "3",
      "{\"url_list\":5,\"audition_list\":\"x\",\"ll_list\":null}",
      "{\"url_list\":[1,\"a\",null,[2],{\"bitrate\":{}}]}",
      "{\"url_list\":{\"a\":1,\"b\":2}}",
  };
  for (const char* shape : shapes) {
    JsonHelper::SongUrlList out;
    JsonHelper::ParseSongUrlLists(1, Parse(shape), &out);
    // This loop also passes for shapes that yield no items, so the count of one such shape is
    // checked separately below.
    for (const auto& item : out) {
      EXPECT_TRUE(item->Url.empty()) << shape;
      EXPECT_EQ(kQualityStandard, item->Quality) << shape;
    }
  }
  JsonHelper::SongUrlList out;
  // An object counts its members, so two members give two empty items.
  JsonHelper::ParseSongUrlLists(1, Parse("{\"url_list\":{\"a\":1,\"b\":2}}"),
                                &out);
  EXPECT_EQ(2u, out.size());
}

}  // namespace
