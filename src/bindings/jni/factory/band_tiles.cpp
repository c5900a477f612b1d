// Decoding a band with margins and cutting it into tiles that overlap by the same margin.
#include <algorithm>

#include "bindings/jni/factory/margin_band.h"
#include "bindings/jni/native_buffers.h"
#include "bindings/jni/sub_image.h"

namespace nalvo::jni {
namespace {

jint refuse(const char* reason) {
  kDecoderLog.print("DecodeJPEGFromFileIter4BDXToNativeBufferArray : %s", reason);
  return NALVO_BAND_FAILED;
}

// One band in RGBA8888 or NV12, margins included.
class BandImage {
 public:
  BandImage(ColorType type, const MarginBand& band)
      : type_(type),
        size_(band.sizeWithMargins(type)),
        margin_(MarginBand::marginOf(type)),
        pixels_(allocateNativeImage(type, size_)) {
    if (pixels_ && type == ColorType::Nv12) std::fill(chroma(), pixels_.end(), kNeutralChroma);
  }

  uint8_t* data() const { return pixels_.data(); }

  // Copies the band's own rows to their place in an RGBA8888 image of `height` rows.
  void copyInto(uint8_t* image, int64_t height, int64_t firstRow) const {
    if (type_ != ColorType::Rgba8888 || !image || firstRow < 0 || firstRow >= height) return;
    const size_t stride = size_t{size_.width} * packedPixelSize(type_);
    const size_t rows = std::min<int64_t>(size_.height - 2 * margin_, height - firstRow);
    packRows(data(), stride, {0, margin_, stride, rows}, image + firstRow * stride);
  }

  // Stores a tile in each element, until one fails. The last tile takes all remaining columns.
  bool cutInto(const PinnedLongs& tiles, int64_t step) const {
    const auto count = static_cast<int64_t>(tiles.size());
    for (int64_t index = 0; index < count; ++index) {
      const int64_t left = index == 0 ? 0 : index * step - margin_;
      const int64_t right = index == count - 1 ? size_.width : (index + 1) * step + margin_;
      if (left < 0 || right > size_.width || left >= right) return false;

      // Java reckons with tiles of one size, so a narrower one gets that much memory too.
      const int64_t columns = std::max(right - left, step + 2 * margin_);
      Buffer<uint8_t> tile = allocateNativeImage(type_, sizeFromJava(columns, size_.height));
      if (!tile) return refuse("Out of memory");
      copyColumns(left, right - left, tile.data());
      tiles[index] = toJava(tile.release());
    }
    return true;
  }

 private:
  uint8_t* chroma() const { return data() + size_.area(); }

  void copyColumns(size_t left, size_t columns, uint8_t* tile) const {
    const size_t unit = type_ == ColorType::Nv12 ? 1 : packedPixelSize(type_);
    tile =
        packRows(data(), size_.width * unit, {left * unit, 0, columns * unit, size_.height}, tile);
    if (type_ == ColorType::Nv12) {
      packRows(chroma(), roundUp(size_.width, 2), {left, 0, roundUp(columns, 2), size_.height / 2},
               tile);
    }
  }

  ColorType type_;
  Size size_;
  uint32_t margin_;
  Buffer<uint8_t> pixels_;
};

jint decodeTiles(DecInfo& job, const MarginBand& band, const PinnedLongs& tiles, jint step) {
  const ColorType type = bandColorType(job);
  if (type != ColorType::Rgba8888 && type != ColorType::Nv12) {
    return kDecoderLog.failPrinting(
        0, "DecodeJPEGFromFileIter4BDXToNativeBufferArray : is not supported for [%d] color type",
        static_cast<int>(type));
  }
  // An odd step would start a tile in the middle of a chroma pair.
  const bool soundStep = step > 0 && (type != ColorType::Nv12 || step % 2 == 0);
  if (!soundStep || !band.hasSoundRows() || band.image.empty()) return NALVO_BAND_FAILED;

  const BandImage image(type, band);
  if (!image.data()) return refuse("Out of memory");
  const jint result = band.decode(job, image.data());
  if (!tiles.holds(2)) return NALVO_BAND_FAILED;
  if (result != NALVO_BAND_MORE && result != NALVO_BAND_DONE) return result;

  // On entry the first two elements may name a whole image and this band's row in it.
  image.copyInto(fromJava<uint8_t>(tiles[0]), band.image.height, tiles[1]);
  return image.cutInto(tiles, step) ? result : NALVO_BAND_FAILED;
}

}  // namespace

// Unlike the other band natives it never ends the handle.
NALVO_EXPORT jint FACTORY_NATIVE(DecodeJPEGFromFileIter4BDXToNativeBufferArray)(
    JNIEnv* env, jobject, jlong handle, jint mode, jint width, jint height, jlongArray tileArray,
    jint step, jint bandRows, jint bandIndex) {
  const JobUse job = useJob(handle);
  if (!job || !tileArray) return NALVO_BAND_FAILED;
  const PinnedLongs tiles(env, tileArray);
  const MarginBand band{sizeFromJava(width, height), mode, bandRows, bandIndex != 0, bandIndex};

  if (!tiles.holds(1)) return refuse("nativeHandleArray is wrong !");
  if (!band.hasBandSizedOutput()) return refuse("FullBuffer is not supported");
  if (imageTypeOf(*job.get()) != ImageType::Jpeg) return refuse("is not supported for non-JPEG");
  return decodeTiles(*job.get(), band, tiles, step);
}

}  // namespace nalvo::jni
