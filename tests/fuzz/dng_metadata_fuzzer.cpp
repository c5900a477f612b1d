// Every DNG query that reads no pixel data.
#include <cstdlib>
#include <memory>

#include "dng/container/container.h"
#include "fuzz/support/dng_seeds.h"
#include "nalvo/dng.h"
#include "support/dng_errors.h"

namespace nalvo::fuzz {
namespace {

// The gallery sizes its bitmap by the quick forms, so they must agree with the decode's own query.
void requireSameImage(const DngMetaInfo& quick, const decInfo& info) {
  // An invalid quick answer is exempt. Otherwise the image size must be equal, while the crop may
  // be larger but not smaller: if the decode crops to 98, a quick crop of 100 passes and 97
  // aborts.
  if (quick.valid != 0 && (quick.imageWidth != info.width || quick.imageHeight != info.height ||
                           quick.cropWidth < static_cast<uint32_t>(info.mCropWidth) ||
                           quick.cropHeight < static_cast<uint32_t>(info.mCropHeight))) {
    std::abort();
  }
}

// No exported function takes these walks.
void walkShort(Input& input) {
  dng::NalvoDngStream stream(input.file().data(), input.file().size());
  dng::Container container;
  test::errorOf([&] {
    // The later stage runs only if the chosen walk returned true.
    if (input.flag() ? container.parse_preview(stream) : container.parse_for_metadata(stream)) {
      container.postParse();
    }
  });
}

}  // namespace

void makeSeeds(Seeds& seeds) { addDngSeeds(seeds); }

void runOne(Input& input) {
  const uint8_t* data = input.file().data();
  const auto size = static_cast<uint32_t>(input.file().size());
  const auto exif = std::make_unique<CPNalvoDngExif>();

  // Zeroing matters for the two frees below: a block that the parse did not set stays null, which
  // free accepts.
  CPNalvoDngMetadata metadata{};
  parseMetadata(data, size, &metadata, exif.get(), exif.get());
  std::free(metadata.mMakerNote);
  std::free(metadata.iptcBlock);
  parseExifInfo(data, size, exif.get());

  int64_t xmpOffset = 0;
  int32_t xmpSize = 0;
  // A success must name at least one byte inside the file. For a file of 1000 bytes, offset 990
  // with size 10 passes and size 11 aborts. The offset is 64 bits wide, so the sum is too.
  if (parseXMPBuffer(data, size, &xmpOffset, &xmpSize, exif.get()) == NALVO_DNG_OK &&
      (xmpOffset < 0 || xmpSize < 1 || xmpOffset + xmpSize > size)) {
    std::abort();
  }

  DngMetaInfo quick{};
  // Both quick forms fill the same struct. It starts zeroed, so one that writes nothing leaves
  // valid at 0 and the comparison is skipped.
  if (input.flag()) {
    NDngParseMetaData(test::TempFile(input.file()).c_str(), &quick);
  } else {
    NDngParseMetaDataBA(data, static_cast<int32_t>(size), &quick);
  }
  decInfo info{};
  if (parseDNGImageBuffer(data, size, &info) == NALVO_DNG_OK) requireSameImage(quick, info);
  // This overwrites the width and height in info, so it must come after the comparison.
  parseDNGPreviewImageBuffer(data, size, &info.width, &info.height);
  walkShort(input);
}

}  // namespace nalvo::fuzz
