// Builds the stages between a decoder's coefficients and the caller's buffer.
#include "core/crop_sink.h"
#include "core/log.h"
#include "jpeg/reconstruct/direct_writers.h"
#include "jpeg/reconstruct/upsample.h"
#include "jpeg/setup/choose_stages.h"
#include "jpeg/setup/initialize.h"
#include "jpeg/setup/scan_setup.h"

namespace nalvo::jpeg {
namespace {

constexpr const char* kInitUpsampler = "DRUVJ_InitUpsampler";

UpsampleFunc upsampleMethod(uint32_t across, uint32_t down, Scale scale) {
  if (across == 1 && down == 1) return DRUVJ_DoFullsizeUpsample;
  if (across == 2 && down == 1) return DRUVJ_DoH2V1Upsample;
  // Factors of 1 by 2, or 4 by 1, land here as well, so past this line only 2 by 2 is left.
  if (across != 2 || down != 2) return DRUVJ_DoIntegralUpsample;
  return scale.index == Scale::kEighth ? __DRUVJ_DoH2V2Upsample : DRUVJ_DoH2V2Upsample;
}

Status prepareComponent(JpegInfo& jpeg, uint32_t index) {
  const Frame& frame = jpeg.frame;
  const ComponentInfo& info = frame.components[index];
  // The divisions below must come out even: a maxH of 3 with an h of 2 is refused.
  if (frame.maxH % info.h != 0 || frame.maxV % info.v != 0) return Status::Error;

  OutputState& output = jpeg.output;
  const Scale scale = output.plan.scale;
  // In these two cases both factors are 1, so a component with h 1 under a maxH of 2 is not
  // widened again.
  const bool arrivesFullSize = output.plan.onePass || scale.picksBlocks();
  const uint32_t across = arrivesFullSize ? 1 : frame.maxH / info.h;
  const uint32_t down = arrivesFullSize ? 1 : frame.maxV / info.v;
  Upsampler::Component& upsampler = output.upsampler.components[index];
  upsampler.method = upsampleMethod(across, down, scale);
  upsampler.h_expand = across;
  upsampler.v_expand = down;
  // With a maxV of 2, a component with v 1 gives 2 / 2 = 1 row to a group, or 2 rows when it
  // arrives at full size.
  upsampler.rowgroup_height = output.upsampler.groupHeight / down;

  // Whole MCUs, so the padding at the right edge fits too: 7 MCU columns, a maxH of 2 and a block
  // side of 8 make 112 samples, and a component with across 2 stores 56.
  const uint32_t fullWidth = frame.mcuColumns() * frame.maxH * scale.blockSide();
  const uint32_t fullHeight =
      scale.picksBlocks() ? MainController::kMostPickedRows : frame.maxV * scale.blockSide();
  // Depends on writeDirect, so chooseDirectWriter has to run before any component is prepared.
  const bool replicates = across * down > 1 && output.converter.writeDirect == nullptr;
  if (replicates && !upsampler.buffer.allocate(fullWidth, frame.maxV)) {
    return kJpegLog.fail(Status::Error, kInitUpsampler, 532);
  }
  if (!output.rows.allocate(index, fullWidth / across, fullHeight / down)) {
    return kJpegLog.fail(Status::Error, kInitUpsampler, 997);
  }
  return Status::Ok;
}

Status startCrop(JpegInfo& jpeg, CropSink& sink) {
  if (jpeg.output.converter.writeDirect == nullptr) {
    return kJpegLog.failPrinting(Status::Error, "[%s:%d] not supported jpeg type", kInitUpsampler,
                                 665);
  }
  // Slots that hold no table stay null in the list passed to the sink.
  std::array<const uint16_t*, kTableSlots> tables{};
  std::array<uint32_t, kMaxComponents> tableNumbers{};
  for (uint32_t slot = 0; slot < kTableSlots; ++slot) {
    if (const auto& table = jpeg.tables.quant[slot]) tables[slot] = table->data();
  }
  for (uint32_t c = 0; c < jpeg.frame.componentCount; ++c) {
    tableNumbers[c] = jpeg.frame.components[c].quantTableNumber;
  }
  // The writer chosen earlier has served as the test above and is replaced from here on.
  jpeg.output.converter.writeDirect = DRUVJ_YcbcrWriteOutput1to1_NULL;
  return sink.writeHeader(tables.data(), tableNumbers.data()) ? Status::Ok : Status::Error;
}

}  // namespace

Status DRUVJ_InitUpsampler(JpegInfo* jpeg) {
  OutputState& output = jpeg->output;
  output.rows.discard();
  const uint32_t lastComponent = jpeg->frame.componentCount - 1;
  // The last component is allocated last, so its list shows that all the others have theirs.
  // Returning here keeps the methods and writers already chosen, and writes no second crop header.
  if (output.rows.lists()[lastComponent] != nullptr) return Status::Ok;

  // prepareComponent divides this height among the components, so it is set before the loop.
  output.upsampler.groupHeight = output.plan.scale.picksBlocks() ? 1 : jpeg->frame.maxV;
  chooseTransforms(*jpeg);
  chooseDirectWriter(*jpeg);
  for (uint32_t c = 0; c <= lastComponent; ++c) {
    if (prepareComponent(*jpeg, c) != Status::Ok) return Status::Error;
  }
  CropSink* cropSink = cropSinkOf(*jpeg->job);
  return cropSink != nullptr ? startCrop(*jpeg, *cropSink) : Status::Ok;
}

Status DRUVJ_StartDecompression(JpegInfo* jpeg) {
  const auto fail = [jpeg](int site) {
    DRUVJ_DeleteDecoderInfo(jpeg);
    return kJpegLog.fail(Status::Error, "DRUVJ_StartDecompression", site);
  };
  // The site is read from the job before fail() runs, since fail() deletes the decoder info first
  // and logs afterwards.
  if (!chooseConverter(*jpeg)) return fail(jpeg->job->region.enabled ? 15759 : 15823);
  jpeg->frame.deriveGeometry();
  if (DRUVJ_InitUpsampler(jpeg) != Status::Ok) return fail(15887);
  if (DRUVJ_InitDecBeforeScan(jpeg) != Status::Ok) return fail(15893);
  return Status::Ok;
}

}  // namespace nalvo::jpeg
