/*
 * Packs log statements into fixed-layout byte records and passes them to the installed output.
 * WriteLog only wraps its arguments for WriteLogV, which checks the output, fills a LogRecord
 * through the setters and calls Write on the calling thread. Setters and getters share four
 * private helpers that move single bytes, so the layout does not follow the host's byte order. The
 * output pointer is global and atomic but not owned, so the object must outlive any statement that
 * has already loaded it.
 */
#include "common/log_output.h"

#include <string.h>

#include <atomic>

#include "base/stringprintf.h"
#include "base/time.h"
#include "platform/kernel.h"

namespace qirvo {

namespace {

std::atomic<LogOutput*> g_log_output(nullptr);

}  // namespace

LogRecord::LogRecord() {
  memset(bytes_, 0, sizeof(bytes_));
}

void LogRecord::set_level(int32_t level) {
  PutUint32(0, static_cast<uint32_t>(level));
}

void LogRecord::set_thread_id(uint32_t thread_id) {
  PutUint32(4, thread_id);
}

void LogRecord::set_file_name(const wchar_t* name) {
  PutText(kFileNameOffset, kFileNameUnits, name, name ? wcslen(name) : 0);
}

void LogRecord::set_line(int32_t line) {
  PutUint32(kLineOffset, static_cast<uint32_t>(line));
}

void LogRecord::set_text(const std::wstring& text) {
  PutText(kTextOffset, kTextUnits, text.data(), text.size());
}

void LogRecord::set_time(int64_t microseconds_since_1601) {
  // Going through unsigned keeps the split well defined for negative times, those before 1601.
  uint64_t value = static_cast<uint64_t>(microseconds_since_1601);
  PutUint32(kTimeOffset, static_cast<uint32_t>(value));
  PutUint32(kTimeOffset + 4, static_cast<uint32_t>(value >> 32));
}

int32_t LogRecord::level() const {
  return static_cast<int32_t>(GetUint32(0));
}

uint32_t LogRecord::thread_id() const {
  return GetUint32(4);
}

std::wstring LogRecord::file_name() const {
  return GetText(kFileNameOffset, kFileNameUnits);
}

int32_t LogRecord::line() const {
  return static_cast<int32_t>(GetUint32(kLineOffset));
}

std::wstring LogRecord::text() const {
  return GetText(kTextOffset, kTextUnits);
}

int64_t LogRecord::time() const {
  uint64_t low = GetUint32(kTimeOffset);
  uint64_t high = GetUint32(kTimeOffset + 4);
  return static_cast<int64_t>(low | (high << 32));
}

void LogRecord::PutUint32(size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t LogRecord::GetUint32(size_t offset) const {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(bytes_[offset + i]) << (8 * i);
  return value;
}

void LogRecord::PutText(size_t offset,
                        size_t units,
                        const wchar_t* text,
                        size_t length) {
  uint8_t* out = bytes_ + offset;
  // Clearing the whole field supplies the terminator and also removes the tail of a longer text
  // set earlier on the same record.
  memset(out, 0, units * 2);
  // One unit stays for the terminator.
  size_t used = 0;
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    if (c == 0)
      break;
    // A surrogate value standing alone in the wide text, or a value past the Unicode range, has no
    // valid UTF-16 form, so U+FFFD takes its place.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
      c = 0xFFFD;
    uint16_t pair[2];
    size_t count = 1;
    if (c > 0xFFFF) {
      // U+1F600 becomes 0xF600 here; its upper bits 0x3D give 0xD83D and its lower ten bits 0x200
      // give 0xDE00.
      c -= 0x10000;
      pair[0] = static_cast<uint16_t>(0xD800 + (c >> 10));
      pair[1] = static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
      count = 2;
    } else {
      pair[0] = static_cast<uint16_t>(c);
    }
    // With 100 units and 98 used, a single unit still fits (99 is not above 99), but a pair would
    // need 100 and ends the copy.
    if (used + count > units - 1)
      break;  // Cut before a character that does not fit whole.
    for (size_t k = 0; k < count; ++k, ++used) {
      out[used * 2] = static_cast<uint8_t>(pair[k]);
      out[used * 2 + 1] = static_cast<uint8_t>(pair[k] >> 8);
    }
  }
}

std::wstring LogRecord::GetText(size_t offset, size_t units) const {
  const uint8_t* in = bytes_ + offset;
  size_t length = 0;
  // Stops at the first zero unit or at the field's end; the count is in units, while the converter
  // takes bytes.
  while (length < units && (in[length * 2] | in[length * 2 + 1]) != 0)
    ++length;
  return PlatformUtf16LEToWideString(in, length * 2);
}

LogOutput::~LogOutput() {}

bool LogOutput::IsEnabled() {
  return false;
}

void SetLogOutput(LogOutput* output) {
  // Release here pairs with acquire in GetLogOutput, so a thread that sees the pointer also sees
  // the object as it was set up before the call.
  g_log_output.store(output, std::memory_order_release);
}

LogOutput* GetLogOutput() {
  return g_log_output.load(std::memory_order_acquire);
}

bool IsLogEnabled() {
  LogOutput* output = GetLogOutput();
  return output && output->IsEnabled();
}

void WriteLog(const LogPosition& position, const wchar_t* format, ...) {
  va_list ap;
  va_start(ap, format);
  WriteLogV(position, format, ap);
  va_end(ap);
}

void WriteLogV(const LogPosition& position, const wchar_t* format, va_list ap) {
  // Loaded once, so the check and the Write below use the same output even if another is installed
  // meanwhile.
  LogOutput* output = GetLogOutput();
  if (!output || !output->IsEnabled())
    return;
  LogRecord record;
  record.set_level(position.level);
  record.set_thread_id(GetCurrentThreadId());
  record.set_file_name(position.file);
  record.set_line(position.line);
  record.set_time(base::Time::Now().ToInternalValue());
  record.set_text(base::StringPrintV(format, ap));
  output->Write(record);
}

}  // namespace qirvo
