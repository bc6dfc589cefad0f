/*
 * Writes a minidump of one thread of the running process to a file descriptor, using fixed buffers
 * instead of the heap. WriteMinidumpToFd reserves room for the header and directory, appends the
 * data of each stream through Writer, which returns the file offset of what it wrote, and fills
 * the reserved room last. The text of /proc/self/maps supplies the stack's bounds, the modules and
 * the last stream. The descriptor must be seekable and stand at offset 0, and two dumps must not
 * run at once, as they share g_maps and g_modules.
 */
#include "app/minidump_writer.h"

#include <fcntl.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

// Stream types.
const uint32_t kThreadListStream = 3;
const uint32_t kModuleListStream = 4;
const uint32_t kMemoryListStream = 5;
const uint32_t kExceptionStream = 6;
const uint32_t kSystemInfoStream = 7;
const uint32_t kLinuxMapsStream = 0x47670009;
// Must equal the number of add() calls in WriteMinidumpToFd: it sizes the directory, which add()
// fills without a bounds check.
const uint32_t kStreamCount = 6;

const uint32_t kContextAmd64Size = 1232;
const uint32_t kContextAmd64Full = 0x0010000F;  // control|integer|segs|fp
const uint32_t kMaxModules = 256;
const size_t kMaxStackBytes = 64 * 1024;
const size_t kStackRedZone = 128;

// Little-endian writes into a byte buffer.
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The system call itself: a sanitizer's write() would check the bytes of
// the crashed stack, which are read on purpose, redzones included.
ssize_t RawWrite(int fd, const void* data, size_t size) {
  return static_cast<ssize_t>(syscall(SYS_write, fd, data, size));
}

// Appends to the file and counts the bytes in offset_, which serves as the RVA of the next item. A
// failure clears ok_ for good, so the caller needs to check it only once, at the end.
class Writer {
 public:
  explicit Writer(int fd) : fd_(fd), offset_(0), ok_(true) {}
  uint32_t offset() const { return offset_; }
  bool ok() const { return ok_; }
  uint32_t Write(const void* data, size_t size) {
    uint32_t at = offset_;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    while (left > 0) {
      ssize_t n = RawWrite(fd_, p, left);
      if (n <= 0) {
        ok_ = false;
        return at;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
    offset_ += static_cast<uint32_t>(size);
    return at;
  }
  // Memory that may be unreadable: write(2) fails with EFAULT instead of
  // faulting. Unreadable bytes are written as zeros.
  uint32_t WriteMemory(const void* data, size_t size) {
    uint32_t at = offset_;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    static const uint8_t kZeros[4096] = {};
    // Goes in chunks of at most 4096 bytes, so an unreadable page costs little of its
    // surroundings: 10000 bytes go as 4096, 4096 and 1808. Zeros take the place of a failed chunk
    // to keep the later bytes at their right distance from the start. After a short write the loop
    // resumes where it stopped.
    while (size > 0) {
      size_t chunk = size < 4096 ? size : 4096;
      ssize_t n = RawWrite(fd_, p, chunk);
      if (n <= 0)
        n = RawWrite(fd_, kZeros, chunk);
      if (n <= 0) {
        ok_ = false;
        return at;
      }
      p += n;
      size -= static_cast<size_t>(n);
      offset_ += static_cast<uint32_t>(n);
    }
    return at;
  }
  void Align4() {
    static const uint8_t kPad[4] = {};
    if (offset_ % 4)
      Write(kPad, 4 - offset_ % 4);
  }
  // pwrite leaves the file position alone, so offset_ stays right for later appends.
  void WriteAt(uint32_t at, const void* data, size_t size) {
    if (pwrite(fd_, data, size, at) != static_cast<ssize_t>(size))
      ok_ = false;
  }

 private:
  const int fd_;
  uint32_t offset_;
  bool ok_;
};

struct Module {
  uint64_t start;
  uint64_t end;
  char path[256];
};

// Stops at the first character that is not a lower-case hex digit and leaves *p there, so the
// caller can check the separator: "7f3a-" gives 0x7f3a with *p at the '-'. Without digits the
// result is 0.
uint64_t ParseHex(const char** p) {
  uint64_t v = 0;
  for (;;) {
    char c = **p;
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                   : -1;
    if (d < 0)
      return v;
    v = v * 16 + static_cast<uint64_t>(d);
    ++*p;
  }
}

// Reads /proc/self/maps into |buffer|; its length.
size_t ReadMaps(char* buffer, size_t capacity) {
  int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 0;
  size_t used = 0;
  // One read may return only part of the map, so reading goes on to the end or until the buffer is
  // full. One byte stays free for the terminating zero that ParseMaps relies on.
  while (used + 1 < capacity) {
    ssize_t n = read(fd, buffer + used, capacity - 1 - used);
    if (n <= 0)
      break;
    used += static_cast<size_t>(n);
  }
  close(fd);
  buffer[used] = 0;
  return used;
}

// File-backed mappings joined per file; also finds the mapping holding
// |sp|.
uint32_t ParseMaps(const char* text,
                   Module* modules,
                   uint64_t sp,
                   uint64_t* stack_start,
                   uint64_t* stack_end) {
  uint32_t count = 0;
  const char* p = text;
  while (*p) {
    const char* line = p;
    while (*p && *p != '\n')
      ++p;
    // p already stands on the next line here, so each "continue" below moves on without further
    // care.
    const char* line_end = p;
    if (*p)
      ++p;
    const char* q = line;
    uint64_t start = ParseHex(&q);
    if (*q != '-')
      continue;
    ++q;
    uint64_t end = ParseHex(&q);
    // Tested before the path, because the stack's own mapping names no file and would be skipped
    // below.
    if (sp >= start && sp < end) {
      *stack_start = start;
      *stack_end = end;
    }
    const char* path = nullptr;
    for (const char* r = q; r < line_end; ++r) {
      if (*r == '/') {
        path = r;
        break;
      }
    }
    if (!path)
      continue;
    size_t length = static_cast<size_t>(line_end - path);
    if (length >= sizeof(modules[0].path))
      length = sizeof(modules[0].path) - 1;
    // Only the last module is compared, which suffices for neighbouring segments: 0x1000-0x2000
    // and 0x2000-0x5000 of one file become 0x1000-0x5000. The path was cut to 255 bytes
    // beforehand, so long paths compare in their stored form.
    if (count > 0 && strlen(modules[count - 1].path) == length &&
        memcmp(modules[count - 1].path, path, length) == 0) {
      modules[count - 1].end = end;
      continue;
    }
    // A full table does not end the loop: the mapping that holds sp may still follow.
    if (count == kMaxModules)
      continue;
    modules[count].start = start;
    modules[count].end = end;
    memcpy(modules[count].path, path, length);
    modules[count].path[length] = 0;
    ++count;
  }
  return count;
}

// A MINIDUMP_STRING: length in bytes, then UTF-16LE (ASCII widened; other
// bytes as they are) and a terminating zero.
uint32_t WriteString(Writer* writer, const char* text) {
  writer->Align4();
  uint8_t buffer[4 + 2 * 257];
  size_t length = strlen(text);
  if (length > 256)
    length = 256;
  Put32(buffer, static_cast<uint32_t>(length * 2));
  // The cast to uint8_t stops a byte above 127 from being sign-extended: 0xC3 becomes 0x00C3. The
  // length field leaves out the terminator, so "abc" has length 6 and takes 12 bytes in all.
  for (size_t i = 0; i < length; ++i)
    Put16(buffer + 4 + 2 * i, static_cast<uint8_t>(text[i]));
  Put16(buffer + 4 + 2 * length, 0);
  return writer->Write(buffer, 4 + 2 * length + 2);
}

// Fills an AMD64 CONTEXT at its fixed offsets; whatever is not set stays zero.
void FillContext(uint8_t* out, const ucontext_t* context) {
  memset(out, 0, kContextAmd64Size);
  Put32(out + 48, kContextAmd64Full);
#if defined(__x86_64__)
  const greg_t* r = context->uc_mcontext.gregs;
  Put16(out + 56, static_cast<uint16_t>(r[REG_CSGSFS] & 0xFFFF));
  Put32(out + 68, static_cast<uint32_t>(r[REG_EFL]));
  const int kOrder[] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP,
                        REG_RSI, REG_RDI, REG_R8,  REG_R9,  REG_R10, REG_R11,
                        REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP};
  // kOrder follows the order of the CONTEXT fields, not that of gregs. RSP, at index 4, lands at
  // 120 + 32 = 152, and RIP, at index 16, at 248.
  for (size_t i = 0; i < sizeof(kOrder) / sizeof(kOrder[0]); ++i)
    Put64(out + 120 + 8 * i, static_cast<uint64_t>(r[kOrder[i]]));
  if (context->uc_mcontext.fpregs) {
    Put32(out + 52, context->uc_mcontext.fpregs->mxcsr);
    // The kernel's floating-point state begins with the 512-byte FXSAVE image, the same layout
    // CONTEXT has here, so it is copied whole.
    memcpy(out + 256, context->uc_mcontext.fpregs, 512);
  }
#endif
}

uint64_t StackPointer(const ucontext_t* context) {
#if defined(__x86_64__)
  return static_cast<uint64_t>(context->uc_mcontext.gregs[REG_RSP]);
#else
  return 0;
#endif
}

// Buffers kept out of the (alternate, small) signal stack.
char g_maps[256 * 1024];
Module g_modules[kMaxModules];

}  // namespace

bool WriteMinidumpToFd(int fd,
                       const ucontext_t* context,
                       uint32_t exception_code,
                       uint64_t exception_address,
                       pid_t thread_id) {
  Writer writer(fd);
  uint8_t header[32 + 12 * kStreamCount] = {};
  writer.Write(header, sizeof(header));  // filled in last
  uint8_t directory[kStreamCount][12] = {};
  uint32_t stream = 0;
  // Takes the offset before the size, while the directory entry stores type, size, offset.
  auto add = [&](uint32_t type, uint32_t rva, uint32_t size) {
    Put32(directory[stream], type);
    Put32(directory[stream] + 4, size);
    Put32(directory[stream] + 8, rva);
    ++stream;
  };

  const size_t maps_size = ReadMaps(g_maps, sizeof(g_maps));
  const uint64_t sp = StackPointer(context);
  uint64_t stack_start = 0;
  uint64_t stack_end = 0;
  const uint32_t module_count =
      ParseMaps(g_maps, g_modules, sp, &stack_start, &stack_end);

  // The thread's context and stack.
  uint8_t cpu[kContextAmd64Size];
  FillContext(cpu, context);
  const uint32_t context_rva = writer.Write(cpu, sizeof(cpu));
  // The x86-64 ABI lets a function keep data in the 128 bytes below sp, so the copy starts there,
  // but not below the mapping. With sp 0x7ffc1000 in a large enough mapping it runs from
  // 0x7ffc0f80 to at most 0x7ffd0f80, 64 KiB on.
  uint64_t copy_from =
      sp >= stack_start + kStackRedZone ? sp - kStackRedZone : stack_start;
  uint64_t copy_to = stack_end;
  if (copy_to > copy_from + kMaxStackBytes)
    copy_to = copy_from + kMaxStackBytes;
  // No mapping holds sp. Without this the subtraction below could wrap and give a huge size.
  if (stack_end == 0)
    copy_from = copy_to = 0;
  const uint32_t stack_size = static_cast<uint32_t>(copy_to - copy_from);
  const uint32_t stack_rva = writer.WriteMemory(
      reinterpret_cast<const void*>(static_cast<uintptr_t>(copy_from)),
      stack_size);

  // Thread list: one thread.
  writer.Align4();
  uint8_t threads[4 + 48] = {};
  Put32(threads, 1);
  uint8_t* thread = threads + 4;
  Put32(thread, static_cast<uint32_t>(thread_id));
  Put64(thread + 24, copy_from);
  Put32(thread + 32, stack_size);
  Put32(thread + 36, stack_rva);
  Put32(thread + 40, kContextAmd64Size);
  Put32(thread + 44, context_rva);
  add(kThreadListStream, writer.Write(threads, sizeof(threads)),
      sizeof(threads));

  // Memory list: the stack.
  uint8_t memory[4 + 16] = {};
  // Points at the stack bytes already written for the thread instead of storing them twice.
  Put32(memory, 1);
  Put64(memory + 4, copy_from);
  Put32(memory + 12, stack_size);
  Put32(memory + 16, stack_rva);
  add(kMemoryListStream, writer.Write(memory, sizeof(memory)), sizeof(memory));

  // Exception.
  uint8_t exception[168] = {};
  Put32(exception, static_cast<uint32_t>(thread_id));
  Put32(exception + 8, exception_code);
  Put64(exception + 24, exception_address);
  // Shares the thread's context record, so both streams show the registers of the crash.
  Put32(exception + 160, kContextAmd64Size);
  Put32(exception + 164, context_rva);
  add(kExceptionStream, writer.Write(exception, sizeof(exception)),
      sizeof(exception));

  // System information: x86-64 Linux.
  const uint32_t empty_string = WriteString(&writer, "");
  uint8_t system[56] = {};
  Put16(system, 9);  // AMD64
  // sysconf returns -1 on failure; one processor is reported then.
  long processors = sysconf(_SC_NPROCESSORS_ONLN);
  system[6] = static_cast<uint8_t>(processors > 0 ? processors : 1);
  system[7] = 1;               // workstation
  Put32(system + 20, 0x8201);  // Linux
  Put32(system + 24, empty_string);
  writer.Align4();
  add(kSystemInfoStream, writer.Write(system, sizeof(system)), sizeof(system));

  // Modules: names first, then the list.
  uint32_t name_rvas[kMaxModules];
  for (uint32_t i = 0; i < module_count; ++i)
    name_rvas[i] = WriteString(&writer, g_modules[i].path);
  writer.Align4();
  uint8_t count[4];
  Put32(count, module_count);
  // The count and the 108-byte entries must lie back to back, since the directory describes them
  // as one block: three modules make 4 + 324 = 328 bytes. A name written in between would shift
  // the entries.
  const uint32_t modules_rva = writer.Write(count, 4);
  for (uint32_t i = 0; i < module_count; ++i) {
    uint8_t module[108] = {};
    Put64(module, g_modules[i].start);
    Put32(module + 8,
          static_cast<uint32_t>(g_modules[i].end - g_modules[i].start));
    Put32(module + 20, name_rvas[i]);
    writer.Write(module, sizeof(module));
  }
  add(kModuleListStream, modules_rva, 4 + 108 * module_count);

  // The memory map as text, which the Linux tools read.
  add(kLinuxMapsStream, writer.Write(g_maps, maps_size),
      static_cast<uint32_t>(maps_size));

  Put32(header, 0x504d444d);  // "MDMP"
  Put32(header + 4, 0xa793);
  Put32(header + 8, stream);
  // The directory follows the 32-byte header directly.
  Put32(header + 12, 32);
  Put32(header + 20, static_cast<uint32_t>(time(nullptr)));
  memcpy(header + 32, directory, sizeof(directory));
  // Written last, so a dump broken off earlier has zeros instead of the signature at its start.
  writer.WriteAt(0, header, sizeof(header));
  return writer.ok();
}
