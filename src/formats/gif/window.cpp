// Refilling the GIF window.
#include "formats/gif/window.h"

#include <cstring>

#include "core/io.h"

// Tops up the window that GIFDecoderInfo reads through; unread bytes slide to the front, so
// pointers from an earlier peek() no longer hold.
int DRUVI_CheckBuffer(uint32_t needed, IOHandle* io, uint8_t* buffer, uint32_t* available,
                      uint32_t* position) {
  if (*available >= needed) return 1;
  std::memmove(buffer, buffer + *position, *available);
  *position = 0;
  *available += nalvo::readFully(*io, buffer + *available, GIFDecoderInfo::kCapacity - *available);
  return *available >= needed;
}
