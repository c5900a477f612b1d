// The black and white levels of a raw image, and the stage that maps its samples to [0, 1].
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/export.h"
#include "dng/base/image.h"
#include "dng/base/rational.h"
#include "dng/base/stream.h"
#include "dng/container/ifd.h"
#include "dng/pipeline/linearize/plane_linearizer.h"
#include "dng/pipeline/linearize/raw_levels.h"
#include "dng/pipeline/stage_context.h"

namespace nalvo::dng {

class NalvoDngLinearizationInfo {
 public:
  void parse(NalvoDngStream& stream, const NalvoDngIFD& ifd);
  // Call it after opcode list 1: an active area that is the whole image follows a trim.
  void postParse(const NalvoDngImage& stage1);

  // An unfilled image of the active area's size and of the pixel type that `stage1` calls for.
  std::unique_ptr<NalvoDngImage> makeStage2Image(const NalvoDngImage& stage1) const;

  // All of these return false when the decode was cancelled.
  bool doLinearize(const StageContext& context, const NalvoDngImage& source,
                   NalvoDngImage& destination);
  NALVO_API bool linearizeImage(const StageContext& context, const NalvoDngImage& source,
                                NalvoDngImage& destination);
  bool linearizePlane(const StageContext& context, const NalvoDngImage& source,
                      NalvoDngImage& destination, uint32_t plane);

  // The steps of linearizePlane: tables for one plane, then any areas of it, on any threads.
  void prepareLinearizePlane(const StageContext& context, const NalvoDngImage& source,
                             const NalvoDngImage& destination, uint32_t plane);
  bool performLinearizePlane(const StageContext& context, const NalvoDngImage& source,
                             NalvoDngImage& destination, uint32_t plane,
                             const NalvoDngRect& area) const;
  NALVO_API bool performLinearizePlane(const StageContext& context, const NalvoDngImage& source,
                                       NalvoDngImage& destination, uint32_t plane) const;
  // Drops the tables.
  NALVO_API void initializeVar();

  // Rounds all blacks to the finest power of two, up to 256ths, whose fractions can hold them.
  void doRoundBlacks();
  double getMaxBlackLevel(uint32_t plane) const { return levels.maxBlack(plane); }
  NALVO_API NalvoDngUrational getBlackLevel(uint32_t row, uint32_t col, uint32_t plane) const;
  NALVO_API NalvoDngSrational getRowBlack(uint32_t row) const;
  NALVO_API NalvoDngSrational getColumnBlack(uint32_t col) const;

  // Both are areas of the stage-1 image.
  NalvoDngRect activeArea;
  std::vector<NalvoDngRect> maskedAreas;
  RawLevels levels;

 private:
  static constexpr int32_t kFinestBlackDenominator = 256;

  void requireActiveAreaInside(const NalvoDngImage& stage1) const;
  NalvoDngSrational deltaAt(const std::vector<double>& deltas, uint32_t index) const;

  bool activeAreaIsWholeImage_ = false;
  int32_t blackDenominator_ = kFinestBlackDenominator;
  std::unique_ptr<PlaneLinearizer> prepared_;
};

}  // namespace nalvo::dng
