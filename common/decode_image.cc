/*
 * Decodes first and deletes the caller's old bitmap only once a new one exists, so failure changes
 * nothing.
 */
#include "common/decode_image.h"

bool DecodeImageFromMemory(const void* bytes, size_t length, HBITMAP* bitmap) {
  if (length == 0 || !bytes || !bitmap)
    return false;
  HBITMAP decoded = DecodeImageToDIBSection(bytes, length);
  if (!decoded)
    return false;
  if (*bitmap)
    DeleteObject(*bitmap);
  *bitmap = decoded;
  return true;
}
