// A DNG that another picture replaces by a rename while a gallery function reads it by its path:
// each call, and each region decoder made from the path, reads the file that it opened, or fails.
#include <functional>

#include "core/memory.h"
#include "nalvo/gallery.h"
#include "nalvo/region.h"
#include "support/dng_builder.h"
#include "support/pictures.h"
#include "support/replaced_dng.h"

namespace nalvo::test {
namespace {

using RegionDecoder = std::unique_ptr<RegionDecoderHandle, DeleteWith<recycle>>;

constexpr uint32_t kRawWidth = 96, kRawHeight = 64;
// The preview decodes are asked for half of each side, 48 by 32 pixels.
constexpr uint32_t kPreviewWidth = kRawWidth / 2, kPreviewHeight = kRawHeight / 2;
// size_t comes first so that the whole product is computed in that type: 96 * 64 * 4 = 24576
// bytes.
constexpr size_t kWholeBytes = size_t{kRawWidth} * kRawHeight * 4;
constexpr size_t kPreviewBytes = size_t{kPreviewWidth} * kPreviewHeight * 4;
// A rectangle of 64 by 40 pixels wholly inside the picture, starting at odd offsets.
constexpr int32_t kLeft = 7, kTop = 5, kRight = 71, kBottom = 45;

// Takes ownership of the block and frees it after copying. The size is the caller's to know, since
// nothing here can check it, and null gives empty Bytes.
Bytes adopt(uint8_t* block, size_t size) {
  const MallocPtr<uint8_t> owner(block);
  return block ? Bytes(block, block + size) : Bytes();
}

// A decode into a new buffer, or only its size.
Bytes decodedToNewBuffer(const std::function<uint8_t*(DecodeRequest&)>& decode, bool boundsOnly) {
  DecodeRequest request{};
  request.sampleSize = 1;
  request.colorType = NALVO_COLOR_RGBA8888;
  request.boundsOnly = boundsOnly;
  const MallocPtr<uint8_t> pixels(decode(request));
  // The answer is then in the request's fields; a block, if one came back, is freed and not
  // compared.
  if (boundsOnly) return valuesOf({request.width, request.height, request.imageType});
  // The decode fills in width and height, so they are read after the call. Starting with size_t{4}
  // keeps the product out of 32-bit arithmetic.
  return pixels ? Bytes(pixels.get(), pixels.get() + size_t{4} * request.width * request.height)
                : Bytes{};
}

// Flattens the parsed fields into bytes that can be compared as one. A result other than 1 gives
// empty Bytes.
Bytes metaFacts(int result, const DngMetaInfo& info) {
  if (result != 1) return {};
  Bytes facts = valuesOf(
      {info.imageWidth, info.imageHeight, info.cropX, info.cropY, info.cropWidth, info.cropHeight});
  // Copies the whole array, including what follows the name's end, so callers must zero the info
  // first for two results to compare equal.
  facts.insert(facts.end(), info.make, info.make + sizeof info.make);
  return facts;
}

// Only borrows the decoder, so one decoder can be asked again later. A failed open arrives as null
// and gives empty Bytes. The rectangle yields 64 * 40 * 4 = 10240 bytes.
Bytes regionOf(const RegionDecoder& decoder) {
  if (!decoder) return {};
  DecodeRequest request{};
  request.sampleSize = 1;
  request.colorType = NALVO_COLOR_RGBA8888;
  return adopt(decodeRegion(decoder.get(), NALVO_PACK_PAIR(kLeft, kRight),
                            NALVO_PACK_PAIR(kTop, kBottom), &request),
               size_t{4} * (kRight - kLeft) * (kBottom - kTop));
}

// The probe that comes first on some roads is the other formats', and reads the same open file.
std::vector<DngRoad> roads() {
  // Each entry pairs a read by path with the same read from memory. Both return plain Bytes, so
  // pixels, sizes and metadata can all be compared in the same way.
  std::vector<DngRoad> list;
  for (const bool boundsOnly : {false, true}) {
    // The lambdas outlive this loop, so they hold boundsOnly by value.
    list.push_back(
        {boundsOnly ? "decodeFile, for the size" : "decodeFile",
         [boundsOnly](const char* path) {
           return decodedToNewBuffer([path](DecodeRequest& r) { return decodeFile(path, &r); },
                                     boundsOnly);
         },
         [boundsOnly](const Bytes& file) {
           return decodedToNewBuffer(
               [&file](DecodeRequest& r) { return decodeByteArray(file.data(), file.size(), &r); },
               boundsOnly);
         }});
  }
  list.push_back({"NxDecodeDNGFile",
                  [](const char* path) {
                    // The fill is not zero, so bytes that a decode leaves unwritten do not pass
                    // for black or transparent pixels.
                    Bytes pixels(kWholeBytes, 0xA5);
                    DecodeRequest request{};
                    const int32_t result = NxDecodeDNGFile(path, pixels.data(), pixels.size(),
                                                           NALVO_COLOR_RGBA8888, &request);
                    return pixelsIf(result == NALVO_DNG_OK, std::move(pixels));
                  },
                  [](const Bytes& file) {
                    Bytes pixels(kWholeBytes, 0xA5);
                    DecodeRequest request{};
                    const int32_t result =
                        NxDecodeDNGByteArray(file.data(), file.size(), pixels.data(), pixels.size(),
                                             NALVO_COLOR_RGBA8888, &request);
                    return pixelsIf(result == NALVO_DNG_OK, std::move(pixels));
                  }});
  list.push_back({"NxParseMetadata",
                  [](const char* path) {
                    DngMetaInfo info{};
                    // The info is passed by reference and read inside metaFacts, after the parse
                    // has filled it, so the order in which the arguments are evaluated does not
                    // matter.
                    return metaFacts(NxParseMetadata(path, &info), info);
                  },
                  [](const Bytes& file) {
                    DngMetaInfo info{};
                    return metaFacts(NxParseMetadataBA(file.data(), file.size(), &info), info);
                  }});
  list.push_back({"NxParserImageCodec",
                  [](const char* path) {
                    uint32_t width = 0, height = 0;
                    // The same function takes a path or bytes: a length of 0 goes with the path,
                    // and the real length with the bytes. The type is kept beside the sizes, so a
                    // changed format would show too.
                    const int type = NxParserImageCodec(path, 0, &width, &height);
                    return valuesOf({type, width, height});
                  },
                  [](const Bytes& file) {
                    uint32_t width = 0, height = 0;
                    const int type = NxParserImageCodec(
                        file.data(), static_cast<int32_t>(file.size()), &width, &height);
                    return valuesOf({type, width, height});
                  }});
  list.push_back({"NxParseDNGPreview_FileName",
                  [](const char* path) {
                    uint32_t width = 0, height = 0;
                    const int parsed = NxParseDNGPreview_FileName(path, &width, &height);
                    // The sizes count only if the parse succeeded; a failure becomes empty Bytes
                    // instead of two zeros.
                    return parsed ? valuesOf({width, height}) : Bytes{};
                  },
                  [](const Bytes& file) {
                    uint32_t width = 0, height = 0;
                    const int parsed = NxParseDNGPreview(file.data(), file.size(), &width, &height);
                    return parsed ? valuesOf({width, height}) : Bytes{};
                  }});
  list.push_back({"NxDecodeDNGPreview_FileName",
                  [](const char* path) {
                    Bytes pixels(kPreviewBytes, 0xA5);
                    // The size is an input here, unlike in the preview parse above, and the buffer
                    // must hold kPreviewWidth * kPreviewHeight * 4 = 6144 bytes.
                    const int decoded = NxDecodeDNGPreview_FileName(path, pixels.data(),
                                                                    kPreviewWidth, kPreviewHeight);
                    return pixelsIf(decoded != 0, std::move(pixels));
                  },
                  [](const Bytes& file) {
                    Bytes pixels(kPreviewBytes, 0xA5);
                    const int decoded = NxDecodeDNGPreview(file.data(), file.size(), pixels.data(),
                                                           kPreviewWidth, kPreviewHeight);
                    return pixelsIf(decoded != 0, std::move(pixels));
                  }});
  list.push_back({"newInstanceFile, then a region",
                  [](const char* path) {
                    InstanceInfo info{};
                    // The temporary decoder lives until the end of this statement, so the region
                    // is copied out before recycle runs.
                    return regionOf(RegionDecoder(newInstanceFile(path, &info)));
                  },
                  [](const Bytes& file) {
                    InstanceInfo info{};
                    return regionOf(RegionDecoder(newInstanceByteArray(
                        file.data(), static_cast<int32_t>(file.size()), &info)));
                  }});
  return list;
}

TEST(ReplacedDng, EveryGalleryRoadReadsTheFileThatItOpened) {
  const Bytes original = writeDng(cameraDng(kRawWidth, kRawHeight));
  expectEachRoadReadsTheFileThatItOpened(roads(), original, kRawWidth, kRawHeight);
}

// A gallery that keeps a region decoder open for zooming goes on showing the photo that it opened.
TEST(ReplacedDng, ARegionDecoderShowsThePictureThatItOpened) {
  const Bytes original = writeDng(cameraDng(kRawWidth, kRawHeight));
  InstanceInfo info{};
  // Decoded from memory, so no change to a file can touch the expected pixels.
  const Bytes expected =
      regionOf(RegionDecoder(newInstanceByteArray(original.data(), original.size(), &info)));
  for (const FileChange& change : changesOfCamera(kRawWidth, kRawHeight)) {
    SCOPED_TRACE(change.label);
    // Each change gets a file of its own, because the change before it has altered the previous
    // one.
    const TempFile file(original);
    InstanceInfo opened{};
    const RegionDecoder decoder(newInstanceFile(file.c_str(), &opened));
    // Checked before the change as well, so that a mismatch afterwards can be put down to the
    // change.
    EXPECT_TRUE(bytesMatch(regionOf(decoder), expected));
    change.make(file.path());
    // The same decoder is asked again after the change. One that went back to the path for its
    // data would meet the changed file here.
    EXPECT_TRUE(bytesMatch(regionOf(decoder), expected));
  }
}

}  // namespace
}  // namespace nalvo::test
