// Every DNG query that reads no pixel data.
#include <cstdlib>
#include <memory>

#include "fuzz/support/dng_seeds.h"
#include "nalvo/dng.h"

namespace nalvo::fuzz {

void makeSeeds(Seeds& seeds) { addDngSeeds(seeds); }

void runOne(Input& input) {
  const uint8_t* data = input.file().data();
  const auto size = static_cast<uint32_t>(input.file().size());
  const auto exif = std::make_unique<CPNalvoDngExif>();

  CPNalvoDngMetadata metadata{};
  parseMetadata(data, size, &metadata, exif.get(), exif.get());
  std::free(metadata.mMakerNote);
  std::free(metadata.iptcBlock);
  parseExifInfo(data, size, exif.get());

  int64_t xmpOffset = 0;
  int32_t xmpSize = 0;
  if (parseXMPBuffer(data, size, &xmpOffset, &xmpSize, exif.get()) == NALVO_DNG_OK &&
      (xmpOffset < 0 || xmpSize < 1 || xmpOffset + xmpSize > size)) {
    std::abort();
  }

  DngMetaInfo quick{};
  NDngParseMetaDataBA(data, static_cast<int32_t>(size), &quick);
  decInfo info{};
  parseDNGImageBuffer(data, size, &info);
  parseDNGPreviewImageBuffer(data, size, &info.width, &info.height);
}

}  // namespace nalvo::fuzz
