// Which direct writer, if any, and which colour converter a decode gets.
#include "core/crop_sink.h"
#include "jpeg/reconstruct/converters.h"
#include "jpeg/reconstruct/direct_writers.h"
#include "jpeg/reconstruct/row_sink.h"
#include "jpeg/setup/choose_stages.h"
#include "jpeg/setup/plan_output.h"

namespace nalvo::jpeg {
namespace {

struct DirectWriters {
  uint32_t h, v;  // the luma's sampling factors
  WriteOutput1to1Func rgb565, rgba, bgra, general;
};

// The 1x1 row has to stay first, because directWritersOf returns the start of the table for picked
// blocks. The order of the rest is free, as they are found by their factors.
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
  // The factors are whole numbers, so their product is 1 only when both chroma components are
  // sampled 1x1. The luma's factors alone then name the layout.
  if (cb.h * cb.v * cr.h * cr.v != 1) return nullptr;
  for (const DirectWriters& writers : kDirectWriters) {
    // Picked blocks arrive at full resolution.
    if (writers.h == luma.h && writers.v == luma.v) {
      // The array decays to a pointer to its 1x1 row. A 2x2 frame with picked blocks thus gets the
      // YUV444 writers and one row per step. A luma layout that is not in the table, such as 4x1,
      // still ends in null.
      return scale.picksBlocks() ? kDirectWriters : &writers;
    }
  }
  return nullptr;
}

bool mayWriteDirectly(const JpegInfo& jpeg) {
  const DecInfo& job = *jpeg.job;
  const OutputPlan& plan = jpeg.output.plan;
  // Among the YUV outputs only the 4:2:0 ones may go direct; the others pass through the upsampler
  // and the converter.
  if (isYuv(plan.colorType) && !isYuv420(plan.colorType)) return false;
  if (plan.colorType == ColorType::Argb8888 && cropSinkOf(job) == nullptr) return false;
  // A band of a parallel decode must get the pixels of the whole picture, so it chooses like that.
  const bool isScaledPart = job.region.enabled && !job.parallel.placeBand &&
                            plan.scale.index != Scale::kFull && !jpeg.startsFromSnapshots() &&
                            !jpeg.frame.isProgressive();
  // Each condition is needed: rows that are resampled, made in one pass, turned by a quarter or
  // decoded in a mode other than Normal take the converter path, as do pictures whose scaled width
  // or height is a single pixel.
  return plan.oneToOne() && !plan.onePass && !isScaledPart && modeOf(job) == DecMode::Normal &&
         plan.scaled.width > 1 && plan.scaled.height > 1 && !isQuarterTurn(plan.rotation);
}

struct Converters {
  ColorConvertFunc whole, partial, upscale;
};

// Gathers the three candidates for the frame's colour space and leaves the choice among them to
// chooseConverter. An empty result marks a colour space that has no converter.
std::optional<Converters> convertersOf(const JpegInfo& jpeg) {
  const OutputPlan& plan = jpeg.output.plan;
  switch (jpeg.frame.colorSpace) {
    case ColorSpace::Gray:
      return {{DRUVJ_DoGrayConvert, DRUVJ_DoGrayConvert_Partial, DRUVJ_DoGrayUpscaleConvert}};
    case ColorSpace::Rgb:
      return {{DRUVJ_DoRgbConvert, DRUVJ_DoRgbConvert_Partial, DRUVJ_DoRgbUpscaleConvert}};
    case ColorSpace::Cmyk:
      // CMYK and YCCK have no separate enlarging converter, so their whole-picture one fills that
      // place too.
      return {{DRUVJ_DoCMYKToRgb, DRUVJ_DoCMYKToRgb_Partial, DRUVJ_DoCMYKToRgb}};
    case ColorSpace::Ycck:
      return {{DRUVJ_DoYCCKToRgb, DRUVJ_DoYCCKToRgb_Partial, DRUVJ_DoYCCKToRgb}};
    case ColorSpace::YCbCr: {
      // Enlarging follows the resampling kind alone. The speed preference tested below switches
      // only the whole and partial converters, so a decode that favours speed but does not
      // resample by Nearest still enlarges with DRUVJ_DoYcbcrToUpscaleRgb.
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

void chooseDirectWriter(JpegInfo& jpeg) {
  const OutputPlan& plan = jpeg.output.plan;
  const DirectWriters* writers = directWritersOf(jpeg.frame, plan.scale);
  // Returning here leaves both rowsPerStep and writeDirect untouched.
  if (writers == nullptr || !mayWriteDirectly(jpeg)) return;
  ColorConverter& converter = jpeg.output.converter;
  // One step covers the luma rows that share a chroma row: two for the 2x2 and 1x2 layouts, one
  // for the others.
  converter.rowsPerStep = writers->v;
  // Three colour types have a writer of their own. Whatever else mayWriteDirectly lets through,
  // such as 4:2:0 YUV or Argb8888 with a crop sink, goes to the general one.
  converter.writeDirect = plan.colorType == ColorType::Rgb565     ? writers->rgb565
                          : plan.colorType == ColorType::Rgba8888 ? writers->rgba
                          : plan.colorType == ColorType::Bgra8888 ? writers->bgra
                                                                  : writers->general;
}

bool chooseConverter(JpegInfo& jpeg) {
  const std::optional<Converters> converters = convertersOf(jpeg);
  if (!converters) return false;
  // Enlarging is tested before the region, so an enlarged region gets the upscale converter and
  // not the partial one.
  jpeg.output.converter.convert = jpeg.output.plan.enlarges() ? converters->upscale
                                  : jpeg.job->region.enabled  ? converters->partial
                                                              : converters->whole;
  return true;
}

}  // namespace nalvo::jpeg
