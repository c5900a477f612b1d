// Opcodes as a file stores them, applied to an image.
#pragma once

#include "dng/pipeline/opcodes/opcode_list.h"
#include "support/dng_builder.h"
#include "support/dng_errors.h"
#include "support/dng_images.h"

namespace nalvo::test {

inline StoredOpcode opcode(dng::OpcodeId id, const OpcodeParameters& parameters) {
  return {static_cast<uint32_t>(id), parameters};
}

// An area specification that selects every sample of an image of that size.
inline OpcodeParameters everySample(uint32_t height, uint32_t width) {
  return OpcodeParameters().u32({0, 0, height, width, 0, 4, 1, 1});
}

inline dng::NalvoDngImage applied(const std::vector<StoredOpcode>& opcodes,
                                  const dng::NalvoDngImage& source,
                                  dng::Stage stage = dng::Stage::Linear,
                                  const dng::StageContext& context = {}) {
  const Bytes stored = opcodeList(opcodes).data;
  dng::NalvoDngOpcodeList list(stage);
  list.parse({stored.data(), stored.size()}, stored.size(), 0);
  dng::NalvoDngImage image = source.cut(source.bounds());
  list.doApply(context, image);
  return image;
}

}  // namespace nalvo::test
