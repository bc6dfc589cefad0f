/*
 * Follows one listener through its registration: a report before it, two during it and one after
 * it, of which just the middle two may be recorded.
 */
#include "kestrel/foundation/exception_reporting.h"

#include <stdexcept>
#include <vector>

#include "base/threading/se_translated_thread.h"
#include "gtest/gtest.h"

namespace {

class Recorder : public ExceptionListener {
 public:
  void OnException(const ExceptionRecord& record) override {
    // Keeps a copy, because the record is a local of CreateExceptionRecord and is gone once that
    // returns.
    records.push_back(record);
  }
  std::vector<ExceptionRecord> records;
};

TEST(ExceptionReportingTest, RecordsReachTheRegisteredListenerOnly) {
  EXPECT_EQ(-1, CreateExceptionRecord(std::runtime_error("dropped")));

  Recorder recorder;
  EXPECT_EQ(nullptr, SetExceptionListener(&recorder));
  SEExceptionRecord system_record = {};
  system_record.code = 0xC0000005;
  // Any recognisable pointer will do; the record's own address is at hand.
  system_record.address = &system_record;
  const unsigned char context[4] = {};
  EXPECT_EQ(-1, CreateExceptionRecord(StructuredException(
                    system_record, context, sizeof(context))));
  EXPECT_EQ(-1, CreateExceptionRecord(std::runtime_error("thrown")));
  EXPECT_EQ(&recorder, SetExceptionListener(nullptr));
  CreateExceptionRecord(std::runtime_error("after"));

  // Stops the test here if the count is wrong, since the lines below index both entries.
  ASSERT_EQ(2u, recorder.records.size());
  EXPECT_EQ(0xC0000005u, recorder.records[0].code);
  EXPECT_EQ(&system_record, recorder.records[0].address);
  EXPECT_EQ(0u, recorder.records[1].code);
  EXPECT_EQ(nullptr, recorder.records[1].address);
  EXPECT_EQ("thrown", recorder.records[1].what);
}

}  // namespace
