// A decoder opened for tests of its stages, and JPEG files written bit by bit.
#pragma once

#include <stdexcept>
#include <string_view>

#include "jpeg/setup/initialize.h"
#include "jpeg/state/jpeg_info.h"
#include "jpeg/state/standard_tables.h"
#include "support/jpeg_fixtures.h"

namespace nalvo::jpeg {

using test::Bytes;
using test::ByteSpan;
using test::SourceKind;

// Stands at the first MCU. It writes RGBA when it is given a size.
class OpenDecoder {
 public:
  explicit OpenDecoder(ByteSpan file, SourceKind kind = SourceKind::Memory,
                       uint32_t options = NALVO_OPTION_BANDS, Size size = {})
      : pixels(size_t{size.width} * size.height * 4),
        source_(file, kind, NALVO_COLOR_RGBA8888, options) {
    OutputTarget target{.buffer = pixels.data(), .width = size.width, .height = size.height};
    if (reader_.open(*source_.io()))
      jpeg_.reset(DRUVJ_Initialize(source_.job(), &reader_, &target));
    if (!jpeg_) throw std::runtime_error("the file was refused");
  }

  JpegInfo& operator*() const { return *jpeg_; }
  JpegInfo* operator->() const { return jpeg_.get(); }
  JpegInfo* get() const { return jpeg_.get(); }

  // Clears `blocks` and decodes the MCU with that index into them.
  int decode(DecodeMcuFunc decoder, uint32_t index = 0) {
    blocks = {};
    return decodeOver(decoder, index);
  }

  int decodeOver(DecodeMcuFunc decoder, uint32_t index = 0) {
    std::array<Block*, kMaxBlocksInMcu> pointers{};
    for (size_t i = 0; i < pointers.size(); ++i) pointers[i] = &blocks[i];
    jpeg_->mcu = {index / jpeg_->scan.mcusPerRow, index % jpeg_->scan.mcusPerRow};
    return decoder(jpeg_.get(), pointers.data());
  }

  uint32_t mcuCount() const { return jpeg_->scan.mcusPerRow * jpeg_->scan.mcuRows; }

  Bytes pixels;
  std::array<Block, kMaxBlocksInMcu> blocks{};

 private:
  test::Source source_;
  ScopedReader reader_;
  JpegInfoPtr jpeg_;
};

// Entropy-coded bytes from a text of 0 and 1, filled up with ones. Other characters are ignored.
inline Bytes packBits(std::string_view text) {
  std::string bits;
  for (const char c : text) {
    if (c == '0' || c == '1') bits += c;
  }
  bits.resize(roundUp<size_t>(bits.size(), 8), '1');
  Bytes bytes;
  for (size_t i = 0; i < bits.size(); i += 8) {
    bytes.push_back(std::stoi(bits.substr(i, 8), nullptr, 2));
    if (bytes.back() == 0xFF) bytes.push_back(0);
  }
  return bytes;
}

inline Bytes operator+(Bytes first, const Bytes& second) {
  for (const uint8_t byte : second) first.push_back(byte);
  return first;
}

inline const Bytes kEndOfImage = {0xFF, 0xD9};

// A gray picture of one row of blocks, with all quantisers 1.
struct HandMadeJpeg {
  uint8_t blockCount = 1;
  uint8_t restartInterval = 0;
  HuffmanCodeList dc = kStandardDcTables[0];
  HuffmanCodeList ac = kStandardAcTables[0];

  Bytes with(const Bytes& data) const {
    const auto segment = [](uint8_t marker, const Bytes& body) {
      return Bytes{0xFF, marker, 0, static_cast<uint8_t>(body.size() + 2)} + body;
    };
    const auto table = [&](uint8_t slot, const HuffmanCodeList& list) {
      Bytes body(list.bits.begin(), list.bits.end());
      size_t count = 0;
      for (const uint8_t codes : list.bits) count += codes;
      body[0] = slot;
      return segment(0xC4, body + Bytes(list.values.begin(), list.values.begin() + count));
    };
    return Bytes{0xFF, 0xD8} + segment(0xDB, Bytes{0} + Bytes(64, 1)) +
           segment(0xC0, {8, 0, 8, 0, static_cast<uint8_t>(blockCount * 8), 1, 1, 0x11, 0}) +
           table(0x00, dc) + table(0x10, ac) + segment(0xDD, {0, restartInterval}) +
           segment(0xDA, {1, 1, 0, 0, 63, 0}) + data;
  }
};

}  // namespace nalvo::jpeg
