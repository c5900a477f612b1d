// The object through which every DNG request runs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/atomic.h"
#include "core/export.h"
#include "dng/base/image.h"
#include "dng/base/stream.h"
#include "dng/container/container.h"
#include "dng/container/raw_model.h"
#include "dng/front/metadata.h"
#include "dng/front/region.h"
#include "dng/front/rgba_canvas.h"
#include "dng/pipeline/color/camera_profile.h"
#include "dng/pipeline/demosaic/mosaic_info.h"
#include "dng/pipeline/linearize/linearization_info.h"
#include "dng/pipeline/opcodes/opcode_list.h"
#include "dng/pipeline/stage_context.h"
#include "nalvo/dng/request.h"

namespace nalvo::dng {

struct ImageSize {
  uint32_t width = 0;
  uint32_t height = 0;

  bool operator==(const ImageSize&) const = default;
};

// A file's tags, the raw model drawn from them, and the images of the pipeline's stages.
//
// A decoder serves one operation, which parses the source itself. It answers false for a source
// that is no usable DNG and for a cancelled decode, and lets every exception pass. Only cancel()
// may be called from another thread.
class NalvoDngDecoder : public Container, public RawModel {
 public:
  NalvoDngDecoder() = default;
  explicit NalvoDngDecoder(void* /*unused*/) {}
  explicit NalvoDngDecoder(const char* path) { setInputStream(path); }
  // Borrows the buffer.
  NalvoDngDecoder(const void* buffer, uint32_t length) : stream_(buffer, length) {}
  // Reads what `stream` reads, from its start: the very file that it has open, or its buffer.
  explicit NalvoDngDecoder(const NalvoDngStream& stream) : stream_(stream.rewound()) {}
  NalvoDngDecoder(const NalvoDngDecoder&) = delete;
  NalvoDngDecoder& operator=(const NalvoDngDecoder&) = delete;

  // For a decoder that was made without a source. The file is opened here, once.
  void setFileName(const char* path) { setInputStream(path); }
  void setInputStream(const char* path);
  bool hasUsableStream() const { return stream_.isValid(); }
  // What this decoder reads. A handle made from a file keeps it open, and its regions read it.
  const NalvoDngStream& stream() const { return stream_; }

  // For good: it cannot be undone.
  void cancel();
  bool isCancelled() const { return context_.isCancelled(); }

  // A handle whose holder has begun to end it: unlike a cancel, which gives cleared pixels, this
  // fails its region decodes, and for good. Like cancel(), safe from another thread.
  void retire() { storeRelaxed(retiredFlag_, 1); }
  bool isRetired() const { return loadRelaxed(retiredFlag_) != 0; }

  // ---- Parse steps (decoder.cpp) ----

  using Container::parse;
  using Container::parse_preview;
  bool parse() { return parse(stream_); }
  NALVO_API bool parse_preview();
  // These two need a main image.
  void parse_negative();
  void postParse_negative();
  double getTotalBaselineExposure(const NalvoDngCameraProfile* profile) const;

  // ---- Queries (decoder_queries.cpp) ----

  bool parseSize(decInfo& request);
  // Needs a main image but not a valid file.
  bool parseSize(ImageSize& size);
  // Also reads the raw image, which makes this decoder a handle for region decodes.
  bool parseSize_for_RD(decInfo& request);
  // Raises DngErrorCode::WarpInRegionDecode when the parsed file has one, so the answer is false.
  bool haveWarpOpcode();
  // 0 x 0 without a preview.
  ImageSize parsePreviewSize();

  bool parseMetadata(CPNalvoDngMetadata& record, CPNalvoDngExif& first, CPNalvoDngExif& second);
  // Fills only the size, the crop and the make in `second`.
  bool parseMetadata_FAST(CPNalvoDngMetadata& record, CPNalvoDngExif& first,
                          CPNalvoDngExif& second);
  bool parseExifInfo(CPNalvoDngExif& record);
  bool parseXMPInfo(int64_t& offset, int32_t& size, CPNalvoDngExif& record);

  // ---- Decodes (decoder_decodes.cpp). `pixels` is RGBA8888 of the request's size. ----

  // As far as the rendered image: whole, or of the request's region.
  bool decode();
  bool decode(decInfo& request);
  // The crop centred, or the region; the rest of `pixels`, and all of it after a failure, is 0. A
  // cancel that stops the noise reduction leaves the picture there, unfiltered.
  bool decode(uint8_t* pixels, decInfo& request);
  // The same for pixels that are 0 already, and whose pages a refused file should not touch.
  bool decodeOverZeros(uint8_t* pixels, decInfo& request);
  // The output step after decode(request): draws the render into `pixels`, which are 0, and
  // reduces its noise when the request asks for that.
  bool deliver(uint8_t* pixels, decInfo& request);
  // The first width x height pixels of the whole render, in their order.
  bool decode(uint8_t* pixels, uint32_t width, uint32_t height);

  // Takes over the handle's cancel flag as it stands, and borrows its raw image for decode_for_RD.
  void borrowFrom(const NalvoDngDecoder& handle);
  bool decode_for_RD(decInfo& request);
  bool decode_for_RD(uint8_t* pixels, decInfo& request);
  // Drops all but the tags, the raw image, the mask and the source, which the regions read.
  void finalizeRegionHandle();

  // A JPEG preview as it is stored; for any other, the main image rendered at about that size.
  std::unique_ptr<NalvoDngImage> decodePreviewImage(uint32_t width, uint32_t height);
  // Cut or padded, never scaled. Without a preview `pixels` is left alone.
  bool decodePreviewImage(uint8_t* pixels, uint32_t width, uint32_t height);
  // Renders the main image of a file that is parsed already.
  bool decodePreview(decInfo& request);
  // The first preview of a parsed file, whatever its compression.
  NALVO_API std::unique_ptr<NalvoDngImage> readPreviewImage();

  // ---- Steps of a decode (decoder_decodes.cpp) ----

  void useUserBlackWhiteLevel(const decInfo& request);
  // Plans the request's region, if it has one, and makes its read area the main image's active
  // area. False when the region misses the image.
  bool setRDArea(decInfo& request);
  void getRegionStage1Image(const NalvoDngImage& raw);
  // Settles which part of the render is the region. False when opcodes have trimmed it away.
  bool finalizeImageByRD();

  // ---- The pipeline (decoder_stages.cpp). The steps that answer give false when cancelled. ----

  static std::unique_ptr<NalvoDngImage> makeDngImage(const NalvoDngRect& area, uint32_t planes,
                                                     PixelType pixelType,
                                                     std::shared_ptr<SamplePool> pool = nullptr);
  static std::unique_ptr<NalvoDngOpcode> makeDngOpcode(OpcodeId id, NalvoDngStream& stream);
  void applyOpcodeList(NalvoDngOpcodeList& list, NalvoDngImage& image);

  void readStage1Image();
  NALVO_API void readTransparencyMask();
  // A wrong digest does not keep a picture from being shown.
  static void validateRawImageDigest() {}

  NALVO_API void needLinearizationInfo();
  bool buildStage2Image();
  void doBuildStage2();

  // A negative plane asks for the planes of a multi-channel mosaic to be merged.
  bool buildStage3Image(int32_t sourcePlane);
  void doBuildStage3(int32_t sourcePlane);
  NALVO_API void doMergeStage3();
  void doInterpolateStage3(int32_t sourcePlane);

  bool rendering();

 private:
  bool parseTags();
  bool parseValidDng();
  void buildRawModel();
  void describeMainImage(decInfo& request);

  void setRequest(decInfo* request);
  bool prepareDecode(decInfo& request);
  bool developStage1();
  void restoreRawGrid();
  bool drawCrop(const RgbaCanvas& canvas, Crop crop) const;

  std::unique_ptr<NalvoDngImage> readIfdImage(const NalvoDngIFD& ifd, uint32_t planes,
                                              const StageContext& context = {});
  void parseOpcodeLists();
  void applyAndClearOpcodeList(Stage stage, NalvoDngImage& image);

  NalvoDngStream stream_;
  NalvoDngMetadata metadata_;

  // Borrowed; null for a decode without one.
  decInfo* request_ = nullptr;
  int32_t cancelFlag_ = 0;
  int32_t retiredFlag_ = 0;
  StageContext context_{.decoderCancel = &cancelFlag_};
  std::optional<RegionPlan> region_;

  std::optional<NalvoDngLinearizationInfo> linearization_;
  std::optional<NalvoDngMosaicInfo> mosaic_;
  std::optional<NalvoDngCameraProfile> profile_;
  std::array<NalvoDngOpcodeList, 3> opcodeLists_{NalvoDngOpcodeList(Stage::Raw),
                                                 NalvoDngOpcodeList(Stage::Linear),
                                                 NalvoDngOpcodeList(Stage::Demosaiced)};

  // A handle owns the whole raw image, and its region decodes only read it. They share its pool.
  std::unique_ptr<NalvoDngImage> cachedRaw_;
  const NalvoDngImage* borrowedRaw_ = nullptr;
  // Each of these is freed as soon as the next exists.
  std::unique_ptr<NalvoDngImage> stage1_;
  std::unique_ptr<NalvoDngImage> stage2_;
  std::unique_ptr<NalvoDngImage> stage3_;
  std::unique_ptr<NalvoDngImage> render_;
  std::unique_ptr<NalvoDngImage> mask_;
  // Stage 3 over stage 2.
  NalvoDngPointReal64 rawToFullScale_{1.0, 1.0};
  // The rows and columns that the demosaic has made of each cell: two in a staggered direction.
  NalvoDngPoint pixelsPerCell_{1, 1};
  double stage3Gain_ = 1.0;
};

}  // namespace nalvo::dng
