// Chooses the stages between a decoder's coefficients and the caller's buffer: the inverse DCTs,
// the upsamplers, and the direct writer or the colour converter.
#include "core/crop_sink.h"
#include "core/log.h"
#include "jpeg/reconstruct/converters.h"
#include "jpeg/reconstruct/direct_writers.h"
#include "jpeg/reconstruct/idct.h"
#include "jpeg/reconstruct/row_sink.h"
#include "jpeg/reconstruct/upsample.h"
#include "jpeg/setup/initialize.h"
#include "jpeg/setup/plan_output.h"
#include "jpeg/setup/scan_setup.h"
#include "jpeg/state/jpeg_info.h"

namespace nalvo::jpeg {
namespace {

constexpr const char* kInitUpsampler = "DRUVJ_InitUpsampler";

// ---- Inverse DCTs ----

struct SizedIdct {
  Size size;
  IDctFunc ofWholeMcus;
  IDctFunc otherwise;
  IDctFunc inProgressiveRegion;
};

constexpr SizedIdct kOnePassIdcts[] = {
    {{1, 1}, DRUVJ_DoIdct_1x1, DRUVJ_DoIdct_1x1, DRUVJ_DoIdct_1x1},
    {{1, 2}, DRUVJ_DoIdct_1x2, DRUVJ_DoIdct_1x2, DRUVJ_DoIdct_1x2},
    {{2, 1}, DRUVJ_DoIdct_2x1, DRUVJ_DoIdct_2x1, DRUVJ_DoIdct_2x1},
    {{2, 2}, DRUVJ_DoIdct_2x2, DRUVJ_DoIdct_2x2_t, DRUVJ_DoIdct_2x2_Prog},
    {{2, 4}, DRUVJ_DoIdct_2x4, DRUVJ_DoIdct_2x4, DRUVJ_DoIdct_2x4},
    {{4, 2}, DRUVJ_DoIdct_4x2, DRUVJ_DoIdct_4x2, DRUVJ_DoIdct_4x2},
    {{4, 4}, DRUVJ_DoIdct_4x4, DRUVJ_DoIdct_4x4_t, DRUVJ_DoIdct_4x4_Prog},
    {{4, 8}, DRUVJ_DoIdct_4x8, DRUVJ_DoIdct_4x8, DRUVJ_DoIdct_4x8},
    {{8, 4}, DRUVJ_DoIdct_8x4, DRUVJ_DoIdct_8x4, DRUVJ_DoIdct_8x4},
    {{8, 8}, DRUVJ_DoIdct_islow, DRUVJ_DoIdct_islow, DRUVJ_DoIdct_islow},
};

IDctFunc idctOfScale(const JpegInfo& jpeg) {
  const Scale scale = jpeg.output.plan.scale;
  const bool progressive = jpeg.frame.isProgressive();
  if (progressive && jpeg.startsFromSnapshots()) return pIDctProgFunc[scale.index];
  const bool accurate = !progressive && hasOption(*jpeg.job, NALVO_OPTION_HANDLE);
  switch (scale.index) {
    case Scale::kFull:
      return (accurate ? pIDctFuncIslow : pIDctFunc).back();
    case Scale::kHalf:
      return (accurate ? pIDctResizeFunc : pIDctResizeFunc2to1).back();
    case Scale::kQuarter:
      return pIDctResizeFunc4to1.back();
    default:
      return (scale.isThreeEighths() ? pIDctResizeFunc8to3 : pIDctResizeFunc8to1).back();
  }
}

// In one pass, a component that is halved along an axis gets blocks twice as long there.
IDctFunc idctOf(const JpegInfo& jpeg, uint32_t index) {
  if (!jpeg.output.plan.onePass) return idctOfScale(jpeg);
  const Frame& frame = jpeg.frame;
  const uint32_t side = jpeg.output.plan.scale.blockSide();
  const Size size{side * frame.maxH / frame.components[index].h,
                  side * frame.maxV / frame.components[index].v};
  const SizedIdct& sized = *std::ranges::find(kOnePassIdcts, size, &SizedIdct::size);
  if (frame.isProgressive()) {
    const bool inRegion = jpeg.startsFromSnapshots();
    if (size == Size{side, side} && (index == 0 || inRegion)) return idctOfScale(jpeg);
    if (inRegion) return sized.inProgressiveRegion;
  }
  return frame.isWholeMcus() ? sized.ofWholeMcus : sized.otherwise;
}

void chooseTransforms(JpegInfo& jpeg) {
  const bool narrowChroma = hasOption(*jpeg.job, NALVO_OPTION_NARROW_CHROMA) &&
                            (jpeg.frame.isProgressive() || !jpeg.output.plan.onePass);
  for (uint32_t c = 0; c < jpeg.frame.componentCount; ++c) {
    ComponentTransform& transform = jpeg.output.transforms[c];
    installIdct(transform, idctOf(jpeg, c));
    transform.rangeLimit = (narrowChroma && c > 0 ? kNarrowChromaLimit : kRangeLimit).forIdct();
  }
}

// ---- Direct writers ----

struct DirectWriters {
  uint32_t h, v;  // the luma's sampling factors
  WriteOutput1to1Func rgb565, rgba, bgra, general;
};

constexpr DirectWriters kDirectWriters[] = {
    {1, 1, DRUVJ_YcbcrWriteOutput1to1_YUV444_toRGB565, DRUVJ_YcbcrWriteOutput1to1_YUV444_toRGBA8888,
     DRUVJ_YcbcrWriteOutput1to1_YUV444_toBGRA8888, DRUVJ_YcbcrWriteOutput1to1_YUV444},
    {2, 2, DRUVJ_YcbcrWriteOutput1to1_YUV420_toRGB565, DRUVJ_YcbcrWriteOutput1to1_YUV420_toRGBA8888,
     DRUVJ_YcbcrWriteOutput1to1_YUV420_toBGRA8888, DRUVJ_YcbcrWriteOutput1to1_YUV420},
    {2, 1, DRUVJ_YcbcrWriteOutput1to1_YUV422_H2V1_toRGB565,
     DRUVJ_YcbcrWriteOutput1to1_YUV422_H2V1_toRGBA8888,
     DRUVJ_YcbcrWriteOutput1to1_YUV422_H2V1_toBGRA8888, DRUVJ_YcbcrWriteOutput1to1_YUV422_H2V1},
    {1, 2, DRUVJ_YcbcrWriteOutput1to1_YUV422_H1V2_toRGB565,
     DRUVJ_YcbcrWriteOutput1to1_YUV422_H1V2_toRGBA8888,
     DRUVJ_YcbcrWriteOutput1to1_YUV422_H1V2_toBGRA8888, DRUVJ_YcbcrWriteOutput1to1_YUV422_H1V2},
};

// Null unless the frame is YCbCr in one of the four usual layouts.
const DirectWriters* directWritersOf(const Frame& frame, Scale scale) {
  if (frame.colorSpace != ColorSpace::YCbCr) return nullptr;
  const auto& [luma, cb, cr, unused] = frame.components;
  if (cb.h * cb.v * cr.h * cr.v != 1) return nullptr;
  for (const DirectWriters& writers : kDirectWriters) {
    // Picked blocks arrive at full resolution.
    if (writers.h == luma.h && writers.v == luma.v)
      return scale.picksBlocks() ? kDirectWriters : &writers;
  }
  return nullptr;
}

bool mayWriteDirectly(const JpegInfo& jpeg) {
  const DecInfo& job = *jpeg.job;
  const OutputPlan& plan = jpeg.output.plan;
  if (isYuv(plan.colorType) && !isYuv420(plan.colorType)) return false;
  if (plan.colorType == ColorType::Argb8888 && cropSinkOf(job) == nullptr) return false;
  // A band of a parallel decode must get the pixels of the whole picture, so it chooses like that.
  const bool isScaledPart = job.region.enabled && !job.parallel.placeBand &&
                            plan.scale.index != Scale::kFull && !jpeg.startsFromSnapshots() &&
                            !jpeg.frame.isProgressive();
  return plan.oneToOne() && !plan.onePass && !isScaledPart && modeOf(job) == DecMode::Normal &&
         plan.scaled.width > 1 && plan.scaled.height > 1 && !isQuarterTurn(plan.rotation);
}

void chooseDirectWriter(JpegInfo& jpeg) {
  const OutputPlan& plan = jpeg.output.plan;
  const DirectWriters* writers = directWritersOf(jpeg.frame, plan.scale);
  if (writers == nullptr || !mayWriteDirectly(jpeg)) return;
  ColorConverter& converter = jpeg.output.converter;
  converter.rowsPerStep = writers->v;
  converter.writeDirect = plan.colorType == ColorType::Rgb565     ? writers->rgb565
                          : plan.colorType == ColorType::Rgba8888 ? writers->rgba
                          : plan.colorType == ColorType::Bgra8888 ? writers->bgra
                                                                  : writers->general;
}

Status startCrop(JpegInfo& jpeg, CropSink& sink) {
  if (jpeg.output.converter.writeDirect == nullptr) {
    return kJpegLog.failPrinting(Status::Error, "[%s:%d] not supported jpeg type", kInitUpsampler,
                                 665);
  }
  std::array<const uint16_t*, kTableSlots> tables{};
  std::array<uint32_t, kMaxComponents> tableNumbers{};
  for (uint32_t slot = 0; slot < kTableSlots; ++slot) {
    if (const auto& table = jpeg.tables.quant[slot]) tables[slot] = table->data();
  }
  for (uint32_t c = 0; c < jpeg.frame.componentCount; ++c) {
    tableNumbers[c] = jpeg.frame.components[c].quantTableNumber;
  }
  jpeg.output.converter.writeDirect = DRUVJ_YcbcrWriteOutput1to1_NULL;
  return sink.writeHeader(tables.data(), tableNumbers.data()) ? Status::Ok : Status::Error;
}

// ---- Upsamplers and row buffers ----

UpsampleFunc upsampleMethod(uint32_t across, uint32_t down, Scale scale) {
  if (across == 1 && down == 1) return DRUVJ_DoFullsizeUpsample;
  if (across == 2 && down == 1) return DRUVJ_DoH2V1Upsample;
  if (across != 2 || down != 2) return DRUVJ_DoIntegralUpsample;
  return scale.index == Scale::kEighth ? __DRUVJ_DoH2V2Upsample : DRUVJ_DoH2V2Upsample;
}

Status prepareComponent(JpegInfo& jpeg, uint32_t index) {
  const Frame& frame = jpeg.frame;
  const ComponentInfo& info = frame.components[index];
  if (frame.maxH % info.h != 0 || frame.maxV % info.v != 0) return Status::Error;

  OutputState& output = jpeg.output;
  const Scale scale = output.plan.scale;
  const bool arrivesFullSize = output.plan.onePass || scale.picksBlocks();
  const uint32_t across = arrivesFullSize ? 1 : frame.maxH / info.h;
  const uint32_t down = arrivesFullSize ? 1 : frame.maxV / info.v;
  Upsampler::Component& upsampler = output.upsampler.components[index];
  upsampler.method = upsampleMethod(across, down, scale);
  upsampler.h_expand = across;
  upsampler.v_expand = down;
  upsampler.rowgroup_height = output.upsampler.groupHeight / down;

  const uint32_t fullWidth = frame.mcuColumns() * frame.maxH * scale.blockSide();
  const uint32_t fullHeight =
      scale.picksBlocks() ? MainController::kMostPickedRows : output.rows.rowsPerImcu;
  const bool replicates = across * down > 1 && output.converter.writeDirect == nullptr;
  if (replicates && !upsampler.buffer.allocate(fullWidth, frame.maxV)) {
    return kJpegLog.fail(Status::Error, kInitUpsampler, 532);
  }
  if (!output.rows.allocate(index, fullWidth / across, fullHeight / down)) {
    return kJpegLog.fail(Status::Error, kInitUpsampler, 997);
  }
  return Status::Ok;
}

// ---- Colour converters ----

struct Converters {
  ColorConvertFunc whole, partial, upscale;
};

std::optional<Converters> convertersOf(const JpegInfo& jpeg) {
  const OutputPlan& plan = jpeg.output.plan;
  switch (jpeg.frame.colorSpace) {
    case ColorSpace::Gray:
      return {{DRUVJ_DoGrayConvert, DRUVJ_DoGrayConvert_Partial, DRUVJ_DoGrayUpscaleConvert}};
    case ColorSpace::Rgb:
      return {{DRUVJ_DoRgbConvert, DRUVJ_DoRgbConvert_Partial, DRUVJ_DoRgbUpscaleConvert}};
    case ColorSpace::Cmyk:
      return {{DRUVJ_DoCMYKToRgb, DRUVJ_DoCMYKToRgb_Partial, DRUVJ_DoCMYKToRgb}};
    case ColorSpace::Ycck:
      return {{DRUVJ_DoYCCKToRgb, DRUVJ_DoYCCKToRgb_Partial, DRUVJ_DoYCCKToRgb}};
    case ColorSpace::YCbCr: {
      const ColorConvertFunc upscale = plan.resampling == Resampling::Nearest
                                           ? DRUVJ_DoFastYcbcrToUpscaleRgb
                                           : DRUVJ_DoYcbcrToUpscaleRgb;
      if (favoursSpeed(modeOf(*jpeg.job), plan)) {
        return {{DRUVJ_DoFastYcbcrToRgb, DRUVJ_DoFastYcbcrToRgb_Partial, upscale}};
      }
      return {{DRUVJ_DoYcbcrToRgb, DRUVJ_DoYcbcrToRgb_Partial, upscale}};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

Status DRUVJ_InitUpsampler(JpegInfo* jpeg) {
  OutputState& output = jpeg->output;
  output.rows.discard();
  const uint32_t lastComponent = jpeg->frame.componentCount - 1;
  if (output.rows.lists()[lastComponent] != nullptr) return Status::Ok;

  const Scale scale = output.plan.scale;
  output.upsampler.groupHeight = scale.picksBlocks() ? 1 : jpeg->frame.maxV;
  output.rows.rowsPerImcu = output.upsampler.groupHeight * scale.blockSide();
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
  const bool isRegion = jpeg->job->region.enabled != 0;
  const std::optional<Converters> converters = convertersOf(*jpeg);
  if (!converters) return fail(isRegion ? 15759 : 15823);
  jpeg->output.converter.convert = jpeg->output.plan.enlarges() ? converters->upscale
                                   : isRegion                   ? converters->partial
                                                                : converters->whole;
  jpeg->frame.deriveGeometry();
  if (DRUVJ_InitUpsampler(jpeg) != Status::Ok) return fail(15887);
  if (DRUVJ_InitDecBeforeScan(jpeg) != Status::Ok) return fail(15893);
  return Status::Ok;
}

}  // namespace nalvo::jpeg
