// Overflow-checked buffer sizes.
#include "dng/base/buffer_size.h"

#include <bit>
#include <utility>

namespace nalvo::dng {
namespace {

// Computes buffer sizes in 32 bits without letting them wrap. Sums, differences and products are
// formed in 64 bits and stored only when they fit. The bool functions report a misfit to their
// caller, while bufferProduct and ComputeBufferSize raise it as an error.
constexpr uint32_t kRowAlignment = 16;

template <typename Narrow, typename Wide>
bool storeIfItFits(Wide value, Narrow* result) {
  if (result == nullptr || !std::in_range<Narrow>(value)) return false;
  *result = static_cast<Narrow>(value);
  return true;
}

[[noreturn]] void throwOverflow() {
  Throw_dng_error(DngErrorCode::Overflow, nullptr, "Arithmetic overflow computing buffer size.");
}

}  // namespace

bool SafeUint32Mult(uint32_t a, uint32_t b, uint32_t* result) {
  return storeIfItFits(uint64_t{a} * b, result);
}

bool SafeUint32Add(uint32_t a, uint32_t b, uint32_t* result) {
  return storeIfItFits(uint64_t{a} + b, result);
}

bool SafeInt32Sub(int32_t a, int32_t b, int32_t* result) {
  return storeIfItFits(int64_t{a} - b, result);
}

bool RoundUpUint32ToMultiple(uint32_t value, uint32_t multiple, uint32_t* result) {
  return multiple != 0 && SafeUint32Mult(SafeUint32DivideUp(value, multiple), multiple, result);
}

bool RoundUpForPixelSize(uint32_t count, uint32_t pixelSize, uint32_t* result) {
  // A 2-byte sample needs a multiple of 8 samples, so 5 become 8. A size such as 3 falls back to a
  // multiple of 16 samples, which also fills whole units of 16 bytes.
  const bool dividesAlignment = std::has_single_bit(pixelSize) && pixelSize < kRowAlignment;
  return RoundUpUint32ToMultiple(count, kRowAlignment / (dividesAlignment ? pixelSize : 1), result);
}

uint32_t bufferProduct(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  if (!SafeUint32Mult(a, b, &product)) throwOverflow();
  return product;
}

uint32_t ComputeBufferSize(PixelType type, NalvoDngPoint size, uint32_t planes,
                           PaddingType padding) {
  // Tested before the conversions to unsigned, where -1 would turn into 4294967295.
  if (size.v < 0 || size.h < 0) {
    Throw_dng_error(DngErrorCode::Memory, nullptr, "Negative tile size");
  }
  const uint32_t pixelSize = pixelSizeOf(type);
  auto cols = static_cast<uint32_t>(size.h);
  if (padding == PaddingType::RowsTo16Bytes && !RoundUpForPixelSize(cols, pixelSize, &cols)) {
    throwOverflow();
  }
  // Every partial product is checked, since a wrapped one could look valid in the next. For 2 rows
  // of 5 columns, 3 planes and 2-byte samples, padding makes it 2 * 3 * 8 * 2 = 96 bytes instead
  // of 60.
  return bufferProduct(bufferProduct(bufferProduct(pixelSize, planes), cols), size.v);
}

}  // namespace nalvo::dng
