/*
 * Turns a process's arguments into a program entry, a map of switches and a list of loose values.
 * Command-line text is trimmed and split first, then takes the same path as ready-made arguments
 * through InitFromSplit, which rebuilds the object and passes each piece to AppendSwitchNative or
 * AppendArg. The ordered list and the map are filled side by side. The process-wide instance is an
 * owned raw pointer with no lock around it.
 */
#include "base/command_line.h"

#include "base/base_variant.h"
#include "base/string_util.h"
#include "base/utf_string_conversions.h"

BASE_VARIANT_BEGIN

namespace {

// Tried in this order; compared exactly.
const wchar_t* const kSwitchPrefixes[] = {L"--", L"-"};
const wchar_t kSwitchTerminator[] = L"--";
const wchar_t kSwitchValueSeparator = L'=';

CommandLine* g_current_process_command_line = nullptr;

// The order of the prefixes matters: with "-" tried first, "--open" would give 1 and leave "-open"
// as the name. Answers 0 when there is no prefix.
size_t GetSwitchPrefixLength(const std::wstring& text) {
  for (const wchar_t* prefix : kSwitchPrefixes) {
    std::wstring prefix_text(prefix);
    if (text.compare(0, prefix_text.size(), prefix_text) == 0)
      return prefix_text.size();
  }
  return 0;
}

// Splits |text| into the switch (prefix kept) and its value when it is one.
bool IsSwitch(const std::wstring& text,
              std::wstring* switch_string,
              std::wstring* switch_value) {
  switch_string->clear();
  switch_value->clear();
  if (GetSwitchPrefixLength(text) == 0)
    return false;
  // Only the first separator splits: "--open=a=b" gives "--open" and "a=b". Without one, |equals|
  // is npos and substr() takes the whole text.
  size_t equals = text.find(kSwitchValueSeparator);
  *switch_string = text.substr(0, equals);
  if (equals != std::wstring::npos)
    *switch_value = text.substr(equals + 1);
  return true;
}

bool IsSpaceOrTab(wchar_t c) {
  return c == L' ' || c == L'\t';
}

}  // namespace

// Entry 0 exists from the start, so GetProgram() can index it without a check; begin_args_ then
// equals the list's size.
CommandLine::CommandLine() : argv_(1), begin_args_(1) {}

// static
void CommandLine::Init(int argc, const char* const* argv) {
  StringVector wide;
  for (int i = 0; i < argc; ++i)
    wide.push_back(UTF8ToWide(argv[i]));
  Reset();
  g_current_process_command_line = new CommandLine();
  g_current_process_command_line->InitFromSplit(wide);
}

// static
void CommandLine::InitFromString(const StringType& command_line) {
  Reset();
  g_current_process_command_line = new CommandLine();
  g_current_process_command_line->ParseFromString(command_line);
}

// static
CommandLine* CommandLine::ForCurrentProcess() {
  return g_current_process_command_line;
}

// static
void CommandLine::Reset() {
  // Pointers taken earlier from ForCurrentProcess() dangle after this. Deleting null does nothing,
  // so a repeated call has no effect.
  delete g_current_process_command_line;
  g_current_process_command_line = nullptr;
}

void CommandLine::ParseFromString(const StringType& command_line) {
  StringType trimmed;
  // Must come before splitting: the splitter ends an unquoted program at the first space or tab,
  // so leading white space would give an empty program.
  TrimWhitespace(command_line, TRIM_ALL, &trimmed);
  if (trimmed.empty())
    return;
  InitFromSplit(SplitCommandLine(trimmed));
}

void CommandLine::InitFromArgv(int argc, const wchar_t* const* argv) {
  StringVector args;
  for (int i = 0; i < argc; ++i)
    args.push_back(argv[i]);
  InitFromSplit(args);
}

void CommandLine::InitFromSplit(const StringVector& args) {
  argv_ = StringVector(1);
  switches_.clear();
  begin_args_ = 1;
  if (!args.empty())
    TrimWhitespace(args[0], TRIM_ALL, &argv_[0]);

  bool parse_switches = true;
  for (size_t i = 1; i < args.size(); ++i) {
    StringType arg;
    TrimWhitespace(args[i], TRIM_ALL, &arg);
    StringType switch_string;
    StringType switch_value;
    // Latches to false at the first "--", so that piece and everything after it go to AppendArg().
    parse_switches &= arg != kSwitchTerminator;
    if (parse_switches && IsSwitch(arg, &switch_string, &switch_value))
      AppendSwitchNative(WideToUTF8(switch_string), switch_value);
    else
      AppendArg(arg);
  }
}

void CommandLine::AppendSwitchNative(const std::string& switch_string,
                                     const StringType& value) {
  std::string key = StringToLowerASCII(switch_string);
  StringType wide_key = UTF8ToWide(key);
  size_t prefix_length = GetSwitchPrefixLength(wide_key);
  // The map keeps one value per name, while argv_ gains an entry on each call: --k=1 then -k=2
  // leaves "2" here and both texts there.
  switches_[key.substr(prefix_length)] = value;

  StringType combined = prefix_length == 0 ? kSwitchPrefixes[0] : L"";
  combined += wide_key;
  if (!value.empty())
    combined += kSwitchValueSeparator + value;
  // Keeps the order program, switches, loose values: {p, a} with begin_args_ 1 becomes {p, --k=1,
  // a} with begin_args_ 2.
  argv_.insert(argv_.begin() + begin_args_, combined);
  ++begin_args_;
}

void CommandLine::AppendArg(const StringType& value) {
  argv_.push_back(value);
}

bool CommandLine::HasSwitch(const std::string& switch_name) const {
  return switches_.count(StringToLowerASCII(switch_name)) != 0;
}

CommandLine::StringType CommandLine::GetSwitchValueNative(
    const std::string& switch_name) const {
  auto it = switches_.find(StringToLowerASCII(switch_name));
  return it == switches_.end() ? StringType() : it->second;
}

CommandLine::StringVector CommandLine::GetArgs() const {
  return StringVector(argv_.begin() + begin_args_, argv_.end());
}

// static
CommandLine::StringVector CommandLine::SplitCommandLine(
    const StringType& command_line) {
  StringVector args;
  size_t i = 0;
  const size_t n = command_line.size();

  // The program: up to the closing quote, or to white space.
  StringType program;
  if (i < n && command_line[i] == L'"') {
    for (++i; i < n && command_line[i] != L'"'; ++i)
      program.push_back(command_line[i]);
    if (i < n)
      ++i;
  } else {
    for (; i < n && !IsSpaceOrTab(command_line[i]); ++i)
      program.push_back(command_line[i]);
  }
  args.push_back(program);

  while (true) {
    while (i < n && IsSpaceOrTab(command_line[i]))
      ++i;
    if (i >= n)
      break;
    StringType arg;
    bool quoted = false;
    while (i < n && (quoted || !IsSpaceOrTab(command_line[i]))) {
      wchar_t c = command_line[i];
      if (c == L'\\') {
        size_t backslashes = 0;
        while (i < n && command_line[i] == L'\\') {
          ++backslashes;
          ++i;
        }
        // Three backslashes and a quote give one backslash and a literal quote; two give one
        // backslash, and the next pass toggles the group.
        if (i < n && command_line[i] == L'"') {
          arg.append(backslashes / 2, L'\\');
          if (backslashes % 2) {
            arg.push_back(L'"');
            ++i;
          }
          // An even count leaves the quote to group below.
        } else {
          arg.append(backslashes, L'\\');
        }
      } else if (c == L'"') {
        if (quoted && i + 1 < n && command_line[i + 1] == L'"') {
          arg.push_back(L'"');
          i += 2;
        } else {
          // The quote itself adds no character and does not end the argument, so ab"c d"e becomes
          // abc de. An unclosed group runs to the end of the text.
          quoted = !quoted;
          ++i;
        }
      } else {
        arg.push_back(c);
        ++i;
      }
    }
    args.push_back(arg);
  }
  return args;
}

BASE_VARIANT_END
