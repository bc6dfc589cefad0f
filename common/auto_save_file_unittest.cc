#include "common/auto_save_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "base/message_loop.h"
#include "base/string_number_conversions.h"
#include "base/time.h"
#include "common/temp_folder_test_util.h"
#include "gtest/gtest.h"

namespace {

void QuitCurrent() {
  MessageLoop::current()->Quit();
}

class AutoSaveFileTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    path_ = Path("qirvo.ini");
  }

  bool FileExists() { return access((root_ + "/qirvo.ini").c_str(), 0) == 0; }
  void DeleteFile() { unlink((root_ + "/qirvo.ini").c_str()); }
  // The value as the file on disk has it.
  std::wstring OnDisk(const std::wstring& section, const std::wstring& key) {
    CIniFile ini(path_);
    ini.Load();
    return ini.GetString(section, key, L"(missing)");
  }

  std::wstring path_;
};

TEST_F(AutoSaveFileTest, ImmediateModeSavesEachChange) {
  scoped_refptr<AutoSaveFile> file(new AutoSaveFile(path_, true));
  EXPECT_TRUE(file->WriteString(L"AppInfo", L"DeviceGuid", L"abc"));
  EXPECT_EQ(L"abc", OnDisk(L"AppInfo", L"DeviceGuid"));
  file->WriteInt(L"AppInfo", L"RunCountToday", -3);
  file->WriteBool(L"MiniMode", true);
  EXPECT_EQ(L"-3", OnDisk(L"AppInfo", L"RunCountToday"));
  EXPECT_EQ(L"1", OnDisk(kQirvoConfigSection, L"MiniMode"));

  // The stored value costs no save; one differing in case does.
  DeleteFile();
  file->WriteString(L"appinfo", L"DEVICEGUID", L"abc");
  EXPECT_FALSE(FileExists());
  EXPECT_TRUE(file->IsValueUnchanged(L"AppInfo", L"DeviceGuid", L"abc"));
  EXPECT_FALSE(file->IsValueUnchanged(L"AppInfo", L"DeviceGuid", L"ABC"));
  EXPECT_FALSE(file->IsValueUnchanged(L"AppInfo", L"Missing", L""));
  file->WriteString(L"AppInfo", L"DeviceGuid", L"ABC");
  EXPECT_EQ(L"ABC", OnDisk(L"AppInfo", L"DeviceGuid"));
  EXPECT_EQ(L"ABC", file->ReadString(L"APPINFO", L"deviceguid", L"d"));
}

TEST_F(AutoSaveFileTest, ReadInt64TakesOnlyWholeNumbers) {
  scoped_refptr<AutoSaveFile> file(new AutoSaveFile(path_, true));
  struct Case {
    const wchar_t* stored;  // null: key missing
    int64_t expected;
  } cases[] = {
      {nullptr, 77},
      {L"", 77},
      {L"12abc", 77},
      {L"-42", -42},
      {L"9000000000", 9000000000LL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : L"(missing)");
    file->Lock();
    if (c.stored)
      file->GetIniFile()->SetValue(L"S", L"k", c.stored);
    int64_t value = file->ReadInt64(L"S", c.stored ? L"k" : L"none", 77);
    file->Unlock();
    EXPECT_EQ(c.expected, value);
  }
}

// A write that fails leaves the changes pending; the next save writes them.
TEST_F(AutoSaveFileTest, FailedSaveIsRetried) {
  scoped_refptr<AutoSaveFile> file(new AutoSaveFile(path_, true));
  std::string blocker = root_ + "/qirvo.ini.tmp";
  ASSERT_EQ(0, mkdir(blocker.c_str(), 0700));
  file->WriteString(L"S", L"k", L"v");
  EXPECT_FALSE(FileExists());
  ASSERT_EQ(0, rmdir(blocker.c_str()));
  file->SaveIfDirty();
  EXPECT_EQ(L"v", OnDisk(L"S", L"k"));
}

// Threads saving at once in immediate mode: whatever order their writes
// reach the disk in, the file ends with the newest snapshot.
TEST_F(AutoSaveFileTest, NewestSnapshotStaysOnDisk) {
  scoped_refptr<AutoSaveFile> file(new AutoSaveFile(path_, true));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([file, t] {
      for (int i = 0; i < 20; ++i) {
        file->WriteString(L"AppInfo", L"Last",
                          base::IntToString16(t * 100 + i));
        file->WriteString(L"AppInfo", base::IntToString16(t), L"x");
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  CIniFile on_disk(path_);
  ASSERT_TRUE(on_disk.Load());
  file->Lock();
  EXPECT_EQ(file->GetIniFile()->GetString(L"AppInfo", L"Last", L"memory"),
            on_disk.GetString(L"AppInfo", L"Last", L"disk"));
  EXPECT_EQ(5u, on_disk.FindSection(L"AppInfo")->second.keys.size());
  file->Unlock();
}

// A burst of changes, some from another thread, is written once, by the
// first tick one second after the timer started, and not again.
TEST_F(AutoSaveFileTest, TimerSavesABurstOnceAfterOneSecond) {
  MessageLoop loop;
  base::TimeTicks start = base::TimeTicks::Now();
  scoped_refptr<AutoSaveFile> file(new AutoSaveFile(path_, false));
  std::vector<bool> ticks;
  base::TimeDelta first_tick;
  file->SetTimerTickCallbackForTesting([&](bool saved) {
    ticks.push_back(saved);
    first_tick = base::TimeTicks::Now() - start;
    MessageLoop::current()->Quit();
  });
  for (int i = 0; i < 50; ++i)
    file->WriteInt(kQirvoConfigSection, L"Volume", i);
  std::thread other([file] { file->WriteBool(L"MiniMode", true); });
  other.join();
  EXPECT_FALSE(FileExists());
  loop.PostDelayedTask(FROM_HERE, NewRunnableFunction(&QuitCurrent), 10000);
  loop.Run();

  ASSERT_EQ(std::vector<bool>{true}, ticks);
  EXPECT_GE(first_tick.InMilliseconds(), 999);
  EXPECT_EQ(L"49", OnDisk(kQirvoConfigSection, L"Volume"));
  EXPECT_EQ(L"1", OnDisk(kQirvoConfigSection, L"MiniMode"));
  // Nothing pending: releasing the file writes nothing more.
  DeleteFile();
  file = nullptr;
  EXPECT_FALSE(FileExists());
}

// The timer runs only while changes wait: a change made by a tick's
// callback gets one more tick, then none comes while nothing changes; a
// change from another thread starts it again on its own thread. Releasing
// the file saves what is pending.
TEST_F(AutoSaveFileTest, TheTimerRunsOnlyWhileChangesWait) {
  MessageLoop loop;
  scoped_refptr<AutoSaveFile> file(
      new AutoSaveFile(path_, base::TimeDelta::FromMilliseconds(5)));
  EXPECT_FALSE(file->IsSaveTimerArmed());
  std::vector<bool> ticks;
  file->SetTimerTickCallbackForTesting([&](bool saved) {
    ticks.push_back(saved);
    if (ticks.size() == 1)
      file->WriteString(L"S", L"k", L"second");
    else
      MessageLoop::current()->Quit();
  });
  file->WriteString(L"S", L"k", L"first");
  EXPECT_TRUE(file->IsSaveTimerArmed());
  loop.PostDelayedTask(FROM_HERE, NewRunnableFunction(&QuitCurrent), 10000);
  loop.Run();
  // The tick that saved the second change found nothing more waiting and
  // stopped the timer: no further tick can come.
  EXPECT_EQ((std::vector<bool>{true, true}), ticks);
  EXPECT_FALSE(file->IsSaveTimerArmed());
  EXPECT_EQ(L"second", OnDisk(L"S", L"k"));

  std::thread other([file] { file->WriteString(L"S", L"k", L"third"); });
  other.join();
  file->SetTimerTickCallbackForTesting([&](bool saved) {
    ticks.push_back(saved);
    MessageLoop::current()->Quit();
  });
  loop.PostDelayedTask(FROM_HERE, NewRunnableFunction(&QuitCurrent), 10000);
  loop.Run();
  EXPECT_EQ((std::vector<bool>{true, true, true}), ticks);
  EXPECT_EQ(L"third", OnDisk(L"S", L"k"));

  file->WriteString(L"S", L"k", L"last");
  file = nullptr;  // stops the timer, then saves
  EXPECT_EQ(L"last", OnDisk(L"S", L"k"));
}

}  // namespace
