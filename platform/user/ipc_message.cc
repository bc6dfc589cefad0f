/*
 * Turns one cross-process window message request and its reply into byte blocks of fixed size and
 * back. Writing and reading go through the same byte-wise helpers at matching offsets, so a field
 * that moves or changes width in an encoder must do the same in its decoder and in the size
 * constant. Both decoders test the magic before they change the object.
 */
#include "platform/user/ipc_message.h"

namespace platform {
namespace user {

namespace {

constexpr uint32_t kRequestMagic = 0x43504951;  // "QIPC"
constexpr uint32_t kReplyMagic = 0x52504951;    // "QIPR"

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// The cast before the shift keeps the arithmetic unsigned: a bare uint8_t is promoted to int,
// where 0x80 << 24 would reach the sign bit.
uint32_t Get32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}
uint64_t Get64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i)
    v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

void IpcRequest::EncodeHeader(uint8_t out[kHeaderSize]) const {
  Put32(out + 0, kRequestMagic);
  Put32(out + 4, static_cast<uint32_t>(kind));
  Put32(out + 8, hwnd);
  Put32(out + 12, message);
  Put64(out + 16, wparam);
  Put64(out + 24, lparam);
  Put32(out + 32, has_copy_data ? 1 : 0);
  Put64(out + 36, copy_data_kind);
  Put32(out + 44, payload_size);
  Put32(out + 48, sender_pid);
}

bool IpcRequest::DecodeHeader(const uint8_t in[kHeaderSize]) {
  if (Get32(in) != kRequestMagic)
    return false;
  uint32_t k = Get32(in + 4);
  if (k < static_cast<uint32_t>(IpcKind::kSend) ||
      k > static_cast<uint32_t>(IpcKind::kNotify))
    return false;
  kind = static_cast<IpcKind>(k);
  hwnd = Get32(in + 8);
  message = Get32(in + 12);
  wparam = Get64(in + 16);
  lparam = Get64(in + 24);
  has_copy_data = Get32(in + 32) != 0;
  copy_data_kind = Get64(in + 36);
  payload_size = Get32(in + 44);
  sender_pid = Get32(in + 48);
  // The fields are already overwritten here, so after a false return the request must not be used.
  // Only WM_COPYDATA-style requests may announce bytes.
  if (!has_copy_data && payload_size != 0)
    return false;
  return payload_size <= kMaxPayload;
}

void IpcReply::Encode(uint8_t out[kSize]) const {
  Put32(out + 0, kReplyMagic);
  Put32(out + 4, done ? 0 : 1);
  Put32(out + 8, error);
  Put64(out + 12, static_cast<uint64_t>(result));
}

bool IpcReply::Decode(const uint8_t in[kSize]) {
  if (Get32(in) != kReplyMagic)
    return false;
  done = Get32(in + 4) == 0;
  error = Get32(in + 8);
  result = static_cast<int64_t>(Get64(in + 12));
  return true;
}

}  // namespace user
}  // namespace platform
