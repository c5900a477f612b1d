// Bounded reads, byte order and the conversions between TIFF field types.
#include "dng/base/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <optional>

#include "dng/base/errors.h"

namespace nalvo::dng {
namespace {

// Serves typed values from memory or from a file through one cursor. The typed getters go through
// GET, which checks the bounds, lets GetData copy the bytes and only then advances mPosition.
// Small file reads are served from a window that each stream keeps for itself, while large ones go
// straight to the file. The getTagValue functions build on these getters and convert between field
// types. Values are swapped only for big-endian data, which is right only on the little-endian
// host asserted here.
static_assert(std::endian::native == std::endian::little);

// A real keeps up to four decimal places, and fewer once it has seven digits.
template <typename Int>
Rational<Int> toDecimalFraction(double value) {
  constexpr Int kLargestDenominator = 10000;
  constexpr double kEnoughDigits = 1000000.0;
  Int denominator = 1;
  // 2.5 goes through all four steps and becomes 25000/10000, while 123456.7 stops after one as
  // 1234567/10. A NaN fails the comparisons at once and ends as 0/1.
  while (denominator < kLargestDenominator && value < kEnoughDigits && value > -kEnoughDigits) {
    denominator *= 10;
    value *= 10.0;
  }
  return {saturate<Int>(value > 0.0 ? value + 0.5 : value - 0.5), denominator};
}

NalvoDngUrational toUnsigned(NalvoDngSrational value) {
  // Differing signs mean a negative fraction, which becomes 0/1, while -3/-4 passes and becomes
  // 3/4.
  if ((value.numerator < 0) != (value.denominator < 0)) return {0, 1};
  // The 64-bit parameter matters for -2147483648, whose magnitude does not fit in an int32_t.
  const auto magnitude = [](int64_t term) { return static_cast<uint32_t>(std::abs(term)); };
  return {magnitude(value.numerator), magnitude(value.denominator)};
}

}  // namespace

// Reads name their own position, so the streams that share a file never disturb each other.
class NalvoDngStream::File {
 public:
  explicit File(const std::string& path) : descriptor_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  // A descriptor of its own for the file that `descriptor` has open.
  explicit File(int descriptor)
      : descriptor_(descriptor >= 0 ? fcntl(descriptor, F_DUPFD_CLOEXEC, 0) : -1) {}
  // The destructor closes the descriptor, so a copy would close it a second time. Streams share
  // one File through a shared_ptr instead.
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (descriptor_ >= 0) close(descriptor_);
  }

  std::optional<uint64_t> measure() const {
    struct stat status {};
    // A pipe or a device has no fixed length to check reads against, so it counts as unmeasurable,
    // just like a file that did not open.
    if (descriptor_ < 0 || fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) return {};
    return status.st_size;
  }

  void read(uint64_t position, uint8_t* destination, size_t size) const {
    size_t done = 0;
    while (done < size) {
      // pread may deliver fewer bytes than asked for, so each round continues behind those already
      // there.
      const ssize_t got =
          pread(descriptor_, destination + done, size - done, static_cast<off_t>(position + done));
      // A signal that arrives before any data is no failure, so the call is repeated.
      if (got < 0 && errno == EINTR) continue;
      // The file has shrunk since it was measured, or its medium is gone.
      if (got <= 0) throwBadFormat("NalvoDngStream::GetData");
      done += static_cast<size_t>(got);
    }
  }

 private:
  int descriptor_;
};

// A null buffer gets length 0 whatever the caller says, so the bounds check lets no byte be read
// through it.
NalvoDngStream::NalvoDngStream(const void* buffer, uint64_t length)
    : mBufferSize(buffer != nullptr ? length : 0), buffer_(static_cast<const uint8_t*>(buffer)) {}

NalvoDngStream::NalvoDngStream(const std::string& path)
    : NalvoDngStream(std::make_shared<const File>(path)) {}

NalvoDngStream::NalvoDngStream(std::shared_ptr<const File> file) {
  // Without a size, file_ stays null and mBufferSize 0: isValid gives false, and a read of even
  // one byte raises.
  if (const std::optional<uint64_t> size = file->measure()) {
    mBufferSize = *size;
    file_ = std::move(file);
  }
}

NalvoDngStream NalvoDngStream::ofOpenFile(int descriptor) {
  return NalvoDngStream(std::make_shared<const File>(descriptor));
}

NalvoDngStream NalvoDngStream::rewound() const {
  if (file_ != nullptr) return NalvoDngStream(file_);
  return {buffer_, mBufferSize};
}

void NalvoDngStream::requireBytes(uint64_t size) const {
  // contains subtracts the position from the length and never adds the size to it, so a huge size
  // cannot wrap around and pass.
  if (contains(mPosition, size)) return;
  kDngLog.print("size : %d mPosition : %d mBufferSize %d", static_cast<int32_t>(size),
                static_cast<int32_t>(mPosition), static_cast<int32_t>(mBufferSize));
  throwBadFormat("Stream Buffer Overflow Error");
}

void NalvoDngStream::GetData(void* destination, size_t size) {
  if (buffer_ != nullptr) {
    std::memcpy(destination, buffer_ + mPosition, size);
    return;
  }
  // A read this large would replace the whole window anyway, so it goes directly to the
  // destination and leaves the window as it was.
  if (size >= kWindowSize) {
    file_->read(mPosition, static_cast<uint8_t*>(destination), size);
    return;
  }
  // The window must hold the read completely. With a start of 1000 and a fill of 4096 it ends
  // before 5096, so four bytes at 5094 cause a refill from 5094.
  if (mPosition < windowStart_ || mPosition + size > windowStart_ + windowFill_) {
    // Stops at the end of the source, because File::read raises when bytes are missing. The fill
    // still covers the request, which is smaller than the window and already checked.
    const size_t fill = std::min<uint64_t>(mBufferSize - mPosition, kWindowSize);
    windowFill_ = 0;  // A read that fails must not leave half a window behind.
    file_->read(mPosition, window_.data(), fill);
    windowStart_ = mPosition;
    windowFill_ = fill;
  }
  std::memcpy(destination, window_.data() + (mPosition - windowStart_), size);
}

void NalvoDngStream::GET(void* destination, size_t size) {
  requireBytes(size);
  // A stream without a source admits an empty read, and GetData would then follow a null file_.
  if (size != 0) GetData(destination, size);
  mPosition += size;
}

std::vector<uint8_t> NalvoDngStream::getBlock(size_t size) {
  requireBytes(size);
  std::vector<uint8_t> block(size);
  GET(block.data(), size);
  return block;
}

std::span<const uint8_t> NalvoDngStream::getView(size_t size, std::vector<uint8_t>& scratch) {
  requireBytes(size);
  if (buffer_ != nullptr) {
    mPosition += size;
    return {buffer_ + (mPosition - size), size};
  }
  // The scratch only grows, so reusing it saves allocations. For a file, the returned view lasts
  // until the scratch is next written or resized.
  if (scratch.size() < size) scratch.resize(size);
  GET(scratch.data(), size);
  return {scratch.data(), size};
}

uint8_t NalvoDngStream::get_NMUINT8() {
  uint8_t value = 0;
  GET(&value, sizeof value);
  return value;
}

uint16_t NalvoDngStream::get_NMUINT16() {
  uint16_t value = 0;
  GET(&value, sizeof value);
  return bigEndian_ ? __builtin_bswap16(value) : value;
}

uint32_t NalvoDngStream::get_NMUINT32() {
  uint32_t value = 0;
  GET(&value, sizeof value);
  return bigEndian_ ? __builtin_bswap32(value) : value;
}

float NalvoDngStream::get_NMFLOAT() { return std::bit_cast<float>(get_NMUINT32()); }

double NalvoDngStream::get_NMDOUBLE() {
  uint64_t bits = 0;
  if (bigEndian_) {
    // The high word comes first in big-endian data, and get_NMUINT32 swaps each half. Separate
    // statements fix the order of the two reads.
    bits = uint64_t{get_NMUINT32()} << 32;
    bits |= get_NMUINT32();
  } else {
    GET(&bits, sizeof bits);
  }
  return std::bit_cast<double>(bits);
}

// A double holds every 32-bit integer exactly, so the integer forms lose nothing on the way.
uint32_t NalvoDngStream::getTagValue_NMUINT32(TagType type) {
  return roundToUint32(getTagValue_NMDOUBLE(type));
}

int32_t NalvoDngStream::getTagValue_NMINT32(TagType type) {
  return roundToInt32(getTagValue_NMDOUBLE(type));
}

double NalvoDngStream::getTagValue_NMDOUBLE(TagType type) {
  switch (type) {
    case TagType::Byte:
      return get_NMUINT8();
    case TagType::Short:
      return get_NMUINT16();
    case TagType::Long:
    case TagType::Ifd:
      return get_NMUINT32();
    case TagType::SByte:
      return static_cast<int8_t>(get_NMUINT8());
    case TagType::SShort:
      return static_cast<int16_t>(get_NMUINT16());
    case TagType::SLong:
      return static_cast<int32_t>(get_NMUINT32());
    case TagType::Rational:
      return getTagValue_urational(type).getReal64();
    case TagType::SRational:
      return getTagValue_srational(type).getReal64();
    case TagType::Float:
      return get_NMFLOAT();
    case TagType::Double:
      return get_NMDOUBLE();
    default:
      return 0.0;
  }
}

NalvoDngUrational NalvoDngStream::getTagValue_urational(TagType type) {
  switch (type) {
    case TagType::Rational:
      // A braced list is evaluated from left to right, so the numerator is read first, as it is
      // stored.
      return {get_NMUINT32(), get_NMUINT32()};
    case TagType::SRational:
      return toUnsigned(getTagValue_srational(type));
    case TagType::Float:
    case TagType::Double: {
      const double value = getTagValue_NMDOUBLE(type);
      return value > 0.0 ? toDecimalFraction<uint32_t>(value) : NalvoDngUrational{0, 1};
    }
    default:
      // Integers are clamped on the way: an SShort of -5 gives 0/1.
      return {getTagValue_NMUINT32(type), 1};
  }
}

NalvoDngSrational NalvoDngStream::getTagValue_srational(TagType type) {
  // Other types go through a double, so a Long of 7 becomes 70000/10000. getTagValue_NMDOUBLE
  // calls back here only for SRational, so the two cannot call each other endlessly.
  if (type != TagType::SRational) return toDecimalFraction<int32_t>(getTagValue_NMDOUBLE(type));
  return {static_cast<int32_t>(get_NMUINT32()), static_cast<int32_t>(get_NMUINT32())};
}

}  // namespace nalvo::dng
