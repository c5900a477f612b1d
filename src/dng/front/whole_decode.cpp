// The gallery's whole decodes: the default crop, sampled, as RGBA8888 or RGB565.
#include "dng/front/whole_decode.h"

#include <cmath>
#include <optional>

#include "core/active_decode.h"
#include "core/atomic.h"
#include "core/memory.h"
#include "nalvo/transform.h"

namespace nalvo::dng {
namespace {

// Decodes the default crop of a source in two passes: the first measures it, the second renders it
// as RGBA. Sampling and RGB565 packing follow when asked for, each reading the pixels of the step
// before. Only the last step may write to the caller's memory; without such memory the final block
// is handed over by releasePixels. The functions at the end differ in where the pixels go and in
// how a failure is reported.
constexpr size_t kRgb565Size = 2;

// The pixels of one step: a block of its own or, for the last step, perhaps the caller's.
class StepPixels {
 public:
  [[nodiscard]] bool provide(uint8_t* callers, ImageSize size, size_t pixelSize) {
    callers_ = callers;
    if (isCallers()) return true;
    // The zero fill is relied on by render, which calls decodeOverZeros for a block of its own.
    if (!own_.allocateZeroed(CheckedSize(size.width) * size.height * pixelSize)) return false;
    preferHugePages(own_.data(), own_.size());
    return true;
  }

  bool isCallers() const { return callers_ != nullptr; }
  uint8_t* data() const { return isCallers() ? callers_ : own_.data(); }
  // Null for the caller's own.
  [[nodiscard]] uint8_t* release() { return own_.release(); }

 private:
  uint8_t* callers_ = nullptr;
  Buffer<uint8_t> own_;
};

// Halves round up, so a side of 4001 sampled by 2 gives 2001. A small side can vanish: 1 sampled
// by 4 gives 0, which measure reports as empty.
uint32_t sampledSide(uint32_t side, int32_t sampleSize) {
  if (sampleSize <= 1) return side;
  return static_cast<uint32_t>(
      std::roundf(static_cast<float>(side) / static_cast<float>(sampleSize)));
}

// Renders, then samples and packs as the request asks. Each step frees the one before.
class WholeDecode {
 public:
  // Without `destination` the pixels are allocated.
  WholeDecode(const DngSource& source, bool asRgb565, DecodeRequest& request,
              void* destination = nullptr)
      : source_(source.ifUnusable(NALVO_DNG_UNAVAILABLE)),
        asRgb565_(asRgb565),
        sampleSize_(request.sampleSize),
        request_(request),
        destination_(static_cast<uint8_t*>(destination)) {}

  int32_t run(std::optional<Size> requiredOutput = {}) {
    record_.count_nr = request_.noiseReduction;
    // The render reads what the measure read: of a file, the very file that the measure opened.
    std::optional<DngSource> measured;
    int32_t result = source_.run([&](DecoderPtr& decoder) {
      measured.emplace(decoder->stream());
      return measure(*decoder);
    });
    if (result != NALVO_DNG_OK) return result;
    // The size is compared before anything is rendered, so on a mismatch the destination is still
    // untouched.
    if (requiredOutput && *requiredOutput != Size{output_.width, output_.height}) {
      return NALVO_DNG_INVALID;
    }

    // From here a cancel of the request can reach record_, whose flag NDngCancelDecoding sets. The
    // measure pass above is not covered.
    ActiveDecode active(request_, &record_, [](void* record) {
      return NDngCancelDecoding(static_cast<decInfo*>(record));
    });
    result = measured->run([this](DecoderPtr& decoder) { return render(*decoder); });
    // A render that ran to its end is still reported as failed if it was cancelled.
    if (active.end() && result == NALVO_DNG_OK) result = renderFailure();
    if (result != NALVO_DNG_OK) return result;

    // Sampling works on RGBA8888, so it must come before packing.
    if (isSampled() && !sample()) return NALVO_DNG_UNAVAILABLE;
    // The request receives the size of the crop, not of the output: a crop of 4000 by 3000 sampled
    // by 4 reports 4000 by 3000, while the pixels are 1000 by 750.
    request_.width = record_.mCropWidth;
    request_.height = record_.mCropHeight;
    return resultOf(!asRgb565_ || pack(), NALVO_DNG_UNAVAILABLE);
  }

  // Passes ownership to the caller. Gives null when the last step wrote to the caller's memory.
  [[nodiscard]] uint8_t* releasePixels() { return pixels_.release(); }

 private:
  bool isSampled() const { return sampleSize_ > 1; }

  int32_t measure(NalvoDngDecoder& decoder) {
    if (!decoder.parseSize(record_)) return NALVO_DNG_INVALID;
    // The render is always of the full crop; only output_ takes the sample size into account.
    record_.width = record_.mCropWidth;
    record_.height = record_.mCropHeight;
    output_ = {sampledSide(record_.width, sampleSize_), sampledSide(record_.height, sampleSize_)};
    return resultOf(output_.width != 0 && output_.height != 0, NALVO_DNG_EMPTY);
  }

  int32_t render(NalvoDngDecoder& decoder) {
    // The destination is laid out for the final output. If a later step follows, the full RGBA
    // render needs a block of its own.
    uint8_t* callers = isSampled() || asRgb565_ ? nullptr : destination_;
    if (!pixels_.provide(callers, {record_.width, record_.height}, kRgbaSize)) {
      return NALVO_DNG_UNAVAILABLE;
    }
    // The caller's memory may hold anything, so only a fresh block takes the path that expects
    // zeros.
    const bool decoded = pixels_.isCallers() ? decoder.decode(pixels_.data(), record_)
                                             : decoder.decodeOverZeros(pixels_.data(), record_);
    return resultOf(decoded, renderFailure());
  }

  // What a failed or cancelled render gives.
  int32_t renderFailure() const {
    return source_.isFile() ? NALVO_DNG_FILE_DECODE_FAILED : NALVO_DNG_INVALID;
  }

  bool sample() {
    StepPixels sampled;
    // When packing follows, the sampled RGBA is only an intermediate and must not go to the
    // destination.
    if (!sampled.provide(asRgb565_ ? nullptr : destination_, output_, kRgbaSize)) return false;
    nalvo_resize_rgba8888(pixels_.data(), sampled.data(), record_.width, record_.height,
                          output_.width, output_.height);
    // The larger render is freed only here, so both blocks exist during the resize.
    pixels_ = std::move(sampled);
    return true;
  }

  bool pack() {
    StepPixels packed;
    if (!packed.provide(destination_, output_, kRgb565Size)) return false;
    rgba8888_to_rgb565(output_.width, output_.height, pixels_.data(), packed.data());
    pixels_ = std::move(packed);
    return true;
  }

  const DngSource source_;
  const bool asRgb565_;
  const int32_t sampleSize_;
  // Held by reference and written at the end of run, so the request must outlive this object.
  DecodeRequest& request_;
  uint8_t* const destination_;

  decInfo record_{};
  ImageSize output_;
  StepPixels pixels_;
};

int32_t decodeIntoCallers(const DngSource& source, void* pixels, int32_t colorType,
                          DecodeRequest* request) {
  if (pixels == nullptr || request == nullptr) return NALVO_DNG_FAILED;
  return WholeDecode(source, colorType == NALVO_COLOR_RGB565, *request, pixels).run();
}

}  // namespace

int32_t decodeWholeToSize(const DngSource& source, void* pixels, Size size,
                          DecodeRequest& request) {
  return WholeDecode(source, request.colorType == NALVO_COLOR_RGB565, request, pixels).run(size);
}

uint8_t* decodeFileToNewBuffer(const DngSource& file, uint32_t colorType, DecodeRequest* request) {
  if (request == nullptr) return nullptr;
  WholeDecode decode(file, colorType == NALVO_COLOR_RGB565, *request);
  const int32_t result = decode.run();
  // The caller sees only null; the code of the failure goes to the log.
  if (result != NALVO_DNG_OK) return kDngLog.failPrinting(nullptr, "Return : %d \n", result);
  return decode.releasePixels();
}

}  // namespace nalvo::dng

using namespace nalvo::dng;

uint8_t* NDngDecodeBuffer(const void* buffer, int32_t length, uint32_t colorType,
                          DecodeRequest* request) {
  if (request == nullptr) return nullptr;
  WholeDecode decode(DngSource(buffer, length), colorType == NALVO_COLOR_RGB565, *request);
  // A length below 1 never reaches run. The outcome is stored in the request, since the returned
  // pointer cannot tell one failure from another.
  request->result = length >= 1 ? decode.run() : NALVO_DNG_EMPTY;
  return request->result == NALVO_DNG_OK ? decode.releasePixels() : nullptr;
}

uint8_t* NDngDecodeFile(const char* path, uint32_t colorType, DecodeRequest* request) {
  return decodeFileToNewBuffer(DngSource(path), colorType, request);
}

int32_t NDngDecodeBuffer2Buf(const void* buffer, uint32_t length, void* pixels,
                             uint64_t /*capacity*/, int32_t colorType, DecodeRequest* request) {
  // Tested before the pointers, so an empty buffer gives NALVO_DNG_EMPTY even when pixels or
  // request is null.
  if (length == 0) return NALVO_DNG_EMPTY;
  return decodeIntoCallers(DngSource(buffer, length), pixels, colorType, request);
}

int32_t NDngDecodeFile2Buf(const char* path, void* pixels, uint64_t /*capacity*/, int32_t colorType,
                           DecodeRequest* request) {
  return decodeIntoCallers(DngSource(path), pixels, colorType, request);
}

int32_t NDngCancelDecoding(decInfo* record) {
  if (record == nullptr) return 0;
  // Success means that the flag is stored, not that the decode has stopped. Relaxed order is
  // enough for a flag that publishes no other data.
  nalvo::storeRelaxed(record->cancel, kCancelled);
  return NALVO_DNG_OK;
}
