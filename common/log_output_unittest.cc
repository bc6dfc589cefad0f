/*
 * Compares records with hand-written bytes and checks the disabled path and the cutting of long
 * fields. RecordingOutput keeps what WriteLog delivers and counts how often it was asked, while
 * ScopedOutput installs it for the length of a test. The output is declared before the scope
 * object, so the global pointer is cleared before the output is destroyed.
 */
#include "common/log_output.h"

#include <string.h>

#include <vector>

#include "base/time.h"
#include "gtest/gtest.h"
#include "platform/kernel.h"

namespace qirvo {
namespace {

class RecordingOutput : public LogOutput {
 public:
  explicit RecordingOutput(bool enabled) : enabled_(enabled), asked_(0) {}
  bool IsEnabled() override {
    ++asked_;
    return enabled_;
  }
  // The copy is needed because the reference names a local of WriteLogV that ends with the
  // statement.
  void Write(const LogRecord& record) override { records.push_back(record); }

  std::vector<LogRecord> records;
  bool enabled_;
  int asked_;
};

// The destructor installs null and does not bring back an earlier output, so these scopes are not
// meant to nest.
class ScopedOutput {
 public:
  explicit ScopedOutput(LogOutput* output) { SetLogOutput(output); }
  ~ScopedOutput() { SetLogOutput(nullptr); }
};

// Assembles the value by hand so that the layout is checked without LogRecord's own getters. The
// top byte is cast first because shifting it as an int could reach the sign bit.
uint32_t U32At(const uint8_t* bytes, size_t offset) {
  return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
         (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

TEST(LogOutputTest, RecordBytesFieldByField) {
  RecordingOutput output(true);
  ScopedOutput installed(&output);
  int64_t before = base::Time::Now().ToInternalValue();
  // The line number has four different bytes, so a wrong byte order would show.
  const LogPosition position = {3, L"dir/\u00e9f.cc", 0x01020304};
  WriteLog(position, L"%u-%s", 7u, L"\u4e2d\U0001F600");
  int64_t after = base::Time::Now().ToInternalValue();

  ASSERT_EQ(1u, output.records.size());
  const uint8_t* b = output.records[0].bytes();
  EXPECT_EQ(3u, U32At(b, 0));
  EXPECT_EQ(GetCurrentThreadId(), U32At(b, 4));
  // "dir/éf.cc" as UTF-16LE, then zeros to byte 208.
  const uint8_t name[] = {'d', 0,   'i', 0,   'r', 0,   '/', 0,   0xE9,
                          0,   'f', 0,   '.', 0,   'c', 0,   'c', 0};
  EXPECT_EQ(0, memcmp(b + 8, name, sizeof(name)));
  for (size_t i = 8 + sizeof(name); i < 208; ++i)
    ASSERT_EQ(0, b[i]) << i;
  EXPECT_EQ(0x01020304u, U32At(b, 208));
  // "7-中" then U+1F600 as a surrogate pair.
  const uint8_t text[] = {'7', 0, '-', 0, 0x2D, 0x4E, 0x3D, 0xD8, 0x00, 0xDE};
  EXPECT_EQ(0, memcmp(b + 212, text, sizeof(text)));
  // The range runs past the text field, which ends at 4308, and so covers the four alignment bytes
  // too.
  for (size_t i = 212 + sizeof(text); i < 4312; ++i)
    ASSERT_EQ(0, b[i]) << i;
  int64_t time = static_cast<int64_t>(U32At(b, 4312)) |
                 (static_cast<int64_t>(U32At(b, 4316)) << 32);
  EXPECT_LE(before, time);
  EXPECT_GE(after, time);
  EXPECT_EQ(time, output.records[0].time());
}

TEST(LogOutputTest, NothingIsFormattedWhenDisabledOrMissing) {
  const LogPosition position = {0, L"a.cc", 1};
  // No output: nothing to ask.
  WriteLog(position, L"%s", L"x");
  RecordingOutput output(false);
  ScopedOutput installed(&output);
  WriteLog(position, L"%s", L"x");
  // The single query comes from the second statement; the first ran before this output was
  // installed.
  EXPECT_EQ(1, output.asked_);
  EXPECT_TRUE(output.records.empty());
}

// Names and texts that do not fit are cut, keeping the terminator and never
// leaving half a surrogate pair.
TEST(LogOutputTest, LongFieldsAreCut) {
  struct Case {
    std::wstring name;
    std::wstring text;
    std::wstring expected_name;
    std::wstring expected_text;
  };
  const std::wstring name99(99, L'n');
  const std::wstring text2047(2047, L't');
  // The cases are an exact fit, one character too many, and a surrogate pair with one unit left:
  // 98 + 2 is over the 99 usable units, so the pair is dropped whole.
  const Case cases[] = {
      {name99, text2047, name99, text2047},
      {name99 + L"x", text2047 + L"y", name99, text2047},
      {std::wstring(98, L'n') + L"\U0001F600",
       std::wstring(2046, L't') + L"\U0001F600", std::wstring(98, L'n'),
       std::wstring(2046, L't')},
  };
  for (const Case& c : cases) {
    LogRecord record;
    record.set_file_name(c.name.c_str());
    record.set_text(c.text);
    EXPECT_EQ(c.expected_name, record.file_name());
    EXPECT_EQ(c.expected_text, record.text());
    // The unit before each following field stays zero.
    EXPECT_EQ(0, record.bytes()[206] | record.bytes()[207]);
    // The last text unit starts at 212 + 2 * 2047 = 4306, as the last name unit starts at 8 + 2 *
    // 99 = 206.
    EXPECT_EQ(0, record.bytes()[4306] | record.bytes()[4307]);
  }
}

}  // namespace
}  // namespace qirvo
