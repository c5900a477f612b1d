// A DNG file that another picture replaces by a rename while the library reads it by its path:
// each call, and each instance made from the path, reads the file that it opened, or fails.
#include <functional>

#include "dng/front/decoded.h"
#include "dng/front/instance.h"
#include "support/log_capture.h"
#include "support/replaced_dng.h"

namespace nalvo::test {
namespace {

using dng::NalvoDngRect;

constexpr uint32_t kWidth = 96, kHeight = 64;
constexpr uint32_t kPreviewWidth = kWidth / 2, kPreviewHeight = kHeight / 2;
// The braces widen the first factor, so the product is computed as size_t rather than in 32 bits.
constexpr size_t kWholeBytes = size_t{kWidth} * kHeight * 4;
constexpr size_t kPreviewBytes = size_t{kPreviewWidth} * kPreviewHeight * 4;
// Top, left, bottom and right: 40 rows of 64 columns, inside the 96 by 64 picture.
constexpr NalvoDngRect kRegion{5, 7, 45, 71};

// Turns a result and its values into bytes, with no bytes for a failure, so that calls with quite
// different outputs can be compared in one way.
Bytes sizeFacts(int32_t result, const decInfo& info) {
  if (result != NALVO_DNG_OK) return {};
  return valuesOf({info.width, info.height, info.mCropOriginX, info.mCropOriginY, info.mCropWidth,
                   info.mCropHeight, info.SamplesPerPixel,
                   static_cast<int64_t>(info.fileBlackLevel[0])});
}

Bytes metaFacts(int32_t result, const DngMetaInfo& info) {
  if (result != NALVO_DNG_OK) return {};
  Bytes facts = valuesOf({info.valid, info.imageWidth, info.imageHeight, info.cropX, info.cropY,
                          info.cropWidth, info.cropHeight});
  // Copies the whole array, including what follows the terminator. That is comparable because the
  // callers start from a zeroed record.
  facts.insert(facts.end(), info.make, info.make + sizeof info.make);
  return facts;
}

// Opens, decodes and destroys through the plain calls, since a failed opening is a valid outcome
// here and has to come back as empty bytes.
Bytes regionOfInstance(const char* path) {
  InstanceInfo info{};
  const bool opened = DngNewInstanceFile(path, &info) == NALVO_DNG_OK;
  auto* source = static_cast<DngRdSource*>(info.secondHandle);
  Bytes pixels(size_t{kRegion.width()} * kRegion.height() * 4, kUntouched);
  DecodeRequest request{};
  // The region is decoded only if the opening succeeded. Rows and columns are passed as two packed
  // pairs.
  const bool decoded =
      opened && DngDecodeRegion2Buf(Instance::pack(kRegion.top, kRegion.bottom),
                                    Instance::pack(kRegion.left, kRegion.right), &request,
                                    info.handle, source, pixels.data()) == NALVO_DNG_OK;
  // Runs on both paths; after a failed opening it gets whatever handles the record then holds,
  // which was zeroed at the start.
  DngRdDestroy(info.handle, source);
  return pixelsIf(decoded, std::move(pixels));
}

// Pairs each call that takes a path with a function that gives the expected bytes for a file in
// memory. Both sides return the same form, pixels or packed values, so the shared check needs to
// know nothing about the call itself.
std::vector<DngRoad> roadsOver(const Bytes& original) {
  // Measured once from the original, because decodeDNGImage needs its buffer and its record before
  // it sees the file. The functions below capture it by value, as they outlive this call.
  const decInfo measured = sizeOf(original);
  return {
      {"NDngDecodeFile",
       [](const char* path) {
         DecodeRequest request{};
         // The caller owns the returned pixels and frees them with free. Null means failure, and
         // the size comes from the request that the call filled in.
         const MallocPtr<uint8_t> pixels(NDngDecodeFile(path, NALVO_COLOR_RGBA8888, &request));
         return pixels
                    ? Bytes(pixels.get(), pixels.get() + size_t{4} * request.width * request.height)
                    : Bytes{};
       },
       [](const Bytes& file) { return decodeWhole(file).pixels; }},
      {"NDngDecodeFile2Buf",
       [](const char* path) {
         Bytes pixels(kWholeBytes, kUntouched);
         DecodeRequest request{};
         const int32_t result =
             NDngDecodeFile2Buf(path, pixels.data(), pixels.size(), NALVO_COLOR_RGBA8888, &request);
         return pixelsIf(result == NALVO_DNG_OK, std::move(pixels));
       },
       [](const Bytes& file) { return decodeWhole(file).pixels; }},
      {"parseDNGImage",
       [](const char* path) {
         decInfo info{};
         return sizeFacts(parseDNGImage(path, &info), info);
       },
       [](const Bytes& file) {
         decInfo info{};
         return sizeFacts(parseDNGImageBuffer(file.data(), file.size(), &info), info);
       }},
      {"decodeDNGImage",
       [measured](const char* path) {
         // A fresh copy for each run: the call takes a pointer it may write through, and the
         // captured record is const.
         decInfo info = measured;
         Bytes pixels(size_t{info.width} * info.height * 4, kUntouched);
         const int32_t result = decodeDNGImage(path, pixels.data(), &info);
         return pixelsIf(result == NALVO_DNG_OK, std::move(pixels));
       },
       [measured](const Bytes& file) {
         decInfo info = measured;
         return decodeWith(file, info).pixels;
       }},
      {"NDngParseMetaData",
       [](const char* path) {
         DngMetaInfo info{};
         return metaFacts(NDngParseMetaData(path, &info), info);
       },
       [](const Bytes& file) {
         DngMetaInfo info{};
         return metaFacts(
             NDngParseMetaDataBA(file.data(), static_cast<int32_t>(file.size()), &info), info);
       }},
      {"parseDNGPreviewImageBuffer_FileName",
       [](const char* path) {
         // The sizes count only after success, so a failure gives empty bytes and not a preview of
         // 0 by 0.
         uint32_t width = 0, height = 0;
         const int32_t result = parseDNGPreviewImageBuffer_FileName(path, &width, &height);
         return result == NALVO_DNG_OK ? valuesOf({width, height}) : Bytes{};
       },
       [](const Bytes& file) {
         uint32_t width = 0, height = 0;
         const int32_t result =
             parseDNGPreviewImageBuffer2(file.data(), file.size(), &width, &height);
         return result == NALVO_DNG_OK ? valuesOf({width, height}) : Bytes{};
       }},
      {"decodeDNGPreviewImageBuffer_FileName",
       [](const char* path) {
         // Half the width and height of the picture. The result decides whether the buffer counts,
         // so a partly written one is not taken for a picture.
         Bytes pixels(kPreviewBytes, kUntouched);
         const int32_t result = decodeDNGPreviewImageBuffer_FileName(path, pixels.data(),
                                                                     kPreviewWidth, kPreviewHeight);
         return pixelsIf(result == NALVO_DNG_OK, std::move(pixels));
       },
       [](const Bytes& file) {
         Bytes pixels(kPreviewBytes, kUntouched);
         const int32_t result = decodeDNGPreviewImageBuffer2(
             file.data(), file.size(), pixels.data(), kPreviewWidth, kPreviewHeight);
         return pixelsIf(result == NALVO_DNG_OK, std::move(pixels));
       }},
      {"DngNewInstanceFile, then a region", regionOfInstance,
       [](const Bytes& file) { return Instance(file).decode(kRegion).pixels; }},
  };
}

TEST(ReplacedFile, EveryRoadReadsTheFileThatItOpened) {
  const Bytes original = writeDng(cameraDng(kWidth, kHeight));
  // The calls get a path whose file is replaced by another picture, and the original's bytes are
  // what they are compared with.
  expectEachRoadReadsTheFileThatItOpened(roadsOver(original), original, kWidth, kHeight);
}

// A gallery that keeps an instance open for zooming goes on showing the photo that it opened.
TEST(ReplacedFile, AnInstanceShowsThePictureThatItOpened) {
  const Bytes original = writeDng(cameraDng(kWidth, kHeight));
  // Taken from memory, so it does not depend on the file that is replaced below.
  const Bytes expected = Instance(original).decode(kRegion).pixels;
  for (const FileChange& change : changesOfCamera(kWidth, kHeight)) {
    SCOPED_TRACE(change.label);
    // A new file for each change, as the change before has already replaced its own. The instance
    // is declared after it and is therefore destroyed first.
    const TempFile file(original);
    const Instance instance(file);
    // Decoded once before the change, so a later mismatch can only come from the replacement.
    ASSERT_TRUE(bytesMatch(instance.decode(kRegion).pixels, expected));
    change.make(file.path());
    const Decoded decoded = instance.decode(kRegion);
    // Failing is no way out here: the file was opened before the change, so the second decode must
    // succeed and show the old picture.
    EXPECT_EQ(decoded.result, NALVO_DNG_OK);
    EXPECT_TRUE(bytesMatch(decoded.pixels, expected));
  }
}

}  // namespace
}  // namespace nalvo::test
