/*
 * Reads the processor signature, a disk serial and the network adapter addresses from the system
 * and keeps them in the object. For the disk, FirstDisk picks a name, ReadSerial finds its text
 * and CleanSerial strips it. The three getters differ on failure: the processor's "Unknown" is
 * kept, a failed disk read is tried again on the next call, and the adapter list is attempted once
 * only. The kept values have no lock.
 */
#include "common/machine_info.h"

#include <cpuid.h>
#include <dirent.h>
#include <limits.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/sysinfo.h"

namespace {

// Taking each byte as unsigned keeps values above 0x7F from being sign-extended into huge wide
// characters.
std::wstring WidenAscii(const std::string& text) {
  std::wstring out;
  for (unsigned char c : text)
    out += static_cast<wchar_t>(c);
  return out;
}

// Matches by prefix, so "loop0" and "dm-1" are skipped; the last test drops the "." and ".."
// directory entries.
bool IsDiskName(const std::string& name) {
  static const char* const kSkipped[] = {"loop", "ram", "zram", "dm-",
                                         "sr",   "md",  "fd",   "nbd"};
  for (const char* prefix : kSkipped) {
    if (name.compare(0, strlen(prefix), prefix) == 0)
      return false;
  }
  return !name.empty() && name[0] != '.';
}

// The first disk in name order (sda before sdb, nvme0n1 before nvme1n1).
std::string FirstDisk() {
  std::vector<std::string> disks;
  if (DIR* dir = opendir("/sys/block")) {
    while (struct dirent* entry = readdir(dir)) {
      if (IsDiskName(entry->d_name))
        disks.push_back(entry->d_name);
    }
    closedir(dir);
  }
  // readdir promises no order, so sorting makes the choice repeatable. The order is by text:
  // "nvme0n1" comes before "sda".
  std::sort(disks.begin(), disks.end());
  return disks.empty() ? std::string() : disks.front();
}

// The serial as the kernel reports it: the device's own attribute, else the
// part after the last '_' of its /dev/disk/by-id name.
bool ReadSerial(const std::string& disk, std::string* serial) {
  std::ifstream attribute("/sys/block/" + disk + "/device/serial");
  if (attribute && std::getline(attribute, *serial))
    return true;
  DIR* dir = opendir("/dev/disk/by-id");
  if (!dir)
    return false;
  bool found = false;
  std::vector<std::string> names;
  while (struct dirent* entry = readdir(dir))
    names.push_back(entry->d_name);
  closedir(dir);
  // Several links can name one disk; sorting makes the same one win each time, with "ata-" ahead
  // of "nvme-" and "scsi-".
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name.compare(0, 4, "ata-") != 0 && name.compare(0, 5, "nvme-") != 0 &&
        name.compare(0, 5, "scsi-") != 0) {
      continue;
    }
    char target[PATH_MAX];
    // readlink adds no terminator, so one byte is held back for the zero written below.
    ssize_t length = readlink(("/dev/disk/by-id/" + name).c_str(), target,
                              sizeof(target) - 1);
    if (length <= 0)
      continue;
    target[length] = 0;
    // Only the last path component counts: "../../sda" matches disk "sda", while the partition
    // link "../../sda1" does not.
    const char* base = strrchr(target, '/');
    if (disk != (base ? base + 1 : target))
      continue;
    // "ata-DISK_A_S123" yields "S123"; a name without an underscore is used whole.
    size_t underscore = name.rfind('_');
    *serial =
        underscore == std::string::npos ? name : name.substr(underscore + 1);
    found = true;
    break;
  }
  return found;
}

}  // namespace

MachineInfo::MachineInfo() = default;

std::wstring MachineInfo::GetCpuId() {
  if (!cpu_id_.empty())
    return cpu_id_;
  // Affinity is per thread here, so pinning the calling thread for the one
  // instruction leaves the process's other threads alone.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  int lowest = -1;
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &allowed)) {
        lowest = cpu;
        break;
      }
    }
  }
  if (lowest < 0) {
    cpu_id_ = L"Unknown";
    return cpu_id_;
  }
  cpu_set_t pinned;
  CPU_ZERO(&pinned);
  CPU_SET(lowest, &pinned);
  // EBX of leaf 1 carries the APIC id of the processor that runs the instruction, so without
  // pinning the text could change from call to call.
  sched_setaffinity(0, sizeof(pinned), &pinned);
  // These start at zero because __get_cpuid leaves them untouched when the leaf is not supported.
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  __get_cpuid(1, &eax, &ebx, &ecx, &edx);
  // Gives the thread back the processors it was allowed before.
  sched_setaffinity(0, sizeof(allowed), &allowed);
  char text[40];
  snprintf(text, sizeof(text), "%08X-%08X-%08X-%08X", eax, ebx, ecx, edx);
  cpu_id_ = WidenAscii(text);
  return cpu_id_;
}

std::wstring MachineInfo::GetDiskSerial() {
  auto kept = disk_serials_.find(0);
  // The test is for an entry, not for text, so a serial that cleans down to nothing is also kept
  // and not read again.
  if (kept != disk_serials_.end())
    return kept->second;
  std::string disk = FirstDisk();
  std::string serial;
  if (disk.empty() || !ReadSerial(disk, &serial))
    return std::wstring();
  disk_serials_[0] = CleanSerial(serial);
  return disk_serials_[0];
}

std::wstring MachineInfo::GetMacAddress() {
  if (!adapters_read_) {
    // Set before the attempt, so a failure leaves the list empty for the life of the object.
    adapters_read_ = true;
    ULONG size = 0;
    // The call without a buffer only asks for the size; ERROR_BUFFER_OVERFLOW is its expected
    // answer.
    if (GetAdaptersInfo(nullptr, &size) == ERROR_BUFFER_OVERFLOW && size) {
      // The division rounds down, so one more element makes the buffer at least as large as asked.
      std::vector<IP_ADAPTER_INFO> adapters(size / sizeof(IP_ADAPTER_INFO) + 1);
      size = static_cast<ULONG>(adapters.size() * sizeof(IP_ADAPTER_INFO));
      if (GetAdaptersInfo(adapters.data(), &size) == ERROR_SUCCESS) {
        for (IP_ADAPTER_INFO* adapter = adapters.data(); adapter;
             adapter = adapter->Next) {
          char text[16];
          snprintf(text, sizeof(text), "%02X%02X%02X%02X%02X%02X",
                   adapter->Address[0], adapter->Address[1],
                   adapter->Address[2], adapter->Address[3],
                   adapter->Address[4], adapter->Address[5]);
          adapter_addresses_.push_back(WidenAscii(text));
        }
      }
    }
  }
  return adapter_addresses_.empty() ? std::wstring()
                                    : adapter_addresses_.front();
}

// static
std::wstring MachineInfo::SerialFromIdentifyData(
    const unsigned char* identify) {
  std::string serial;
  // Word 10 is bytes 20 and 21, and byte 21 is taken first; the ten words give twenty characters.
  for (int word = 10; word < 20; ++word) {
    // IDENTIFY words are little-endian; the text is each word's high byte
    // first.
    serial += static_cast<char>(identify[word * 2 + 1]);
    serial += static_cast<char>(identify[word * 2]);
  }
  return CleanSerial(serial);
}

// static
std::wstring MachineInfo::CleanSerial(const std::string& serial) {
  std::wstring out;
  for (unsigned char c : serial) {
    // Spaces go wherever they stand, not just at the ends: " AB 12 " becomes "AB12".
    if (c != 0 && c != ' ')
      out += static_cast<wchar_t>(c);
  }
  return out;
}
