// Every input layout, held against planes that a plain formula gives.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "core/checked.h"
#include "jpeg/encode/input/readers.h"
#include "jpeg/encode/input/yuyv_shrink.h"
#include "jpeg/encode/pipeline/setup.h"
#include "jpeg/encode/state/tracked_memory.h"
#include "support/encode_fixtures.h"
#include "support/jpeg_fixtures.h"

namespace nalvo::test {
namespace {

using namespace encode;

// Encodes each layout and compares it with a stream made from equivalent planes. Planar input is
// held against TurboJPEG, and the interleaved and RGB layouts are then rewritten as planes by a
// formula and encoded by the same encoder, so they lean on the planar test. Further tests cover
// padded rows, separate planes, direct calls to two readers and the YUYV reduction. The sizes mix
// odd and even sides to reach partly filled blocks.
constexpr std::pair<int, int> kSizes[] = {{1, 1}, {2, 35}, {33, 17}, {38, 22}, {71, 40}};

// A plane whose sample (x, y) is `sample(x, y)`, appended to `to`.
template <typename Sample>
void appendPlane(Bytes& to, int width, int height, Sample sample) {
  for (int i = 0; i < width * height; ++i) to.push_back(sample(i % width, i / width));
}

// The stream without its restart markers and application segments.
Bytes essence(ByteSpan jpeg) { return transcodeJpeg(jpeg, "-copy none"); }

Bytes referenceFromPlanes(const Bytes& planes, int width, int height, int sampling) {
  // The reference wants luma padded to whole chroma samples.
  const int lumaWidth = tjPlaneWidth(0, width, sampling);
  Bytes luma;
  appendPlane(luma, lumaWidth, tjPlaneHeight(0, height, sampling), [&](int x, int y) {
    // Repeats the last column and row where the padded luma is larger, such as column 33 of a
    // picture 33 wide with halved chroma.
    return planes[std::min(y, height - 1) * width + std::min(x, width - 1)];
  });
  const uint8_t* cb = planes.data() + width * height;
  // Cb and Cr are equally large, so Cr starts halfway through what follows the luma.
  const uint8_t* rows[] = {luma.data(), cb, cb + (planes.size() - width * height) / 2};
  tjhandle handle = tjInitCompress();
  // The worst-case size is needed because the flags below forbid the library to grow the buffer.
  Bytes jpeg(tjBufSize(width, height, sampling));
  uint8_t* out = jpeg.data();
  unsigned long size = jpeg.size();
  // The null strides mean rows without padding. The quality of 90 must match what encodeJpeg uses
  // when none is given.
  EXPECT_EQ(tjCompressFromYUVPlanes(handle, rows, width, nullptr, height, sampling, &out, &size, 90,
                                    TJFLAG_ACCURATEDCT | TJFLAG_NOREALLOC),
            0);
  tjDestroy(handle);
  jpeg.resize(size);
  return jpeg;
}

TEST(EncodeReaders, PlanarInputGivesTheReferenceCoefficients) {
  const std::pair<int32_t, int> layouts[] = {{NALVO_COLOR_I420, TJSAMP_420},
                                             {NALVO_COLOR_YUV_H2V1, TJSAMP_422},
                                             {NALVO_COLOR_YUV_H1V2, TJSAMP_440},
                                             {NALVO_COLOR_YUV444, TJSAMP_444}};
  for (const auto& [type, sampling] : layouts) {
    for (const auto& [width, height] : kSizes) {
      SCOPED_TRACE(testing::Message() << width << "x" << height << " type " << type);
      const RawPicture picture(type, width, height);
      const Bytes reference = referenceFromPlanes(picture.bytes, width, height, sampling);
      EXPECT_TRUE(bytesMatch(decodeStrictly(encodeJpeg(picture)), decodeStrictly(reference)));
      const Bytes ours = essence(encodeJpeg(picture)), theirs = essence(reference);
      // Starts at the quantisation tables, so differences in the headers before them do not count.
      // From there on, the tables and the coded coefficients must be identical.
      EXPECT_TRUE(bytesMatch(ByteSpan(ours).subspan(findMarker(ours, Marker::Dqt)),
                             ByteSpan(theirs).subspan(findMarker(theirs, Marker::Dqt))));
    }
  }
}

// Encodes the planes that `sample(component, x, y)` gives.
template <typename Sample>
Bytes encodePlanes(int32_t type, int width, int height, Sample sample) {
  Bytes planes;
  appendPlane(planes, width, height, [&](int x, int y) { return sample(0, x, y); });
  for (const int component : {1, 2}) {
    // Chroma is halved across for both supported types and halved down for I420 alone. Other
    // layouts would get planes of the wrong size.
    appendPlane(planes, ceilDiv(width, 2), type == NALVO_COLOR_I420 ? ceilDiv(height, 2) : height,
                [&](int x, int y) { return sample(component, x, y); });
  }
  return encodeJpeg(RawPicture(type, width, height, planes));
}

TEST(EncodeReaders, InterleavedInputEqualsItsPlanes) {
  for (const auto& size : kSizes) {
    const int width = size.first, height = size.second, pairs = ceilDiv(width, 2);
    for (const int32_t type : {NALVO_COLOR_NV12, NALVO_COLOR_NV21}) {
      const RawPicture nv(type, width, height);
      EXPECT_EQ(encodeJpeg(nv),
                encodePlanes(NALVO_COLOR_I420, width, height, [&](int c, int x, int y) {
                  if (c == 0) return nv.bytes[y * width + x];
                  // NV12 stores Cb first, so Cr is the second byte of a pair; for NV21 the
                  // comparison turns round and Cb is second.
                  const bool second = (c == 2) == (type == NALVO_COLOR_NV12);
                  return nv.bytes[width * height + 2 * (y * pairs + x) + second];
                }));
    }
    const RawPicture yuyv(NALVO_COLOR_YUYV, width, height);
    EXPECT_EQ(encodeJpeg(yuyv),
              encodePlanes(NALVO_COLOR_YUV_H2V1, width, height, [&](int c, int x, int y) {
                // Each pair of pixels takes four bytes: luma at 0 and 2, Cb at 1, Cr at 3. An odd
                // width still has a whole last pair, so 33 pixels make rows of 68 bytes.
                return yuyv.bytes[4 * pairs * y + (c == 0 ? 2 * x : 4 * x + 2 * c - 1)];
              }));
  }
}

using Rgb = std::array<int, 3>;

uint8_t twelveBitComponent(int component, const Rgb& rgb) {
  // The weights are scaled by 4096. The luma row adds up to 4096 and the chroma rows to 0, so grey
  // input keeps its level and gives chroma of exactly 128.
  constexpr int kWeights[3][3] = {{1225, 2404, 467}, {-691, -1357, 2048}, {2048, -1715, -333}};
  const int* w = kWeights[component];
  // The shift rounds down for negative sums too. The lowest chroma sum, -2048 * 255, becomes -128
  // and so ends at 0, still within a byte.
  return ((w[0] * rgb[0] + w[1] * rgb[1] + w[2] * rgb[2]) >> 12) + (component > 0 ? 128 : 0);
}

TEST(EncodeReaders, NarrowRgbFollowsTheTwelveBitFormulas) {
  for (const auto& size : kSizes) {
    const int width = size.first, height = size.second;
    const RawPicture rgb(NALVO_COLOR_RGB888, width, height);
    EXPECT_EQ(encodeJpeg(rgb),
              encodePlanes(NALVO_COLOR_I420, width, height, [&](int c, int x, int y) {
                // Chroma is taken from the top left pixel of each 2 x 2 group without averaging:
                // doubling the whole index gives row 2y and column 2x.
                const uint8_t* p = &rgb.bytes[3 * (y * width + x) * (c > 0 ? 2 : 1)];
                return twelveBitComponent(c, {p[0], p[1], p[2]});
              }));

    const RawPicture packed(NALVO_COLOR_RGB565, width, height);
    const auto widened = [&](int x, int y) {
      const uint8_t* p =
          &packed.bytes[2 * (std::min(y, height - 1) * width + std::min(x, width - 1))];
      const int value = p[0] + 256 * p[1];
      // Each channel is widened to the middle of its step, so five bits of 31 become 252 and six
      // bits of 63 become 254.
      return Rgb{value / 2048 * 8 + 4, value / 32 % 64 * 4 + 2, value % 32 * 8 + 4};
    };
    EXPECT_EQ(encodeJpeg(packed),
              encodePlanes(NALVO_COLOR_I420, width, height, [&](int c, int x, int y) {
                if (c == 0) return twelveBitComponent(0, widened(x, y));
                Rgb sum{};
                // Covers four pixels of three channels: i = 10 is green in the right column of the
                // lower row.
                for (int i = 0; i < 12; ++i) {
                  sum[i % 3] += widened(2 * x + i / 3 % 2, 2 * y + i / 6)[i % 3];
                }
                // Each average is cut to an integer before the weights are applied. Weighting
                // first could give another result.
                return twelveBitComponent(c, {sum[0] / 4, sum[1] / 4, sum[2] / 4});
              }));
  }
}

// The rows of a picture with padding behind each, as one buffer.
struct Padded {
  struct Plane {
    int rowBytes, rows, padding;
  };
  Bytes bytes;
  std::vector<size_t> offsets;

  Padded(const Bytes& tight, const std::vector<Plane>& planes) {
    auto next = tight.begin();
    for (const Plane& plane : planes) {
      // Kept as an offset because a pointer would dangle when the growing buffer moves.
      offsets.push_back(bytes.size());
      for (int row = 0; row < plane.rows; ++row, next += plane.rowBytes) {
        bytes.insert(bytes.end(), next, next + plane.rowBytes);
        // A filler byte that reaches the encoder would alter the stream.
        bytes.insert(bytes.end(), plane.padding, 0xEE);
      }
    }
  }
};

TEST(EncodeReaders, PaddedRowsAndSeparatePlanesChangeNothing) {
  constexpr int kWidth = 21, kHalf = 11, kHeight = 531, kHalfHeight = 266;
  const Padded::Plane luma = {kWidth, kHeight, 5};
  const std::pair<int32_t, std::vector<Padded::Plane>> layouts[] = {
      {NALVO_COLOR_GRAY, {luma}},
      {NALVO_COLOR_RGBA8888, {{4 * kWidth, kHeight, 12}}},
      {NALVO_COLOR_NV21, {luma, {2 * kHalf, kHalfHeight, 3}}},
      {NALVO_COLOR_I420, {luma, {kHalf, kHalfHeight, 2}, {kHalf, kHalfHeight, 7}}},
      {NALVO_COLOR_YUV_H2V1, {luma, {kHalf, kHeight, 1}, {kHalf, kHeight, 0}}},
      {NALVO_COLOR_YUV_H1V2, {luma, {kWidth, kHalfHeight, 4}, {kWidth, kHalfHeight, 1}}}};
  for (const auto& [type, planes] : layouts) {
    SCOPED_TRACE(type);
    RawPicture tight(type, kWidth, kHeight);
    // NV21 keeps this off, so the run covers both settings.
    tight.optimalHuffman = type != NALVO_COLOR_NV21;
    const Bytes expected = encodeJpeg(tight);
    Padded padded(tight.bytes, planes);
    RawInfo raw = tight;
    raw.pixels = padded.bytes.data();
    for (size_t i = 0; i < planes.size(); ++i) {
      // Strides count pixels for RGBA, (84 + 12) / 4 = 24, and bytes for the other layouts, as in
      // 22 + 3 = 25 for the NV21 chroma.
      raw.strides[i] =
          (planes[i].rowBytes + planes[i].padding) / (type == NALVO_COLOR_RGBA8888 ? 4 : 1);
      raw.planes[i] = raw.pixels + padded.offsets[i];
    }
    EXPECT_TRUE(bytesMatch(encodeJpeg(raw), expected));
    EXPECT_TRUE(bytesMatch(encodeJpegInParallel(raw), expected));
    raw.pixels = nullptr;
    // Without the main pointer, the parallel encode takes just these two of the listed layouts
    // from their planes and gives nothing for the others.
    const bool separable = type == NALVO_COLOR_I420 || type == NALVO_COLOR_NV21;
    EXPECT_TRUE(bytesMatch(encodeJpegInParallel(raw), separable ? expected : Bytes()));
  }
}

TEST(EncodeReaders, WholeGroupsAreReadAs420Or422) {
  const auto read = [](int32_t type, int (*reader)(JEInfo*)) {
    // The bytes are YUYV rows whatever the type says: 1 10 2 20, then 3 11 4 21, then 5 12 6 22.
    // The type decides how the encoder lays out its sample rows.
    RawPicture picture(type, 2, 3, {1, 10, 2, 20, 3, 11, 4, 21, 5, 12, 6, 22});
    const EncDest dest = EncDest::toMemory(nullptr, 0);
    const EncOption option;
    const OwnedEncoder encoder(__ruv_jpeg_enc_initiaize(&picture, &dest, &option));
    reader(encoder.get());
    const auto& [y, cb, cr] = encoder->frame.componentSlots;
    return Bytes{y.samples.rows[1][0], y.samples.rows[2][1], cb.samples.rows[0][0],
                 cb.samples.rows[1][0], cr.samples.rows[1][0]};
  };
  EXPECT_EQ(read(NALVO_COLOR_I420, __ruv_jpeg_enc_get_raw_tolvane422_data),
            (Bytes{3, 6, 10, 12, 22}));
  EXPECT_EQ(read(NALVO_COLOR_YUYV, __ruv_jpeg_enc_get_raw_tolvane422_data_for_yuv422),
            (Bytes{3, 6, 10, 11, 21}));
}

TEST(YuyvShrink, AveragesFourPointsIntoI420) {
  const Bytes source = randomBytes(8 * 2 * 6);  // 6 x 6 pixels in rows of 8
  Bytes shrunk(9 + 2 * 4);
  __ruv_jpeg_enc_down_scale_yuv422(source.data(), 6, 6, 8, shrunk.data(), 3, 3);
  const auto mean = [&](int x, int y, int left, int right) {
    // One output row spans two source lines of 16 bytes, and one output pixel spans a group of
    // four bytes.
    const uint8_t* top = &source[32 * y + 4 * x];
    return (top[left] + top[right] + top[16 + left] + top[16 + right]) / 4;
  };
  Bytes expected;
  appendPlane(expected, 3, 3, [&](int x, int y) { return mean(x, y, 0, 2); });
  // Chroma uses every other output column and row. Passing the same position twice makes the mean
  // (a + b) / 2 over two lines.
  appendPlane(expected, 2, 2, [&](int x, int y) { return mean(2 * x, 2 * y, 1, 1); });
  appendPlane(expected, 2, 2, [&](int x, int y) { return mean(2 * x, 2 * y, 3, 3); });
  EXPECT_EQ(shrunk, expected);
}

}  // namespace
}  // namespace nalvo::test
