// A built file, walked.
#pragma once

#include <gmock/gmock.h>

#include "dng/container/container.h"
#include "support/dng_builder.h"
#include "support/dng_errors.h"

namespace nalvo::test {

inline dng::Container parsed(const Bytes& file) {
  dng::NalvoDngStream stream(file.data(), file.size());
  dng::Container container;
  EXPECT_TRUE(container.parse(stream));
  container.postParse();
  return container;
}

// Big-endian, so that every test also swaps.
inline dng::Container parsed(const DngDirectory& ifd0) {
  return parsed(writeDng(ifd0, ByteOrder::Big));
}

// A small valid DNG with these tags added.
inline DngDirectory dngWith(const std::map<dng::Tag, TagValue>& tags) {
  DngDirectory dng = bayerDng(10, 8);
  for (const auto& [tag, value] : tags) dng.set(tag, value);
  return dng;
}

}  // namespace nalvo::test
