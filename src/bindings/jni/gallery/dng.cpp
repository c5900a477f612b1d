// What the gallery asks of a DNG without developing it: its preview and its metadata.
#include "bindings/api/gallery_dng.h"
#include "bindings/jni/gallery/bitmap_request.h"
#include "nalvo/gallery.h"

namespace nalvo::jni {
namespace {

// Gives Java a DNG's metadata and its preview. Both metadata natives wrap their input in a
// JavaSource and meet in parseMetadata, which fills a C record and copies it into the fields of
// the caller's object, returning 1 or 0. The preview native learns the size first, creates a
// bitmap of that size and decodes into its locked memory; a failure on the way gives Java null.
jint parseMetadata(const JavaSource& source, jobject metadataObject) {
  if (!source) return 0;
  DngMetaInfo info{};
  const int result = source.isFile() ? NxParseMetadata(source.path(), &info)
                                     : NxParseMetadataBA(source.bytes(), source.length(), &info);
  if (result != 1) return 0;
  const JavaObject metadata(source.env(), metadataObject);
  // An object without a make field gets no values at all, yet the result is 1 because the image
  // did parse. The lookup's exception is cleared by has(), so Java sees just the result.
  if (!metadata.has("make", kStringType)) return 1;
  metadata.setText("make", textIn(info.make));
  metadata.setInt("imageWidth", static_cast<jint>(info.imageWidth));
  metadata.setInt("imageHeight", static_cast<jint>(info.imageHeight));
  metadata.setInt("cropOriginX", static_cast<jint>(info.cropX));
  metadata.setInt("cropOriginY", static_cast<jint>(info.cropY));
  metadata.setInt("cropSizeWidth", static_cast<jint>(info.cropWidth));
  metadata.setInt("cropSizeHeight", static_cast<jint>(info.cropHeight));
  return 1;
}

}  // namespace

// The file is opened once, for the probe, the preview's size and its pixels.
NALVO_EXPORT jobject GALLERY_NATIVE(nativeDecodePreview)(JNIEnv* env, jobject, jstring pathString) {
  if (!pathString) return kGalleryNativeLog.failPrinting(nullptr, "error path is null");
  const PinnedText path(env, pathString);
  if (!path) return nullptr;
  const OpenedFile opened(path.get());
  const api::Location location{path.get(), 0, &opened};
  Size size;
  // A file whose type the probe recognises is refused: the preview is sought only where the probe
  // reports Unknown. The preview's own dimensions then go into the same variable.
  if (api::probeImage(location, size) != ImageType::Unknown ||
      !api::parseDngPreview(location, &size.width, &size.height)) {
    return nullptr;
  }

  Local<> bitmap = newBitmap(env, size, kRgba8888Format);
  if (!bitmap) {
    return kGalleryNativeLog.failPrinting(nullptr, "createBitmap fail - width : %d, height : %d",
                                          size.width, size.height);
  }
  setPremultiplied(env, bitmap.get(), true);
  const bool filled =
      fillBitmap(env, bitmap.get(), kGalleryNativeLog, kPlainAccess, [&](const JavaPixels& pixels) {
        // The decode is given no row stride, so the bitmap is measured in bytes: a 160 x 120
        // preview needs 160 * 120 * 4 = 76800. Without this test a smaller bitmap would be written
        // past its end.
        return pixels.holds(ColorType::Rgba8888, size) &&
               api::decodeDngPreview(location, pixels.data(), size.width, size.height);
      });
  return keepOrRecycle(env, std::move(bitmap), filled);
}

NALVO_EXPORT jint GALLERY_NATIVE(nativeParseMetadata)(JNIEnv* env, jobject, jstring path,
                                                      jobject metadata) {
  return parseMetadata({env, path}, metadata);
}

NALVO_EXPORT jint GALLERY_NATIVE(nativeParseMetadataBA)(JNIEnv* env, jobject, jbyteArray data,
                                                        jint length, jobject metadata) {
  if (!data) return kGalleryNativeLog.failPrinting(0, "error inputbuf is null");
  return parseMetadata({env, data, 0, length}, metadata);
}

}  // namespace nalvo::jni
