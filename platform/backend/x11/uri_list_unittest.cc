// Lists of files as other programs hand them over (text/uri-list).

#include "platform/backend/x11/uri_list.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace platform {
namespace backend {
namespace {

// Each case compares the whole result, so an empty list means every line was refused, and a
// shorter one that a bad line did not stop the good ones.
TEST(UriListTest, OnlyLocalFilesBecomePaths) {
  struct Case {
    const char* name;
    // A std::string, not a C string, so that the raw NUL case can state its length of 21 and keep
    // what follows the NUL.
    std::string list;
    std::vector<std::wstring> files;
  } const cases[] = {
      {"escaped and bare lines",
       "file:///a%20b.mp3\r\nfile:/c/d\n",
       {L"/a b.mp3", L"/c/d"}},
      {"localhost is this machine", "file://localhost/x", {L"/x"}},
      {"UTF-8 escapes", "file:///%E9%9F%B3", {L"/\u97f3"}},
      {"comments and other schemes", "# c\r\nhttp://h/x\r\nfile:///y", {L"/y"}},
      {"another host's file", "file://other/x", {}},
      {"a NUL byte", "file:///a%00b", {}},
      {"a raw NUL byte", std::string("file:///a\0b\nfile:///c", 21), {L"/c"}},
      {"a broken escape", "file:///a%zz\nfile:///a%2", {}},
      {"bytes that are not UTF-8", "file:///%ff", {}},
      {"a relative path", "file:a/b", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.files, FilesFromUriList(c.list));
  }
}

TEST(UriListTest, PathsAreEscapedForOtherPrograms) {
  // The slashes stay, while U+97F3 turns into three escapes, one for each UTF-8 byte.
  EXPECT_EQ("file:///music/a%20b%25.mp3\r\nfile:///%E9%9F%B3\r\n",
            UriListFromFiles({L"/music/a b%.mp3", L"/\u97f3"}));
}

}  // namespace
}  // namespace backend
}  // namespace platform
