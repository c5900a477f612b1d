// The last stage: linear camera values become 8-bit sRGB.
#pragma once

#include <cstdint>
#include <memory>

#include "dng/base/image.h"
#include "dng/base/matrix.h"
#include "dng/container/raw_model.h"
#include "dng/pipeline/color/camera_profile.h"
#include "dng/pipeline/color/function_1d.h"
#include "dng/pipeline/color/hue_sat_map.h"
#include "dng/pipeline/stage_context.h"

namespace nalvo::dng {

// Colours are corrected, exposed and toned in linear ProPhoto RGB, which is wide enough for any
// camera, and only then converted and encoded.
class NalvoDngRender {
 public:
  // The model and the profile, which a gray image lacks, must outlive the render. The exposure is
  // in stops and includes the profile's offset.
  NalvoDngRender(const RawModel& model, const NalvoDngCameraProfile* profile,
                 double totalBaselineExposure, double stage3Gain = 1.0);

  // An image of three 8-bit planes. A cancelled decode leaves it unfinished.
  std::unique_ptr<NalvoDngImage> doRender(const StageContext& context, const NalvoDngImage& stage3);

  // The steps of doRender: transforms and tables, then any areas, on any threads.
  void prepareRender(const NalvoDngImage& stage3);
  void performRender(const StageContext& context, const NalvoDngImage& stage3,
                     NalvoDngImage& output, const NalvoDngRect& area) const;

 private:
  // A hue/saturation map or look table, if the profile has it, with its value encoding.
  struct ColorTable {
    void take(std::unique_ptr<NalvoDngHueSatMap> table, uint32_t encoding);
    void applyTo(float* rgb, uint32_t count) const;

    std::unique_ptr<NalvoDngHueSatMap> map;
    std::unique_ptr<NalvoDng1dTable> encode;
    std::unique_ptr<NalvoDng1dTable> decode;
  };

  void prepareColor();
  void prepareTone();
  void toWorkingSpace(const float* camera, uint32_t planes, float* rgb, uint32_t count) const;
  void develop(float* rgb, uint32_t count) const;

  const RawModel& model_;
  const NalvoDngCameraProfile* profile_;
  double baselineExposure_;
  double stage3Gain_;

  NalvoDngVector cameraWhite_;
  NalvoDngMatrix cameraToRgb_;
  ColorTable hueSatMap_;
  NalvoDng1dTable exposureRamp_;
  ColorTable lookTable_;
  NalvoDng1dTable toneCurve_;
  NalvoDngMatrix rgbToFinal_;
  NalvoDng1dTable finalEncoding_;
};

}  // namespace nalvo::dng
