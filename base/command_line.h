// The process's command line split into the program, named switches with
// optional values, and loose values. Switches start with "--" or "-" (never
// "/", so a path argument is always a loose value); a switch's value follows
// its first "="; "--" alone ends switch parsing and stays as a loose value.
// Switch names are kept in lower case without their prefix.

#ifndef BASE_COMMAND_LINE_H_
#define BASE_COMMAND_LINE_H_

#include <stddef.h>

#include <map>
#include <string>
#include <vector>

#include "base/base_variant.h"

BASE_VARIANT_BEGIN

class CommandLine {
 public:
  typedef std::wstring StringType;
  typedef std::vector<StringType> StringVector;
  typedef std::map<std::string, StringType> SwitchMap;

  // An empty program entry, no switches, no loose values.
  CommandLine();

  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Creates the process-wide instance from the process's arguments (UTF-8,
  // as the system passes them), replacing any earlier one.
  static void Init(int argc, const char* const* argv);
  // The same from one command-line text.
  static void InitFromString(const StringType& command_line);
  // The process-wide instance, or null when none exists.
  static CommandLine* ForCurrentProcess();
  // Deletes the process-wide instance.
  static void Reset();

  // Splits |command_line| with the platform's rules for quotes and
  // backslashes and parses the pieces; a text that is empty after trimming
  // leaves the object unchanged.
  void ParseFromString(const StringType& command_line);
  void InitFromArgv(int argc, const wchar_t* const* argv);

  // Adds a switch given with its prefix ("--" is assumed when it has none);
  // a later value of the same switch replaces the earlier one. Switches stay
  // ahead of the loose values in argv().
  void AppendSwitchNative(const std::string& switch_string,
                          const StringType& value);
  void AppendArg(const StringType& value);

  const SwitchMap& GetSwitches() const { return switches_; }
  bool HasSwitch(const std::string& switch_name) const;
  // Empty when the switch is absent or has no value.
  StringType GetSwitchValueNative(const std::string& switch_name) const;

  const StringVector& argv() const { return argv_; }
  const StringType& GetProgram() const { return argv_[0]; }
  // The loose values, in order.
  StringVector GetArgs() const;

  // Splits a command-line text into arguments: white space separates them,
  // double quotes group; 2n backslashes before a quote give n backslashes
  // and a grouping quote, 2n+1 give n backslashes and a literal quote; two
  // quotes inside a group give one literal quote. The first argument (the
  // program) runs to its closing quote without backslash rules.
  static StringVector SplitCommandLine(const StringType& command_line);

 private:
  void InitFromSplit(const StringVector& args);

  StringVector argv_;
  SwitchMap switches_;
  size_t begin_args_;
};

BASE_VARIANT_END

#endif  // BASE_COMMAND_LINE_H_
