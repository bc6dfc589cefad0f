// The bytes of one cross-process message request and its reply (internal).
// Every field is written little-endian with a fixed width, so the format
// does not depend on the structures of either process.
//
// Request (52 bytes, then cbData payload bytes):
//    0 u32 magic "QIPC"   4 u32 kind          8 u32 hwnd     12 u32 message
//   16 u64 wParam        24 u64 lParam (0 for WM_COPYDATA)
//   32 u32 has COPYDATASTRUCT                36 u64 dwData  44 u32 cbData
//   48 u32 sender pid
// Reply (20 bytes):
//    0 u32 magic "QIPR"   4 u32 status (0 done, 1 failed)   8 u32 error
//   12 i64 LRESULT

#ifndef PLATFORM_USER_IPC_MESSAGE_H_
#define PLATFORM_USER_IPC_MESSAGE_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/types.h"

namespace platform {
namespace user {

enum class IpcKind : uint32_t {
  kSend = 1,    // delivered as a sent message; the reply carries the LRESULT
  kPost = 2,    // queued; the reply only says whether it was
  kNotify = 3,  // delivered as a sent message; answered at once
};

struct IpcRequest {
  static constexpr size_t kHeaderSize = 52;
  // Larger payloads are refused (the receiver would hold them in memory).
  static constexpr uint32_t kMaxPayload = 64u << 20;

  IpcKind kind = IpcKind::kSend;
  uint32_t hwnd = 0;
  uint32_t message = 0;
  uint64_t wparam = 0;
  uint64_t lparam = 0;
  bool has_copy_data = false;
  uint64_t copy_data_kind = 0;  // COPYDATASTRUCT::dwData
  uint32_t payload_size = 0;    // COPYDATASTRUCT::cbData
  uint32_t sender_pid = 0;

  // The header bytes (the payload follows them separately).
  PLATFORM_EXPORT_FOR_TESTING void EncodeHeader(uint8_t out[kHeaderSize]) const;
  // False for a header that is not ours or asks for too much.
  bool DecodeHeader(const uint8_t in[kHeaderSize]);
};

struct IpcReply {
  static constexpr size_t kSize = 20;

  bool done = false;
  uint32_t error = 0;
  int64_t result = 0;

  void Encode(uint8_t out[kSize]) const;
  bool Decode(const uint8_t in[kSize]);
};

}  // namespace user
}  // namespace platform

#endif  // PLATFORM_USER_IPC_MESSAGE_H_
