// The byte reader through which all DNG data is read, from memory or from a file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dng/base/rational.h"
#include "dng/base/tag_type.h"

namespace nalvo::dng {

// No read passes the end of the source: one that would raises DngErrorCode::BadFormat and leaves
// the position alone. A copy is a second cursor over the same source, with its own position and
// byte order, and may be used on another thread.
class NalvoDngStream {
 public:
  NalvoDngStream() = default;
  // Borrows the buffer, which must outlive the stream and its copies.
  NalvoDngStream(const void* buffer, uint64_t length);
  // Opens the file.
  explicit NalvoDngStream(const std::string& path);
  explicit NalvoDngStream(const NalvoDngStream* other) : NalvoDngStream(*other) {}

  // The file that `descriptor` has open, read through a duplicate of it, so that the stream goes on
  // reading that very file whatever is renamed over its name. The descriptor stays its owner's.
  static NalvoDngStream ofOpenFile(int descriptor);

  // A new cursor over the same source, as a stream made anew would be: at the start, little-endian,
  // with nothing read, and a file measured again. It reads the same open file, never its name.
  NalvoDngStream rewound() const;

  // False without a source: a null buffer, or a file that cannot be opened and measured.
  bool isValid() const { return buffer_ != nullptr || file_ != nullptr; }
  bool readsFile() const { return file_ != nullptr; }

  uint32_t getPosition() const { return static_cast<uint32_t>(mPosition); }
  uint64_t getPositionInOriginalFile() const { return mPosition; }

  bool isLittleEndian() const { return !bigEndian_; }
  bool isBigEndian() const { return bigEndian_; }
  void setLittleEndian() { bigEndian_ = false; }
  void setBigEndian(bool bigEndian = true) { bigEndian_ = bigEndian; }

  bool contains(uint64_t position, uint64_t size) const {
    return position <= mBufferSize && size <= mBufferSize - position;
  }
  // Raises as a read of `size` bytes at the position would. Call it before a count from the file
  // sizes an allocation or a loop.
  void requireBytes(uint64_t size) const;

  // Raw bytes, never swapped.
  void GET(void* destination, size_t size);
  std::vector<uint8_t> getBlock(size_t size);
  // The next bytes without a copy where the source is memory; a file's are read into `scratch`.
  std::span<const uint8_t> getView(size_t size, std::vector<uint8_t>& scratch);

  uint8_t get_NMUINT8();
  uint16_t get_NMUINT16();
  uint32_t get_NMUINT32();
  float get_NMFLOAT();
  double get_NMDOUBLE();

  // One value of a field of any type, rounded and saturated. A type that is no number gives zero
  // and reads nothing.
  uint32_t getTagValue_NMUINT32(TagType type);
  int32_t getTagValue_NMINT32(TagType type);
  double getTagValue_NMDOUBLE(TagType type);
  NalvoDngUrational getTagValue_urational(TagType type);
  NalvoDngSrational getTagValue_srational(TagType type);

  // Seek by assigning; any value is safe.
  uint64_t mPosition = 0;
  // The length of the source.
  uint64_t mBufferSize = 0;

 private:
  class File;
  static constexpr size_t kWindowSize = 4096;

  // Keeps `file` if it can be measured as a regular file.
  explicit NalvoDngStream(std::shared_ptr<const File> file);

  // Copies bytes that are known to lie inside the source, without advancing.
  void GetData(void* destination, size_t size);

  const uint8_t* buffer_ = nullptr;
  std::shared_ptr<const File> file_;
  bool bigEndian_ = false;

  // The stretch of a file that was read last, so that scattered tags do not cost a call each.
  std::array<uint8_t, kWindowSize> window_{};
  uint64_t windowStart_ = 0;
  size_t windowFill_ = 0;
};

}  // namespace nalvo::dng
