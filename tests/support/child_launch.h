// A program a test starts in a forked child, with its arguments and
// environment made before the fork. Between fork() and exec() in a process
// with other threads (a service stand-in's, the sanitizers') the child may
// only make async-signal-safe calls: a setenv() or anything else that
// allocates can wait for ever on an allocator lock another thread held at
// the fork.
//
//   test_support::ChildLaunch launch({"openbox", "--sm-disable"});
//   launch.SetEnvironment("DISPLAY", display);
//   if (fork() == 0) {
//     dup2(...);     // async-signal-safe calls only
//     launch.Exec();
//   }

#ifndef TESTS_SUPPORT_CHILD_LAUNCH_H_
#define TESTS_SUPPORT_CHILD_LAUNCH_H_

#include <stddef.h>

#include <string>
#include <vector>

namespace test_support {

class ChildLaunch {
 public:
  // |argv|[0] is looked up on PATH unless it holds a '/'. The environment
  // starts as this process's.
  explicit ChildLaunch(const std::vector<std::string>& argv);
  ChildLaunch(const ChildLaunch&) = delete;
  ChildLaunch& operator=(const ChildLaunch&) = delete;

  void SetEnvironment(const std::string& name, const std::string& value);
  void UnsetEnvironment(const std::string& name);

  // The text of argument |index| as Exec() passes it. The child may write
  // into it in place (a moment read just before Exec(), say) where it
  // cannot allocate; the length stays as given.
  char* ArgumentText(size_t index) { return arg_pointers_[index]; }

  // In the forked child: runs the program, or ends the child with 127.
  // Allocates nothing.
  [[noreturn]] void Exec() const;

 private:
  // Points the arrays Exec() passes at the strings as they are now.
  void Seal();

  std::vector<std::string> args_;
  std::vector<std::string> environment_;
  std::vector<char*> arg_pointers_;
  std::vector<char*> environment_pointers_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_CHILD_LAUNCH_H_
