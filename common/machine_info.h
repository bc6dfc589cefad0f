// Collects the machine identifier parts the device identity is made of: the
// processor signature, the first disk's serial number and the first network
// adapter's address. Each is read once per collector; a collector belongs to
// the thread that made it.

#ifndef COMMON_MACHINE_INFO_H_
#define COMMON_MACHINE_INFO_H_

#include <stddef.h>

#include <map>
#include <string>
#include <vector>

class MachineInfo {
 public:
  MachineInfo();
  MachineInfo(const MachineInfo&) = delete;
  MachineInfo& operator=(const MachineInfo&) = delete;

  // EAX-EBX-ECX-EDX of processor identification leaf 1, run on the lowest
  // allowed processor: "%08X-%08X-%08X-%08X"; "Unknown" without one.
  std::wstring GetCpuId();
  // Disk 0's serial number without spaces; empty when none can be read.
  std::wstring GetDiskSerial();
  // The first adapter's address as twelve upper-case hex digits; empty when
  // the system lists no adapter.
  std::wstring GetMacAddress();

  // A serial as IDENTIFY data words 10-19 give it: each word high byte
  // first, zero bytes and spaces dropped. |identify| holds 512 bytes.
  static std::wstring SerialFromIdentifyData(const unsigned char* identify);
  // The same rule over serial text as the system reports it.
  static std::wstring CleanSerial(const std::string& serial);

 private:
  std::wstring cpu_id_;
  std::map<int, std::wstring> disk_serials_;
  std::vector<std::wstring> adapter_addresses_;
  bool adapters_read_ = false;
};

#endif  // COMMON_MACHINE_INFO_H_
