// Tag values, the coding of strips and tiles, and the layout of a TIFF file.
#include "support/dng_builder.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "support/jpeg_fixtures.h"
#include "support/pictures.h"

namespace nalvo::test {
namespace {

using dng::Compression;
using dng::Predictor;
using dng::Tag;
using dng::TagType;
using Samples = std::vector<uint32_t>;

// Copies the values' memory as it stands, so a little-endian host gives the little-endian data
// that TagValue holds. The count comes from bytes, not from elements: four 32-bit terms of a
// Rational are 16 bytes and, at 8 bytes a value, a count of 2.
template <typename Value>
TagValue valuesOf(TagType type, const std::vector<Value>& values) {
  const auto* first = reinterpret_cast<const uint8_t*>(values.data());
  const Bytes data(first, first + values.size() * sizeof(Value));
  return {type, static_cast<uint32_t>(data.size() / TagTypeSize(type)), data};
}

// Writes the low `size` bytes of the value, at most four. 0x0102 in two bytes becomes 01 02 for
// Big and 02 01 for Little.
void appendNumber(Bytes& out, uint32_t value, uint32_t size, ByteOrder order) {
  for (uint32_t i = 0; i < size; ++i) {
    out.push_back(value >> 8 * (order == ByteOrder::Big ? size - 1 - i : i));
  }
}

void appendValue(Bytes& out, const TagValue& value, ByteOrder order) {
  const bool isRational = value.type == TagType::Rational || value.type == TagType::SRational;
  // Data that doesn't fill the count is taken for a claim, whose content is a 32-bit offset and
  // not values of the type.
  const bool isClaim = value.data.size() != uint64_t{TagTypeSize(value.type)} * value.count;
  // A rational is two 32-bit numbers, so it is turned in units of 4 and not of 8, which would swap
  // numerator and denominator.
  const size_t unit = isRational || isClaim ? 4 : TagTypeSize(value.type);
  Bytes data = value.data;
  // The data is little-endian already, so the loop runs for Big alone. A remainder shorter than a
  // unit is left as it is.
  for (size_t i = 0; order == ByteOrder::Big && i + unit <= data.size(); i += unit) {
    std::reverse(data.data() + i, data.data() + i + unit);
  }
  out.insert(out.end(), data.begin(), data.end());
}

// ---- Strips and tiles ----

// How many pixels back a predictor looks.
uint32_t reachOf(Predictor predictor) {
  if (predictor == Predictor::HorizontalByTwo || predictor == Predictor::FloatingPointByTwo)
    return 2;
  const bool byFour =
      predictor == Predictor::HorizontalByFour || predictor == Predictor::FloatingPointByFour;
  return byFour ? 4 : 1;
}

template <typename Value>
void difference(std::vector<Value>& row, size_t stride) {
  // Goes from the back, so that the value subtracted is still the original one: {10, 13, 17} with
  // a stride of 1 becomes {10, 3, 4}. The first `stride` values stay, and a negative difference
  // wraps in the unsigned type.
  for (size_t i = row.size(); i-- > stride;) row[i] -= row[i - stride];
}

// Most significant bit first, padded to a whole byte.
void appendPacked(Bytes& out, const Samples& row, uint32_t bits) {
  uint64_t pending = 0;
  uint32_t pendingBits = 0;
  for (const uint32_t sample : row) {
    // Samples are joined without a mask, so each must fit in `bits`. 0xABC and 0xDEF at 12 bits
    // give AB, CD and EF: the first leaves 4 bits pending, which the second completes. Bits
    // already written stay above the pending ones and fall away when a byte is taken.
    pending = pending << bits | sample;
    for (pendingBits += bits; pendingBits >= 8; pendingBits -= 8) {
      out.push_back(pending >> (pendingBits - 8));
    }
  }
  // The left-over bits move to the top of the last byte: 0xABC alone at 12 bits gives AB and C0.
  if (pendingBits > 0) out.push_back(pending << (8 - pendingBits));
}

// Takes the row by value, because the predictor rewrites it. Prediction starts afresh with each
// row, as does the packing of bits.
void appendRow(Bytes& out, Samples row, const StoredImage& image, ByteOrder order) {
  const uint32_t size = image.bits / 8;
  // The stride counts samples, so that a sample is compared with one of its own plane: three
  // planes side by side with a reach of 2 give 6.
  const size_t stride = reachOf(image.predictor) * (image.planar ? 1 : image.planes);
  // The last comparison relies on the order of the predictor codes, where the two wider
  // floating-point ones come last.
  if (image.predictor == Predictor::FloatingPoint ||
      image.predictor >= Predictor::FloatingPointByTwo) {
    Bytes bytePlanes;
    // The row is split into byte planes, the most significant first, whatever the file's byte
    // order. The 16-bit samples 0x1234 and 0x5678 become 12 56 34 78, and with a stride of 1 the
    // differences are 12 44 DE 44.
    for (uint32_t byte = size; byte-- > 0;) {
      for (const uint32_t sample : row) bytePlanes.push_back(sample >> 8 * byte);
    }
    // The differences are of bytes, wrap at 256 and run on from one byte plane into the next.
    difference(bytePlanes, stride);
    out.insert(out.end(), bytePlanes.begin(), bytePlanes.end());
    return;
  }
  if (image.predictor != Predictor::None) difference(row, stride);
  // Floats of any depth are written as whole bytes in the file's order, 24-bit ones as three.
  // Integers of other depths than these are packed, and the byte order has no say in that.
  if (image.isFloat || image.bits == 8 || image.bits == 16 || image.bits == 32) {
    for (const uint32_t sample : row) appendNumber(out, sample, size, order);
  } else {
    appendPacked(out, row, image.bits);
  }
}

// The image's rows in the order in which they are stored.
Samples storedRows(const StoredImage& image) {
  Samples rows;
  // Takes every rowInterleave-th row, then starts again one row further down: 5 rows with a factor
  // of 2 are stored as 0, 2, 4, 1, 3. A factor of 1 keeps the order, and the factor must not be 0.
  for (uint32_t field = 0; field < image.rowInterleave; ++field) {
    for (uint32_t row = field; row < image.height; row += image.rowInterleave) rows.push_back(row);
  }
  return rows;
}

// One strip or tile, placed in the stored order of rows. A tile may reach past the image's right
// and bottom edges. For planar images `planes` is 1 and `firstPlane` picks the plane.
struct Chunk {
  uint32_t top, left, height, width, firstPlane, planes;
};

// Gathers the samples of the chunk, lets appendRow predict and lay out each row, and compresses
// the result as a whole.
Bytes encodeChunk(const StoredImage& image, const Chunk& chunk, ByteOrder order) {
  const Samples rows = storedRows(image);
  Bytes data;
  for (uint32_t y = chunk.top; y < chunk.top + chunk.height; ++y) {
    Samples row;
    for (uint32_t x = chunk.left; x < chunk.left + chunk.width; ++x) {
      // Tiles are padded with the edge.
      const size_t pixel =
          size_t{rows[std::min(y, image.height - 1)]} * image.width + std::min(x, image.width - 1);
      for (uint32_t plane = 0; plane < chunk.planes; ++plane) {
        // The samples lie plane beside plane in memory even for a planar file: with 3 planes,
        // plane 2 of pixel 5 is at 17. Too few samples make `at` throw.
        row.push_back(image.samples.at(pixel * image.planes + chunk.firstPlane + plane));
      }
    }
    appendRow(data, std::move(row), image, order);
  }

  if (image.compression == Compression::Deflate) {
    // The size goes in as the room for the worst case and comes back as the length used, to which
    // the block is then cut.
    uLongf size = compressBound(data.size());
    Bytes deflated(size);
    compress(deflated.data(), &size, data.data(), data.size());
    deflated.resize(size);
    return deflated;
  }
  const bool isJpeg =
      image.compression == Compression::Jpeg || image.compression == Compression::LossyJpeg;
  // Codes without an encoder here, and JPEG at other depths than 8 bits, keep their plain rows
  // under the code that the tag states.
  if (!isJpeg || image.bits != 8) return data;
  return compressJpeg(data, chunk.width, chunk.height, chunk.planes, "-quality 95");
}

// The order is plane by plane, then from top to bottom and left to right, as TIFF lists its
// offsets. A tile width needs a tile height too, since a step of 0 would keep the loop from
// ending.
std::vector<Bytes> encodeChunks(const StoredImage& image, ByteOrder order) {
  if (!image.chunks.empty()) return image.chunks;
  const bool tiled = image.tileWidth != 0;
  const uint32_t stripRows =
      image.rowsPerStrip == 0 ? image.height : std::min(image.rowsPerStrip, image.height);
  const uint32_t height = tiled ? image.tileHeight : stripRows;
  const uint32_t width = tiled ? image.tileWidth : image.width;
  // Also the step of the outer loop, which therefore runs once when the planes lie side by side.
  const uint32_t planes = image.planar ? 1 : image.planes;

  std::vector<Bytes> chunks;
  for (uint32_t plane = 0; plane < image.planes; plane += planes) {
    for (uint32_t top = 0; top < image.height; top += height) {
      // The last strip is cut to the rows that remain, while tiles keep their full size: 10 rows
      // in strips of 4 give 4, 4 and 2.
      const uint32_t rows = tiled ? height : std::min(height, image.height - top);
      for (uint32_t left = 0; left < image.width; left += width) {
        chunks.push_back(encodeChunk(image, {top, left, rows, width, plane, planes}, order));
      }
    }
  }
  return chunks;
}

// ---- The file ----

// Writes everything that a directory points at before the directory itself.
class TiffWriter {
 public:
  explicit TiffWriter(ByteOrder order) : order_(order) {}

  Bytes write(const DngDirectory& ifd0, uint16_t magic) {
    // Room for the header, which is filled in last because the offset of IFD0 is known only once
    // all else is written. The file grows in this member, so a writer serves for one file.
    file_.resize(8);
    Bytes header(2, order_ == ByteOrder::Big ? 'M' : 'I');
    appendNumber(header, magic, 2, order_);
    appendNumber(header, writeDirectory(ifd0), 4, order_);
    std::copy(header.begin(), header.end(), file_.begin());
    return Bytes(file_);
  }

 private:
  using Tags = std::map<Tag, TagValue>;

  // Returns the offset at which the block begins. A padding byte keeps it even, as TIFF asks:
  // after 11 bytes the block starts at 12.
  uint32_t append(const Bytes& block) {
    file_.resize(file_.size() + file_.size() % 2);
    file_.insert(file_.end(), block.begin(), block.end());
    return file_.size() - block.size();
  }

  Tags writeImage(const StoredImage& image) {
    Samples offsets;
    Samples sizes;
    // The chunks go into the file first, since the tags need their offsets.
    for (const Bytes& chunk : encodeChunks(image, order_)) {
      offsets.push_back(append(chunk));
      sizes.push_back(chunk.size());
    }
    const auto code = [](auto value) { return shorts({static_cast<uint16_t>(value)}); };
    const auto perPlane = [&](uint16_t value) { return shorts(std::vector(image.planes, value)); };
    Tags tags{{Tag::ImageWidth, longs({image.width})},
              {Tag::ImageLength, longs({image.height})},
              {Tag::BitsPerSample, perPlane(image.bits)},
              {Tag::Compression, code(image.compression)},
              {Tag::SamplesPerPixel, code(image.planes)},
              {Tag::PlanarConfiguration, code(image.planar ? 2 : 1)}};
    // 3 is TIFF's code for IEEE floating point. This tag and the next two are left out at their
    // defaults.
    if (image.isFloat) tags[Tag::SampleFormat] = perPlane(3);
    if (image.predictor != Predictor::None) tags[Tag::Predictor] = code(image.predictor);
    if (image.rowInterleave != 1) tags[Tag::RowInterleaveFactor] = code(image.rowInterleave);
    if (image.tileWidth != 0) {
      tags.insert({{Tag::TileWidth, longs({image.tileWidth})},
                   {Tag::TileLength, longs({image.tileHeight})},
                   {Tag::TileOffsets, longs(offsets)},
                   {Tag::TileByteCounts, longs(sizes)}});
    } else {
      tags.insert(
          {{Tag::RowsPerStrip, longs({image.rowsPerStrip ? image.rowsPerStrip : image.height})},
           {Tag::StripOffsets, longs(offsets)},
           {Tag::StripByteCounts, longs(sizes)}});
    }
    return tags;
  }

  uint32_t writeDirectory(const DngDirectory& directory, uint32_t next = 0) {
    // Each directory stores the offset of the one after it, so the chain is written from its end.
    // For a chain of A and B, B gets `next`, A gets B's offset, and this directory gets A's.
    for (size_t i = directory.chain.size(); i-- > 0;)
      next = writeDirectory(directory.chain[i], next);

    Tags tags = directory.tags;
    // merge, like the emplace calls below, adds just the tags that are absent, so a value set by
    // hand wins.
    if (directory.image) tags.merge(writeImage(*directory.image));
    Samples subIfds;
    for (const DngDirectory& sub : directory.subIfds) subIfds.push_back(writeDirectory(sub));
    if (!subIfds.empty()) tags.emplace(Tag::SubIfds, longs(subIfds));
    for (const auto& [tag, child] : directory.children) {
      tags.emplace(tag, longs({writeDirectory(child)}));
    }
    // This must come after the merging: until then, an omitted tag's empty entry holds its place
    // and keeps the image's own tag out.
    std::erase_if(tags, [](const auto& entry) { return entry.second.type == TagType::None; });

    Bytes block;
    appendNumber(block, tags.size(), 2, order_);
    // The map yields the tags in ascending order, as TIFF requires. Longer values go into the file
    // during this loop, so the entries gather in a block of their own.
    for (const auto& [tag, value] : tags) appendEntry(block, tag, value);
    appendNumber(block, next, 4, order_);
    return append(block);
  }

  void appendEntry(Bytes& block, Tag tag, const TagValue& value) {
    appendNumber(block, static_cast<uint16_t>(tag), 2, order_);
    appendNumber(block, static_cast<uint32_t>(value.type), 2, order_);
    appendNumber(block, value.count, 4, order_);
    Bytes data;
    appendValue(data, value, order_);
    if (data.size() > 4) return appendNumber(block, append(data), 4, order_);
    // Short values stand at the start of the field, with zeros after them: a big-endian Short of 5
    // is 00 05 00 00.
    data.resize(4);
    block.insert(block.end(), data.begin(), data.end());
  }

  ByteOrder order_;
  Bytes file_;
};

// ---- Ready files ----

// The tags that describe the file and so belong in IFD0.
bool isFileTag(Tag tag) {
  // Both ends count, and tags compare by their numeric codes. BlackLevel falls in a range below
  // and stays with the image, while Make and ColorMatrix1 fall in none and go to IFD0.
  const auto within = [&](Tag first, Tag last) { return tag >= first && tag <= last; };
  const bool isImageTag =
      tag <= Tag::PhotometricInterpretation || within(Tag::CfaRepeatPatternDim, Tag::CfaPattern) ||
      within(Tag::CfaPlaneColor, Tag::DefaultCropSize) ||
      within(Tag::ActiveArea, Tag::MaskedAreas) || within(Tag::OpcodeList1, Tag::OpcodeList3);
  return !isImageTag;
}

Samples linearScene(uint32_t width, uint32_t height, uint32_t planes) {
  std::array<uint32_t, 256> levels{};
  for (size_t i = 0; i < levels.size(); ++i) {
    // Undoes a gamma of 2.2 and spreads the result between the two levels: 0 gives 256, 128 gives
    // 3796 and 255 gives 16383.
    levels[i] = kSceneBlack + std::lround(std::pow(i / 255.0, 2.2) * (kSceneWhite - kSceneBlack));
  }
  Samples samples;
  for (const uint8_t value : makeScene(width, height, planes)) samples.push_back(levels[value]);
  return samples;
}

DngDirectory mainDirectory(StoredImage image, dng::Photometric photometric, bool isColor) {
  DngDirectory dng;
  dng.set(Tag::NewSubFileType, longs({0}))
      .set(Tag::PhotometricInterpretation, shorts({static_cast<uint16_t>(photometric)}))
      .set(Tag::Make, ascii("Nalvo"))
      .set(Tag::DngVersion, bytes({1, 4, 0, 0}))
      .set(Tag::UniqueCameraModel, ascii("Nalvo Test Camera"))
      .set(Tag::BlackLevel, longs(Samples(image.planes, kSceneBlack)))
      .set(Tag::WhiteLevel, longs(Samples(image.planes, kSceneWhite)));
  // A gray image gets no matrix, illuminant or neutral.
  if (isColor) {
    // From XYZ to linear sRGB, under D65.
    std::vector<int32_t> terms;
    for (const int32_t entry : {32406, -15372, -4986, -9689, 18758, 415, 557, -2040, 10570}) {
      // Each entry is a numerator over 10000, so 32406 stands for 3.2406.
      terms.insert(terms.end(), {entry, 10000});
    }
    dng.set(Tag::ColorMatrix1, srationals(terms))
        .set(Tag::CalibrationIlluminant1, shorts({21}))
        .set(Tag::AsShotNeutral, rationals({1, 1, 1, 1, 1, 1}));
  }
  // Moved last, because the levels above still need the number of planes.
  dng.image = std::move(image);
  return dng;
}

}  // namespace

TagValue bytes(const Bytes& values, TagType type) { return valuesOf(type, values); }
TagValue shorts(const std::vector<uint16_t>& values) { return valuesOf(TagType::Short, values); }
TagValue longs(const std::vector<uint32_t>& values) { return valuesOf(TagType::Long, values); }
TagValue slongs(const std::vector<int32_t>& values) { return valuesOf(TagType::SLong, values); }
TagValue rationals(const Samples& terms) { return valuesOf(TagType::Rational, terms); }
TagValue srationals(const std::vector<int32_t>& terms) {
  return valuesOf(TagType::SRational, terms);
}
TagValue floats(const std::vector<float>& values) { return valuesOf(TagType::Float, values); }
TagValue doubles(const std::vector<double>& values) { return valuesOf(TagType::Double, values); }

TagValue ascii(std::string_view text) {
  Bytes data(text.begin(), text.end());
  // The closing zero belongs to the value, so "Nalvo" has a count of 6.
  data.push_back(0);
  return bytes(data, TagType::Ascii);
}

TagValue claim(TagType type, uint32_t count, uint32_t offset) {
  // Takes just the four bytes from longs() and keeps the type and count of the claim, which need
  // not agree with them.
  return {type, count, longs({offset}).data};
}

OpcodeParameters& OpcodeParameters::u16(const std::vector<uint16_t>& values) {
  // Opcode parameters are big-endian whatever the order of the file.
  appendValue(data, shorts(values), ByteOrder::Big);
  return *this;
}

OpcodeParameters& OpcodeParameters::u32(const std::vector<uint32_t>& values) {
  appendValue(data, longs(values), ByteOrder::Big);
  return *this;
}

OpcodeParameters& OpcodeParameters::f32(const std::vector<float>& values) {
  appendValue(data, floats(values), ByteOrder::Big);
  return *this;
}

OpcodeParameters& OpcodeParameters::f64(const std::vector<double>& values) {
  appendValue(data, doubles(values), ByteOrder::Big);
  return *this;
}

TagValue opcodeList(const std::vector<StoredOpcode>& opcodes) {
  OpcodeParameters list;
  list.u32({static_cast<uint32_t>(opcodes.size())});
  for (const StoredOpcode& opcode : opcodes) {
    const Bytes& parameters = opcode.parameters.data;
    // Four numbers precede the parameters, the last being their length in bytes. An empty list is
    // just the count of 0.
    list.u32(
        {opcode.id, opcode.minVersion, opcode.flags, static_cast<uint32_t>(parameters.size())});
    list.data.insert(list.data.end(), parameters.begin(), parameters.end());
  }
  // Undefined has units of one byte, so appendValue leaves this big-endian data as it is in files
  // of both orders.
  return bytes(list.data, TagType::Undefined);
}

DngDirectory& DngDirectory::set(Tag tag, TagValue value) {
  tags[tag] = std::move(value);
  return *this;
}

DngDirectory& DngDirectory::child(Tag tag) {
  for (auto& [pointer, directory] : children) {
    if (pointer == tag) return directory;
  }
  // The reference lasts until another child is added, which may move the vector's elements.
  return children.emplace_back(tag, DngDirectory{}).second;
}

Bytes writeDng(const DngDirectory& ifd0, ByteOrder order, uint16_t magic) {
  return TiffWriter(order).write(ifd0, magic);
}

DngDirectory bayerDng(uint32_t width, uint32_t height, const Bytes& pattern) {
  // The side of the square pattern: 4 entries give 2, and 36 give 6.
  const auto side = static_cast<uint16_t>(std::lround(std::sqrt(pattern.size())));
  const Samples rgb = linearScene(width, height, 3);
  StoredImage image{.width = width, .height = height};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Keeps one of the three colors at each place. With the default pattern, x = 3 and y = 2
      // take entry 1, which is green. Entries index the three planes, so they must be below 3.
      image.samples.push_back(
          rgb[(size_t{y} * width + x) * 3 + pattern[y % side * side + x % side]]);
    }
  }
  DngDirectory dng = mainDirectory(std::move(image), dng::Photometric::Cfa, true);
  dng.set(Tag::CfaRepeatPatternDim, shorts({side, side})).set(Tag::CfaPattern, bytes(pattern));
  return dng;
}

DngDirectory linearDng(uint32_t width, uint32_t height, uint32_t planes) {
  StoredImage image{.width = width, .height = height, .planes = planes};
  image.samples = linearScene(width, height, planes);
  return mainDirectory(std::move(image), dng::Photometric::LinearRaw, planes > 1);
}

DngDirectory previewDirectory(uint32_t width, uint32_t height, uint32_t planes,
                              Compression compression) {
  using dng::Photometric;
  const Bytes scene = makeScene(width, height, planes);
  const Photometric color =
      compression == Compression::Jpeg ? Photometric::YCbCr : Photometric::Rgb;
  DngDirectory preview;
  preview.image = {.width = width,
                   .height = height,
                   .planes = planes,
                   .bits = 8,
                   .samples = Samples(scene.begin(), scene.end()),
                   .compression = compression};
  // 1 marks a reduced version of another image, where mainDirectory writes 0.
  preview.set(Tag::NewSubFileType, longs({1}))
      .set(Tag::PhotometricInterpretation,
           shorts({static_cast<uint16_t>(planes == 1 ? Photometric::BlackIsZero : color)}));
  return preview;
}

DngDirectory behind(DngDirectory first, const DngDirectory& dng) {
  DngDirectory raw{.image = dng.image};
  // File tags of `dng` replace those that `first` has. NewSubFileType counts as an image tag, so
  // `first` keeps its own.
  for (const auto& [tag, value] : dng.tags) (isFileTag(tag) ? first : raw).set(tag, value);
  first.children = dng.children;
  // The main image comes ahead of the SubIFDs that `first` already had, and those of `dng` follow
  // them.
  first.subIfds.insert(first.subIfds.begin(), raw);
  first.subIfds.insert(first.subIfds.end(), dng.subIfds.begin(), dng.subIfds.end());
  return first;
}

DngDirectory cameraDng(uint32_t width, uint32_t height, bool another) {
  DngDirectory raw = bayerDng(width, height);
  DngDirectory preview = previewDirectory(width / 2, height / 2);
  if (another) {
    // Reversing all samples turns the picture by 180 degrees. In the preview it also swaps red and
    // blue, as the planes are reversed with the pixels.
    std::ranges::reverse(raw.image->samples);
    std::ranges::reverse(preview.image->samples);
    // Set before behind() runs, so that the level moves into the SubIFD with the image.
    raw.set(Tag::BlackLevel, shorts({600}));
  }
  return behind(std::move(preview), raw);
}

}  // namespace nalvo::test
