// JPEG files made by other programs, and their reference decodes.
#include "support/jpeg_fixtures.h"

#include <turbojpeg.h>

#include <cstdio>
#include <stdexcept>

#include "support/pictures.h"

namespace nalvo::test {
namespace {

Bytes toBytes(const std::string& text) { return {text.begin(), text.end()}; }

Picture runDjpeg(ByteSpan jpeg, uint32_t denominator, const std::string& colorSwitch) {
  const Bytes pnm =
      runTool("djpeg -dct int -nosmooth -pnm -scale 1/" + std::to_string(denominator) + " " +
                  colorSwitch + " || test $? = 2",  // which is a picture with warnings
              jpeg);
  // The copy ends in a zero, which sscanf() needs, and 32 bytes are enough for the header.
  const std::string header(pnm.begin(), pnm.begin() + std::min<ptrdiff_t>(std::ssize(pnm), 32));
  Picture picture;
  int headerSize = 0;
  // The result counts only width and height, as %*d stores nothing and %n is not counted. %n gives
  // the offset right behind "255".
  if (std::sscanf(header.c_str(), "P%*d %u %u 255%n", &picture.width, &picture.height,
                  &headerSize) != 2) {
    throw std::runtime_error("djpeg wrote no picture");
  }
  // One whitespace byte separates the header from the pixels. After "P6\n16 8\n255\n" headerSize
  // is 11 and the pixels start at 12.
  picture.pixels.assign(pnm.begin() + headerSize + 1, pnm.end());
  return picture;
}

}  // namespace

Bytes compressJpeg(ByteSpan pixels, uint32_t width, uint32_t height, uint32_t channels,
                   const std::string& switches) {
  Bytes pnm = toBytes((channels == 1 ? "P5 " : "P6 ") + std::to_string(width) + " " +
                      std::to_string(height) + " 255\n");
  pnm.insert(pnm.end(), pixels.begin(), pixels.end());
  return runTool("cjpeg " + switches, pnm);
}

Bytes makeJpeg(uint32_t width, uint32_t height, const std::string& switches) {
  // The scene has three channels even under "-grayscale", where cjpeg does the conversion itself.
  return compressJpeg(makeScene(width, height, 3), width, height, 3, switches);
}

Bytes makeNoiseJpeg(uint32_t width, uint32_t height, const std::string& switches) {
  return compressJpeg(randomBytes(size_t{width} * height * 3), width, height, 3, switches);
}

Bytes makeFourComponentJpeg(uint32_t width, uint32_t height, FourComponents kind) {
  Bytes inks = makeScene(width, height, 4);
  for (size_t pixel = 0; pixel < inks.size() / 4; ++pixel) {
    // The fourth ink falls from left to right, from 255 to a little over 127. For a width of 4 the
    // columns hold 255, 223, 191 and 159.
    inks[4 * pixel + 3] = static_cast<uint8_t>(255 - 128 * (pixel % width) / width);
  }
  const std::unique_ptr<void, DeleteWith<tjDestroy>> compressor(tjInitCompress());
  // With a null pointer and a size of 0 TurboJPEG allocates the buffer itself, so it must go back
  // through tjFree() once its bytes are copied.
  unsigned char* data = nullptr;
  unsigned long size = 0;
  if (tjCompress2(compressor.get(), inks.data(), static_cast<int>(width), 0,
                  static_cast<int>(height), TJPF_CMYK, &data, &size,
                  kind == FourComponents::Ycck420 ? TJSAMP_420 : TJSAMP_444, 90, 0) != 0) {
    throw std::runtime_error(tjGetErrorStr2(compressor.get()));
  }
  Bytes jpeg(data, data + size);
  tjFree(data);

  // TurboJPEG only writes YCCK, but any four planes are valid CMYK once they are labelled so.
  constexpr size_t kTransformOffset = 4 + 11;
  // The offset skips the marker and length (4 bytes), then the name "Adobe" and three 16-bit
  // fields (11), to reach the transform byte, where 0 means none. The planes still hold the
  // converted values, so such a file does not decode to `inks`; compare it with a reference
  // decode.
  if (kind == FourComponents::Cmyk) jpeg[findMarker(jpeg, Marker::App14) + kTransformOffset] = 0;
  return jpeg;
}

Bytes transcodeJpeg(ByteSpan jpeg, const std::string& switches) {
  return runTool("jpegtran " + switches, jpeg);
}

Bytes transcodeWithScans(ByteSpan jpeg, const std::string& script, const std::string& switches) {
  // The script file must live until jpegtran has ended; it is removed when this function returns.
  const TempFile file(toBytes(script));
  return transcodeJpeg(jpeg, switches + " -scans '" + file.path() + "'");
}

size_t findMarker(ByteSpan jpeg, Marker marker, size_t index) {
  for (size_t offset = 0; offset + 1 < jpeg.size(); ++offset) {
    if (jpeg[offset] != kMarkerPrefix) continue;
    // The index goes down only on a match, so 1 passes over the first occurrence and returns the
    // second. This scans bytes rather than segments, so an equal pair inside a payload counts too.
    if (Marker{jpeg[offset + 1]} == marker && index-- == 0) return offset;
  }
  throw std::runtime_error("the file has no such marker");
}

Bytes withSegment(ByteSpan jpeg, Marker marker, ByteSpan data, size_t offset) {
  // The length counts its own two bytes but not the marker, so `data` can hold at most 65533. The
  // 32 bytes of withExifOrientation() give 34, stored as 00 22.
  const size_t length = data.size() + kLengthFieldSize;
  Bytes segment = {kMarkerPrefix, static_cast<uint8_t>(marker), static_cast<uint8_t>(length >> 8),
                   static_cast<uint8_t>(length)};
  segment.insert(segment.end(), data.begin(), data.end());
  Bytes result(jpeg.begin(), jpeg.end());
  result.insert(result.begin() + static_cast<ptrdiff_t>(offset), segment.begin(), segment.end());
  return result;
}

Bytes behindComments(ByteSpan jpeg, size_t count) {
  // 65537 less the marker and the length field leaves 65533, the most that a segment can carry.
  // Every insertion at offset 2 pushes the earlier comments back by a whole segment, which is what
  // commentAt() counts on.
  const Bytes payload(kLargestSegment - 4, 'c');
  Bytes bytes(jpeg.begin(), jpeg.end());
  for (size_t i = 0; i < count; ++i) bytes = withSegment(bytes, Marker::Com, payload);
  return bytes;
}

// The block is a big-endian TIFF header whose directory, at offset 8, has the orientation tag
// alone. Only the low byte of `orientation` is stored, so values above 255 are cut.
Bytes withExifOrientation(ByteSpan jpeg, uint16_t orientation) {
  // clang-format off
  const Bytes exif = {
      'E', 'x', 'i', 'f', 0, 0,
      'M', 'M', 0, 42, 0, 0, 0, 8,
      0, 1,  // one entry
      0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<uint8_t>(orientation), 0, 0,
      0, 0, 0, 0};
  // clang-format on
  return withSegment(jpeg, Marker::App1, exif);
}

Picture referenceRgba(ByteSpan jpeg, uint32_t denominator) {
  Picture picture = runDjpeg(jpeg, denominator, "");
  const size_t count = size_t{picture.width} * picture.height;
  const size_t channels = picture.pixels.size() / count;
  // Filling with 255 sets the alpha, as the loop writes only the first three channels.
  Bytes rgba(count * 4, 255);
  for (size_t pixel = 0; pixel < count; ++pixel) {
    for (size_t channel = 0; channel < 3; ++channel) {
      // The remainder spreads gray: with 1 channel the source is 0 for all three, with 3 channels
      // it is 0, 1, 2.
      rgba[4 * pixel + channel] = picture.pixels[channels * pixel + channel % channels];
    }
  }
  picture.pixels = std::move(rgba);
  return picture;
}

Picture referenceGray(ByteSpan jpeg, uint32_t denominator) {
  return runDjpeg(jpeg, denominator, "-grayscale");
}

size_t outputSize(uint32_t colorType, uint32_t width, uint32_t height) {
  return imageByteCount(ColorType{colorType}, width, height).as().value_or(0);
}

}  // namespace nalvo::test
