// The running processes are the machine's, not a test's private world: a
// test that starts a process under a name the program looks for would be
// seen by a test that expects none, also from another test run. Both hold
// this lock (a file lock shared by every test process) while they look.

#ifndef TESTS_SUPPORT_PROCESS_NAMES_LOCK_H_
#define TESTS_SUPPORT_PROCESS_NAMES_LOCK_H_

namespace test_support {

class ProcessNamesLock {
 public:
  ProcessNamesLock();
  ~ProcessNamesLock();
  ProcessNamesLock(const ProcessNamesLock&) = delete;
  ProcessNamesLock& operator=(const ProcessNamesLock&) = delete;

 private:
  const int fd_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_PROCESS_NAMES_LOCK_H_
