// Whole decodes through every writer: colour spaces, color types, rotations and regions.
#include <turbojpeg.h>

#include <algorithm>
#include <functional>

#include "support/jpeg_kinds.h"

namespace nalvo::test {
namespace {

// Both sides are odd, so halved chroma has to round up, to 42 by 23, and the last column and row
// have no partner.
constexpr uint32_t kWidth = 83;
constexpr uint32_t kHeight = 45;
constexpr uint32_t kStretch = NALVO_OPTION_FIT_STRETCH;

// Wide enough for the four-point converters, at the scaled size, below it and above it.
constexpr std::pair<uint32_t, uint32_t> kSizes[] = {{kWidth, kHeight}, {101, 31}, {120, 57}};

TEST(Writers, FullSizePixelsMatchTheReferenceDecoder) {
  for (const auto& [width, height] : {std::pair{1U, 1U}, {2U, 2U}, {17U, 9U}, {600U, 35U}}) {
    for (const NamedJpeg& jpeg : everyKindOfJpeg(width, height)) {
      // Ink pictures have a reference of their own in InksAreMultipliedByBlack.
      if (jpeg.name == "CMYK" || jpeg.name == "YCCK") continue;
      SCOPED_TRACE(jpeg.name + " at width " + std::to_string(width));
      EXPECT_TRUE(
          bytesMatch(mustDecode(jpeg.file, {width, height}), referenceRgba(jpeg.file).pixels, 1));
      // These files store red, green and blue, so there is no stored luma to compare.
      if (jpeg.name == "-rgb") continue;
      Bytes luma = mustDecode(jpeg.file, {width, height, NALVO_COLOR_NV21});
      // The luma plane comes first in NV21, so cutting the buffer to width * height bytes leaves
      // exactly that plane and drops the chroma.
      luma.resize(size_t{width} * height);
      EXPECT_TRUE(bytesMatch(luma, referenceGray(jpeg.file).pixels));
    }
  }
}

TEST(Writers, InksAreMultipliedByBlack) {
  for (const auto kind : {FourComponents::Cmyk, FourComponents::Ycck, FourComponents::Ycck420}) {
    const Bytes jpeg = makeFourComponentJpeg(kWidth, kHeight, kind);
    Bytes expected(size_t{kWidth} * kHeight * 4);
    const std::unique_ptr<void, DeleteWith<tjDestroy>> reference(tjInitDecompress());
    // A pitch of 0 tells TurboJPEG that rows are packed without gaps, which matches the size of
    // expected.
    ASSERT_EQ(tjDecompress2(reference.get(), jpeg.data(), jpeg.size(), expected.data(), kWidth, 0,
                            kHeight, TJPF_CMYK, TJFLAG_ACCURATEDCT | TJFLAG_FASTUPSAMPLE),
              0);
    for (size_t i = 0; i < expected.size(); ++i) {
      // i | 3 is the black byte of the same pixel, for example 7 for i = 5. Going upwards matters:
      // black is replaced by the opaque 255 only after the three bytes before it have used it. An
      // ink of 200 with black 128 becomes 200 * 128 / 255 = 100.
      expected[i] = i % 4 == 3 ? 255 : expected[i] * expected[i | 3] / 255;
    }
    // Plain CMYK needs no colour conversion and has to match exactly. The YCCK kinds are converted
    // first, where rounding may differ by up to 3.
    EXPECT_TRUE(bytesMatch(mustDecode(jpeg, {kWidth, kHeight}), expected,
                           kind == FourComponents::Cmyk ? 0 : 3));
  }
}

// Builds the expected pixels of another packed type from an RGBA decode, so that only one decode
// per size has to be trusted as the model.
Bytes repack(const Bytes& rgba, uint32_t type) {
  Bytes out;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    const uint8_t r = rgba[i], g = rgba[i + 1], b = rgba[i + 2];
    const uint16_t word = packRgb565(r, g, b);
    if (type == NALVO_COLOR_BGRA8888) {
      out.insert(out.end(), {b, g, r, 255});
    } else if (type == NALVO_COLOR_ARGB8888) {
      out.insert(out.end(), {255, r, g, b});
    } else if (type == NALVO_COLOR_GRAY) {
      // Any one channel will do, because gray is expected only from gray pictures, where the three
      // are equal.
      out.push_back(g);
    } else {
      // Low byte first. This branch also takes every type not named above, so a new packed type
      // needs a branch of its own.
      out.insert(out.end(), {uint8_t(word), uint8_t(word >> 8)});
    }
  }
  return out;
}

// Three full planes of Y, Cb and Cr.
struct Planes {
  uint32_t width, height;
  // The planes lie one after another, each of width * height bytes without padding, so plane p
  // starts at row p * height.
  Bytes samples;

  // A column past the right edge repeats the last one: at width 83, column 83 reads column 82.
  // Rows are not clamped, so y must be below height.
  uint8_t at(size_t plane, size_t x, size_t y) const {
    return samples[(plane * height + y) * width + std::min<size_t>(x, width - 1)];
  }

  // At each visited position one sample of every listed plane is written, so two planes come out
  // interleaved and a single one comes out as a plane. Steps of 2 round up: 83 by 45 gives 42 * 23
  // = 966 positions.
  void append(Bytes& out, std::initializer_list<size_t> planes, size_t across, size_t down) const {
    for (size_t y = 0; y < height; y += down) {
      for (size_t x = 0; x < width; x += across) {
        for (const size_t plane : planes) out.push_back(at(plane, x, y));
      }
    }
  }

  // Every layout keeps the chroma of even columns and rows.
  Bytes as(uint32_t type) const {
    Bytes out;
    if (type == NALVO_COLOR_YUYV) {
      for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; x += 2) {
          // Two pixels share one group of four bytes. At an odd width the last group asks for a
          // column outside the picture and gets the last luma sample twice.
          out.insert(out.end(), {at(0, x, y), at(1, x, y), at(0, x + 1, y), at(2, x, y)});
        }
      }
      return out;
    }
    append(out, {0}, 1, 1);
    if (type == NALVO_COLOR_NV12) {
      append(out, {1, 2}, 2, 2);
    } else if (type == NALVO_COLOR_NV21) {
      append(out, {2, 1}, 2, 2);
    } else {
      for (const size_t plane : {1, 2}) {
        // These layouts keep Cb and Cr as separate planes. H1V2 halves only the rows, H2V1 only
        // the columns, and whatever else arrives here halves both.
        append(out, {plane}, type == NALVO_COLOR_YUV_H1V2 ? 1 : 2,
               type == NALVO_COLOR_YUV_H2V1 ? 1 : 2);
      }
    }
    return out;
  }

  // Replaces each even chroma column by its mean with the column to its right, rounded down: 10
  // and 13 give 11. Odd columns stay as they are, since the layouts that halve columns never read
  // them, and so does a last column without a partner. The loop starts behind the luma plane.
  void averageChromaPairs() {
    for (size_t i = size_t{width} * height; i < samples.size(); ++i) {
      if (i % width % 2 == 0 && i % width + 1 < width) {
        samples[i] = (samples[i] + samples[i + 1]) / 2;
      }
    }
  }
};

// Fixed-point conversion with 12 fraction bits. The luma weights add up to 4096, so white stays
// 255, and each set of chroma weights adds up to 0, so grays give 128. Pure red gives 76, 84 and
// 255. The results stay within 0 to 255, so nothing needs clamping.
Planes planesOfRgba(const Bytes& rgba, uint32_t width, uint32_t height) {
  const size_t count = rgba.size() / 4;
  Bytes samples(3 * count);
  for (size_t i = 0; i < count; ++i) {
    const int r = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2];
    samples[i] = (1225 * r + 2404 * g + 467 * b) >> 12;
    samples[count + i] = ((-691 * r - 1357 * g + 2048 * b) >> 12) + 128;
    samples[2 * count + i] = ((2048 * r - 1715 * g - 333 * b) >> 12) + 128;
  }
  return {width, height, samples};
}

// The color types that a kind of image is written in; it must refuse all others.
std::vector<uint32_t> typesOf(const std::string& name) {
  // The numbers are values of the request's color type, the same ones that the loop in
  // expectEveryColorType counts through.
  if (name == "CMYK" || name == "YCCK") return {0, 2, 7, 8, 18, 19};
  if (name == "-rgb") return {0, 2, 3, 7, 8, 9, 17, 18, 19};
  if (name.starts_with("-grayscale")) return {0, 2, 3, 4, 7, 8, 9, 17, 18, 19};
  return {0, 2, 3, 5, 7, 8, 14, 15, 17, 18, 19};
}

void expectEveryColorType(const NamedJpeg& jpeg, uint32_t width, uint32_t height) {
  const Bytes rgba = mustDecode(jpeg.file, {width, height, NALVO_COLOR_RGBA8888, kStretch});
  // Stays empty if the kind of picture refuses YUV444. The planes are then computed from the RGBA
  // pixels instead.
  const auto ycc = decodeJpeg(jpeg.file, {width, height, NALVO_COLOR_YUV444, kStretch});
  // Runs one past 19, the highest type in any list, so that a value beyond the lists is tried and
  // must be refused.
  for (uint32_t type = 0; type <= 20; ++type) {
    SCOPED_TRACE(testing::Message() << jpeg.name << " to type " << type << " at width " << width);
    if (std::ranges::count(typesOf(jpeg.name), type) == 0) {
      // A refused decode must return 0 and leave the buffer as it was. Starting from real pixels
      // makes a stray write visible.
      Bytes buffer = rgba;
      EXPECT_EQ(NALVODRUV_DecodeJPEG(Source(jpeg.file, SourceKind::Memory, type, kStretch).job(),
                                     buffer.data(), width, height),
                0);
      EXPECT_EQ(buffer, rgba);
    } else if (type != NALVO_COLOR_RGBA8888 && type != NALVO_COLOR_YUV444) {
      Planes planes = ycc ? Planes{width, height, *ycc} : planesOfRgba(rgba, width, height);
      // For this one combination, at the picture's own width, the expected chroma is the mean of
      // two columns and not the even column alone.
      if (jpeg.name == "-sample 1x1" && type == NALVO_COLOR_I420 && width == kWidth) {
        planes.averageChromaPairs();
      }
      // YUYV is interleaved but still built from planes, so it has to be named beside the planar
      // types.
      const bool yuv = isPlanar(static_cast<ColorType>(type)) || type == NALVO_COLOR_YUYV;
      EXPECT_TRUE(bytesMatch(mustDecode(jpeg.file, {width, height, type, kStretch}),
                             yuv ? planes.as(type) : repack(rgba, type)));
    }
  }
}

TEST(Writers, EveryColorTypeHoldsTheSamePicture) {
  for (const NamedJpeg& jpeg : everyKindOfJpeg(kWidth, kHeight)) {
    for (const auto& [width, height] : kSizes) expectEveryColorType(jpeg, width, height);
  }
}

TEST(Writers, RowsLongerThanAPieceAreWhole) {
  constexpr uint32_t kLong = 1101;
  for (const NamedJpeg& jpeg : makeJpegs(kLong - 1, 3, {"-sample 2x2", "-rgb"})) {
    expectEveryColorType(jpeg, kLong - 1, 3);
    // One column more than the picture has, so that the stretch must scale the long rows; the call
    // before takes them at their own width.
    expectEveryColorType(jpeg, kLong, 3);
  }
}

// The pixel at (x, y) moves to row x, column height - 1 - y, of a picture that is height pixels
// wide. In a 3 by 2 picture, pixel 1 lands at 1 * 2 + 2 - 1 - 0 = 3.
Bytes turnClockwise(const Bytes& pixels, size_t width, size_t height) {
  // The pixel size follows from the buffer, so this works for packed types of any size but not for
  // planar ones.
  const size_t size = pixels.size() / (width * height);
  Bytes turned(pixels.size());
  for (size_t i = 0; i < width * height; ++i) {
    std::copy_n(&pixels[i * size], size,
                &turned[(i % width * height + height - 1 - i / width) * size]);
  }
  return turned;
}

// The request must come without a rotation, as its plain decode is the model that is then turned
// step by step. It is taken by value because the loop alters it.
void expectRotations(const Bytes& jpeg, JpegRequest request) {
  Bytes expected = mustDecode(jpeg, request);
  uint32_t width = request.region.enabled ? request.region.width : request.width;
  uint32_t height = request.region.enabled ? request.region.height : request.height;
  for (int turns = 1; turns < 4; ++turns) {
    expected = turnClockwise(expected, width, height);
    std::swap(width, height);
    // The requested size is that of the turned picture, so its sides swap with each turn. The
    // region is left alone: it keeps its coordinates in the unturned picture.
    std::swap(request.width, request.height);
    // The rotation is a count of quarter turns within the options, so adding the flag moves on to
    // the next one. Three additions stay within the field.
    request.options += NALVO_OPTION_ROTATE_90;
    EXPECT_TRUE(bytesMatch(mustDecode(jpeg, request), expected)) << turns << " quarter turns";
  }
}

TEST(Writers, ARotatedDecodeIsTheTurnedPicture) {
  for (const NamedJpeg& jpeg : everyKindOfJpeg(kWidth, kHeight)) {
    for (const uint32_t type : {NALVO_COLOR_RGBA8888, NALVO_COLOR_RGB565}) {
      SCOPED_TRACE(testing::Message() << jpeg.name << " to type " << type);
      for (const auto& [width, height] : kSizes) {
        expectRotations(jpeg.file, {width, height, type, kStretch});
      }
      // The target is upright and the picture is not, so the crop fit has to cut something off in
      // every rotation.
      expectRotations(jpeg.file, {30, 40, type, NALVO_OPTION_FIT_CROP});
      expectRotations(
          jpeg.file,
          {.width = kWidth, .height = kHeight, .colorType = type, .region = {1, 7, 3, 41, 30}});
    }
  }
  // A long row becomes a long column here, which the small pictures above do not reach.
  expectRotations(makeJpeg(1101, 19), {1101, 19});
}

TEST(Writers, ARegionIsTheCropOfTheWholePicture) {
  std::vector<NamedJpeg> jpegs = everyKindOfJpeg(kWidth, kHeight);
  jpegs.push_back({"-restart 10B", makeJpeg(kWidth, kHeight, "-sample 2x1 -restart 10B")});
  for (const NamedJpeg& jpeg : jpegs) {
    for (const auto& [width, height] : kSizes) {
      // Gray pixels come only from gray pictures.
      for (const uint32_t type : {NALVO_COLOR_RGBA8888, NALVO_COLOR_RGB565, NALVO_COLOR_GRAY}) {
        JpegRequest request{width, height, type, kStretch};
        const std::optional<Bytes> whole = decodeJpeg(jpeg.file, request);
        if (type == NALVO_COLOR_GRAY && !whole) continue;
        ASSERT_TRUE(whole) << jpeg.name << " to type " << type;
        // One corner pixel, a piece from the inside, one that ends at the right edge of an 83-wide
        // picture since 66 + 17 = 83, and the last two pixels of the bottom row.
        for (const DecRegion region : {DecRegion{1, 0, 0, 1, 1},
                                       {1, 3, 5, 20, 12},
                                       {1, 66, 17, 17, 13},
                                       {1, width - 2, height - 1, 2, 1}}) {
          // Set only now, because the whole picture had to be decoded without a region first. The
          // request is built anew for each type, so no region carries over.
          request.region = region;
          EXPECT_TRUE(bytesMatch(mustDecode(jpeg.file, request),
                                 cropPixels(*whole, width, packedPixelSize(ColorType{type}),
                                            region.x, region.y, region.width, region.height)))
              << jpeg.name << " to type " << type << " at width " << width << " from " << region.x
              << ", " << region.y;
        }
      }
    }
  }
}

// Writers that fill two rows at once put the second one row of the target on, not one picture
// width.
TEST(Writers, APictureInAWiderTargetKeepsItsRows) {
  for (const NamedJpeg& jpeg : everyKindOfJpeg(kWidth, kHeight)) {
    for (const uint32_t type : {NALVO_COLOR_RGBA8888, NALVO_COLOR_RGB565}) {
      const size_t pixelSize = packedPixelSize(ColorType{type});
      const Bytes picture = mustDecode(jpeg.file, {kWidth, kHeight, type});
      for (const uint32_t options : {0U, uint32_t{NALVO_OPTION_FIT_TOP_LEFT}}) {
        for (const auto& [width, height] :
             {std::pair{kWidth + 116, kHeight}, {kWidth + 117, kHeight + 3}}) {
          SCOPED_TRACE(testing::Message() << jpeg.name << " to type " << type << ", options "
                                          << options << ", width " << width);
          const Bytes whole = mustDecode(jpeg.file, {width, height, type, options});
          // Without options the picture sits in the middle, with halves rounded down: 117 extra
          // columns put it at column 58 and 3 extra rows at row 1. With the top-left fit it starts
          // at 0, 0.
          EXPECT_TRUE(
              bytesMatch(cropPixels(whole, width, pixelSize, options ? 0 : (width - kWidth) / 2,
                                    options ? 0 : (height - kHeight) / 2, kWidth, kHeight),
                         picture));
        }
      }
    }
  }
}

// The ink writers have no twin of RGB565, so every road refuses it and keeps the buffer as it
// was; RGB565 itself goes through.
TEST(Writers, InksRefuseTheTwinOfRgb565OnEveryRoad) {
  constexpr uint32_t kHalfWidth = ceilDiv(kWidth, 2), kHalfHeight = ceilDiv(kHeight, 2);
  // Turns the band interface into a single call with the same result as the other roads: 1 once
  // decoding reports that it is done, and 0 for any other code. If the preparation fails, the
  // second loop is never entered and out is not touched.
  const auto bands = [](DecInfo* job, uint8_t* out) {
    int result = NALVODRUV_PrepareJPEGIter(job, kWidth, kHeight);
    while (result == NALVO_BAND_MORE) result = NALVODRUV_PrepareJPEGIter(job, kWidth, kHeight);
    while (result == NALVO_BAND_DONE || result == NALVO_BAND_MORE) {
      result = NALVODRUV_DecodeJPEGIter(job, out, kWidth, kHeight, 0, 16);
      if (result == NALVO_BAND_DONE) return 1;
    }
    return 0;
  };
  const struct {
    const char* name;
    std::function<int(DecInfo*, uint8_t*)> decode;
  } roads[] = {
      {"whole",
       [](DecInfo* job, uint8_t* out) { return NALVODRUV_DecodeJPEG(job, out, kWidth, kHeight); }},
      {"reduced",
       [](DecInfo* job, uint8_t* out) {
         return NALVODRUV_DecodeJPEG(job, out, kHalfWidth, kHalfHeight);
       }},
      {"resampled",
       [](DecInfo* job, uint8_t* out) {
         // 49 by 18, which is no whole fraction of 83 by 45, so the picture has to be resampled.
         return NALVODRUV_DecodeJPEG(job, out, kHalfWidth + 7, kHalfHeight - 5);
       }},
      {"region",
       [](DecInfo* job, uint8_t* out) {
         // Changes the job itself. That is harmless for the other roads, as each decode below gets
         // a Source of its own.
         job->region = {1, 9, 5, 33, 17};
         return NALVODRUV_DecodeJPEG(job, out, kWidth, kHeight);
       }},
      {"bands", bands},
      {"parallel",
       [](DecInfo* job, uint8_t* out) {
         return NALVODRUV_PDecodeJPEG(job, out, kHalfWidth, kHalfHeight, 2);
       }},
  };
  for (const auto kind : {FourComponents::Cmyk, FourComponents::Ycck, FourComponents::Ycck420}) {
    const Bytes jpeg = makeFourComponentJpeg(kWidth, kHeight, kind);
    for (const auto& road : roads) {
      SCOPED_TRACE(testing::Message() << "inks " << int(kind) << ", " << road.name);
      // Big enough for the largest road, while the smaller ones use only part of it. The odd fill
      // value makes a write stand out.
      const Bytes before(outputSize(NALVO_COLOR_RGB565, kWidth, kHeight), 0xA5);
      Bytes out = before;
      // The temporary Source lives until the end of the full expression, so its job is valid for
      // the whole decode.
      EXPECT_EQ(
          road.decode(Source(jpeg, SourceKind::Memory, NALVO_COLOR_RGB565_ALIAS).job(), out.data()),
          0);
      EXPECT_EQ(out, before);
      EXPECT_EQ(road.decode(Source(jpeg, SourceKind::Memory, NALVO_COLOR_RGB565).job(), out.data()),
                1);
      EXPECT_NE(out, before);
    }
  }
}

TEST(Writers, APlanarRegionHasItsOwnPlanesAndStartsItsChromaAtItsCorner) {
  for (const NamedJpeg& jpeg :
       makeJpegs(kWidth, kHeight, {"-sample 2x2", "-sample 2x1", "-sample 1x2"})) {
    const Bytes whole = mustDecode(jpeg.file, {kWidth, kHeight, NALVO_COLOR_YUV444});
    // The first and last regions start at an odd column and the first two at an odd row. Chroma is
    // counted from the region's corner, so in the first one the first halved sample belongs to
    // column 3, row 5 of the picture.
    for (const DecRegion region :
         {DecRegion{1, 3, 5, 21, 12}, {1, 66, 17, 16, 13}, {1, 5, 4, 6, 7}}) {
      Planes expected{region.width, region.height, {}};
      for (uint32_t plane = 0; plane < 3; ++plane) {
        // The three planes are read as one picture of single bytes, 83 wide and 135 high. For
        // plane 2 and a region at y = 5 the crop starts at row 95.
        const Bytes crop = cropPixels(whole, kWidth, 1, region.x, plane * kHeight + region.y,
                                      region.width, region.height);
        expected.samples.insert(expected.samples.end(), crop.begin(), crop.end());
      }
      for (const uint32_t type : {2, 3, 14, 17, 18, 19}) {
        EXPECT_TRUE(bytesMatch(
            mustDecode(jpeg.file,
                       {.width = kWidth, .height = kHeight, .colorType = type, .region = region}),
            expected.as(type)))
            << jpeg.name << " to type " << type << " from " << region.x << ", " << region.y;
      }
    }
  }
}

}  // namespace
}  // namespace nalvo::test
