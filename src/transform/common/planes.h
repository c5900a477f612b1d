// The geometry of packed images: their sizes, the planes that each layout has, and rows in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace nalvo::transform {

constexpr int kNeutralChroma = 128;

// How many chroma samples serve `lumaSamples` along one axis of a 4:2:0 image.
constexpr int chromaExtent(int lumaSamples) { return lumaSamples / 2 + lumaSamples % 2; }

struct Extent {
  int width = 0;
  int height = 0;

  constexpr bool isEmpty() const { return width < 1 || height < 1; }
  constexpr size_t area() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
  constexpr Extent chroma() const { return {chromaExtent(width), chromaExtent(height)}; }
  constexpr Extent turned() const { return {height, width}; }
};

// Consecutive rows of an image.
struct Band {
  int first = 0;
  int rows = 0;

  constexpr int end() const { return first + rows; }
  // The chroma rows whose even luma row lies in the band, so that no two bands share one.
  constexpr Band chroma() const {
    return {chromaExtent(first), chromaExtent(end()) - chromaExtent(first)};
  }
};

// Rows that lie `pitch` bytes apart; a negative pitch walks an image upwards.
template <class Byte>
struct RowsOf {
  Byte* first = nullptr;
  ptrdiff_t pitch = 0;

  Byte* operator[](ptrdiff_t row) const { return first + row * pitch; }
  RowsOf from(ptrdiff_t row, ptrdiff_t byte = 0) const { return {(*this)[row] + byte, pitch}; }
  RowsOf upwardsFrom(ptrdiff_t row) const { return {(*this)[row], -pitch}; }
};
using Rows = RowsOf<uint8_t>;
using ConstRows = RowsOf<const uint8_t>;

enum class Layout { TwoBytes, ThreeBytes, FourBytes, Planar, SemiPlanar };

// The layout of a color type that the transforms can rotate; nothing for any other.
std::optional<Layout> layoutOf(uint32_t colorType);

// One plane of a packed image. Its unit is what moves as a whole: a pixel, a sample or a chroma
// pair.
struct Plane {
  size_t offset = 0;
  Extent size;
  int unitBytes = 1;
  bool isChroma = false;

  ptrdiff_t pitch() const { return static_cast<ptrdiff_t>(size.width) * unitBytes; }
  size_t bytes() const { return size.area() * static_cast<size_t>(unitBytes); }
  Band shareOf(Band imageRows) const { return isChroma ? imageRows.chroma() : imageRows; }
  template <class Byte>
  RowsOf<Byte> rowsIn(Byte* image) const {
    return {image + offset, pitch()};
  }
};

// The planes of a packed image, in memory order. No 32-bit size can overflow its 64-bit offsets.
class PlaneList {
 public:
  PlaneList(Layout layout, Extent size);

  int count() const { return count_; }
  const Plane& operator[](int index) const { return planes_[index]; }
  const Plane* begin() const { return planes_.data(); }
  const Plane* end() const { return planes_.data() + count_; }
  size_t bytes() const { return bytes_; }

 private:
  void append(Extent size, int unitBytes);

  std::array<Plane, 3> planes_;
  int count_ = 0;
  size_t bytes_ = 0;
};

// Where each plane of a source begins; a layout with fewer planes leaves the rest null.
struct SourcePlanes {
  std::array<const uint8_t*, 3> data{};

  // The planes of an image that lies in one buffer; none for a null buffer or an empty size.
  static SourcePlanes packed(const uint8_t* image, Layout layout, Extent size);
  bool isComplete(Layout layout) const;
};

// Paints an image black: zero bytes, and neutral chroma where it has chroma planes.
void clearToBlack(uint8_t* image, Layout layout, Extent size);

}  // namespace nalvo::transform
