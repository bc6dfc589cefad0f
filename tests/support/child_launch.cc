/*
 * Copies the arguments and environment into owned strings and keeps null-terminated pointer arrays
 * to them, rebuilt after each change, so that Exec() has nothing left to prepare in the child.
 */
#include "support/child_launch.h"

#include <unistd.h>

extern char** environ;

namespace test_support {

namespace {

// The "=" must follow the name directly: for "PATH", "PATH=/bin" matches but "PATHEXT=x" does not.
bool IsEntryOf(const std::string& entry, const std::string& name) {
  return entry.size() > name.size() && entry[name.size()] == '=' &&
         entry.compare(0, name.size(), name) == 0;
}

}  // namespace

ChildLaunch::ChildLaunch(const std::vector<std::string>& argv) : args_(argv) {
  for (char** entry = environ; entry && *entry; ++entry)
    environment_.push_back(*entry);
  Seal();
}

void ChildLaunch::SetEnvironment(const std::string& name,
                                 const std::string& value) {
  // Removing the old entry first keeps the name from appearing twice.
  UnsetEnvironment(name);
  environment_.push_back(name + "=" + value);
  Seal();
}

void ChildLaunch::UnsetEnvironment(const std::string& name) {
  std::vector<std::string> kept;
  for (std::string& entry : environment_) {
    if (!IsEntryOf(entry, name))
      kept.push_back(std::move(entry));
  }
  environment_.swap(kept);
  Seal();
}

// Must run after any change to the strings, since growing or swapping a vector can move their text
// and leave old pointers dangling.
void ChildLaunch::Seal() {
  arg_pointers_.clear();
  for (std::string& arg : args_)
    arg_pointers_.push_back(&arg[0]);
  arg_pointers_.push_back(nullptr);
  environment_pointers_.clear();
  for (std::string& entry : environment_)
    environment_pointers_.push_back(&entry[0]);
  environment_pointers_.push_back(nullptr);
}

void ChildLaunch::Exec() const {
  // glibc's PATH search works on the stack.
  if (!args_.empty())
    execvpe(arg_pointers_[0], arg_pointers_.data(),
            environment_pointers_.data());
  // Reached only when there is no program or execvpe() failed.
  _exit(127);
}

}  // namespace test_support
