// GetAdaptersInfo over /sys/class/net: the interfaces with a hardware
// address, loopback excluded, in interface index order.

#include <dirent.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/sysinfo.h"

namespace {

// Values compared with the number in an interface's sysfs "type" file.
const int kArphrdEther = 1;
const int kArphrdLoopback = 772;

struct Adapter {
  std::string name;
  DWORD index = 0;
  int type = 0;
  std::vector<BYTE> address;
};

// The variable is read on each call, so a test can redirect the lookup to its own tree. Set but
// empty counts as unset.
std::string SysfsRoot() {
  const char* root = getenv("PLATFORM_SYSFS_ROOT");
  return root && *root ? root : "/sys";
}

// A file that cannot be read gives an empty string, which atoi later turns into 0 and ParseAddress
// into no address. getline also drops the newline, which ParseAddress would reject.
std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// "aa:bb:cc:dd:ee:ff" -> bytes; empty for anything else.
std::vector<BYTE> ParseAddress(const std::string& text) {
  std::vector<BYTE> bytes;
  size_t i = 0;
  while (i + 1 < text.size() + 1 && bytes.size() < MAX_ADAPTER_ADDRESS_LENGTH) {
    char* end = nullptr;
    unsigned long value = strtoul(text.c_str() + i, &end, 16);
    size_t used = static_cast<size_t>(end - (text.c_str() + i));
    // One or two characters are accepted per byte. "-1" passes the length test but wraps to a huge
    // value, which the range test catches.
    if (used == 0 || used > 2 || value > 255)
      return {};
    bytes.push_back(static_cast<BYTE>(value));
    i += used;
    // Success needs the text to end right after a byte. A trailing colon, or more bytes than
    // MAX_ADAPTER_ADDRESS_LENGTH, leaves the loop and gives an empty result.
    if (i == text.size())
      return bytes;
    if (text[i] != ':')
      return {};
    ++i;
  }
  return {};
}

std::vector<Adapter> ListAdapters() {
  std::vector<Adapter> adapters;
  std::string folder = SysfsRoot() + "/class/net";
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return adapters;
  while (struct dirent* entry = readdir(dir)) {
    // Skips "." and "..", which readdir also returns.
    if (entry->d_name[0] == '.')
      continue;
    std::string base = folder + "/" + entry->d_name;
    Adapter adapter;
    adapter.name = entry->d_name;
    adapter.type = atoi(ReadLine(base + "/type").c_str());
    adapter.index =
        static_cast<DWORD>(atoi(ReadLine(base + "/ifindex").c_str()));
    adapter.address = ParseAddress(ReadLine(base + "/address"));
    if (adapter.type == kArphrdLoopback || adapter.address.empty())
      continue;
    if (std::all_of(adapter.address.begin(), adapter.address.end(),
                    [](BYTE b) { return b == 0; })) {
      continue;  // no hardware address (tunnels and the like)
    }
    adapters.push_back(adapter);
  }
  closedir(dir);
  // The name breaks ties, for instance between interfaces whose index could not be read and is 0,
  // because readdir promises no order.
  std::sort(adapters.begin(), adapters.end(),
            [](const Adapter& a, const Adapter& b) {
              return a.index != b.index ? a.index < b.index : a.name < b.name;
            });
  return adapters;
}

}  // namespace

extern "C" {

// Meant to be called twice, first for the size and then for the data. The interfaces are listed
// afresh each time, so one added in between can bring ERROR_BUFFER_OVERFLOW again with a larger
// size.
DWORD WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO info, PULONG size) {
  if (!size)
    return ERROR_INVALID_PARAMETER;
  std::vector<Adapter> adapters = ListAdapters();
  // Also the answer when the folder cannot be opened; *size is left alone.
  if (adapters.empty())
    return ERROR_NO_DATA;
  ULONG needed = static_cast<ULONG>(adapters.size() * sizeof(IP_ADAPTER_INFO));
  if (!info || *size < needed) {
    *size = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  // Fields not assigned in the loop stay zero.
  memset(info, 0, needed);
  for (size_t i = 0; i < adapters.size(); ++i) {
    IP_ADAPTER_INFO& out = info[i];
    const Adapter& adapter = adapters[i];
    // The links point into the caller's own buffer, so they hold only while it stays in place.
    out.Next = i + 1 < adapters.size() ? &info[i + 1] : nullptr;
    out.ComboIndex = adapter.index;
    strncpy(out.AdapterName, adapter.name.c_str(), MAX_ADAPTER_NAME_LENGTH);
    strncpy(out.Description, adapter.name.c_str(),
            MAX_ADAPTER_DESCRIPTION_LENGTH);
    out.AddressLength = static_cast<UINT>(adapter.address.size());
    memcpy(out.Address, adapter.address.data(), adapter.address.size());
    out.Index = adapter.index;
    out.Type =
        adapter.type == kArphrdEther ? MIB_IF_TYPE_ETHERNET : MIB_IF_TYPE_OTHER;
    out.CurrentIpAddress = nullptr;
  }
  return ERROR_SUCCESS;
}

}  // extern "C"
