// The life of a region decoder: opening, questions, cancel and release.
#include "bindings/api/region_handle.h"

#include "bindings/api/gallery_dng.h"
#include "bindings/api/region_clip.h"
#include "dng/front/instance.h"
#include "formats/png/region.h"
#include "nalvo/gallery.h"

using namespace nalvo;
using namespace nalvo::api;

namespace {

// Opens region decoders, answers questions about them, cancels their decodes and frees them. An
// opening function probes the source, opens it by the road of its type and publishes the decoder
// in this set, where the queries, the decodes, cancel and recycle() look it up. The road also
// decides what `handle` points to, and so how it is cast, stopped and freed. recycle() first ends
// a decoder in the set, which stops its decodes, and only then frees it. NxNewInstance stays
// outside the set and gives its handles to the caller in `info`.
constinit LiveRegionDecoders liveDecoders;

// The JPEG state goes first, while the job and the source bytes still exist. The job goes last,
// because it holds the pointer to the bytes and the flag that says whose they are.
void destroyJpegJob(DecInfo* job) {
  NALVODRUV_AbortJPEGIter(job);
  NALVODRUV_DestroyJpegInfo(job);
  if (job->attached.ownsSourceCopy) NALVODRUV_OsFree(job->attached.arrayCopy);
  NALVODRUV_DestroyDecInfo(job);
}

bool failOpening(int site) { return kRegionLog.fail(false, "NxNewInstance", site); }

ImageType probeJob(DecInfo& job, Location location, InstanceInfo& info) {
  // Stores the pointer without copying the bytes. ownsSourceCopy is not set here, so destroying
  // the job leaves them to the caller.
  if (!location.isPath()) job.attached.arrayCopy = const_cast<void*>(location.data);
  ImageInfo image{};
  const ImageType type{NALVODRUV_Parser(&job, &image)};
  // Written before the caller has checked the type, so a failed opening can change these fields
  // too.
  info.width = static_cast<int32_t>(image.width);
  info.height = static_cast<int32_t>(image.height);
  return type;
}

bool openJpeg(Location location, InstanceInfo& info) {
  // Moved to a pointer that deletes with destroyJpegJob(), so that each failure below also takes
  // down the JPEG state.
  std::unique_ptr<DecInfo, DeleteWith<destroyJpegJob>> job(
      location.createJob(NALVO_COLOR_RGBA8888, NALVO_OPTION_KEEP_STATE).release());
  if (!job) return failOpening(86);
  // The Huffman scan runs only after the parser has found a JPEG.
  if (probeJob(*job, location, info) != ImageType::Jpeg ||
      NALVODRUV_ScanHuffmanInfo(job.get()) != 1) {
    return failOpening(101);
  }
  info.handle = job.release();
  return true;
}

bool openPng(Location location, InstanceInfo& info) {
  // An opened file is shared instead of being opened again by its path, and release() hands that
  // share over to the index. A path without an opened file goes in with a null read function,
  // memory with npng_read_fn.
  TileIndexHandle* index =
      location.isPath() && location.opened
          ? formats::png::buildTileIndexOverFile(location.opened->share().release(),
                                                 NALVO_COLOR_RGBA8888)
          : onBuildTileIndexNPNG(location.data, location.length,
                                 location.isPath() ? nullptr : npng_read_fn, NALVO_COLOR_RGBA8888);
  if (!index) return failOpening(128);
  info.handle = index;
  info.width = static_cast<int32_t>(index->width);
  info.height = static_cast<int32_t>(index->height);
  return true;
}

// Decodes the full image once, at opening; regions are later copied out of it. The pixels stay in
// memory as long as the decoder lives: 1000 x 500 take 2,000,000 bytes.
bool openWholeImage(Location location, InstanceInfo& info) {
  DecInfoPtr job = location.createJob(NALVO_COLOR_RGBA8888);
  if (!job) return failOpening(199);
  const ImageType type = probeJob(*job, location, info);
  const Size size{job->imageWidth, job->imageHeight};
  Buffer<uint8_t> pixels;
  // The type is tested first, so that nothing is allocated for an image of another road.
  if (roadOf(type) != RegionRoad::WholeImage ||
      !pixels.allocateZeroed(imageByteCount(ColorType::Rgba8888, size.width, size.height)) ||
      !decodeSimpleFormat(*job, type, pixels.data(), size)) {
    return failOpening(228);
  }
  // Released only once nothing can fail any more. The job does not own the pixels, so
  // releaseRegionDecoder() frees the two separately.
  info.handle = job.release();
  info.wholeImage = pixels.release();
  return true;
}

bool openDng(Location location, InstanceInfo& info) {
  const int32_t result =
      location.isPath()
          ? dng::newFileInstance(dngSourceOf(location), location.path(), &info)
          : DngNewInstanceBuffer(location.data, static_cast<int32_t>(location.length), &info);
  if (result > 0) return true;
  // Destroys what the two fields hold and sets them to null, so that `info` keeps no pointer to
  // freed memory.
  DngRdDestroy(std::exchange(info.handle, nullptr),
               static_cast<DngRdSource*>(std::exchange(info.secondHandle, nullptr)));
  return false;
}

// What NxNewInstance opens, by the type that `info` names.
bool openInstance(Location location, InstanceInfo& info) {
  switch (roadOf(ImageType{info.imageType})) {
    case RegionRoad::Jpeg:
      return openJpeg(location, info);
    case RegionRoad::Png:
      return openPng(location, info);
    case RegionRoad::WholeImage:
      return openWholeImage(location, info);
    // A DNG ends here as well: openHandle() sends it to openDng() and never to this function.
    default:
      return false;
  }
}

struct OpeningLog {
  const char* function;
  int noMemorySite, openSite;
};

// Whatever the probe did not recognise may be a DNG.
RegionDecoderHandle* openHandle(Location location, ImageType type, InstanceInfo& info,
                                const OpeningLog& log) {
  // Allocated first, so that there is no opened image to undo when memory runs out.
  auto decoder = allocateRecord<RegionDecoderHandle>();
  if (!decoder) return kRegionLog.fail(nullptr, log.function, log.noMemorySite);
  // Only openWholeImage() sets this field, yet it is copied to the decoder on every road.
  info.wholeImage = nullptr;
  if (type == ImageType::Unknown) {
    if (!openDng(location, info)) return nullptr;
    type = ImageType::Dng;
    decoder->secondHandle = info.secondHandle;
  } else {
    // openInstance() reads the type from `info`, so it must be stored before the call.
    info.imageType = static_cast<int32_t>(type);
    if (!openInstance(location, info)) {
      return kRegionLog.fail(nullptr, log.function, log.openSite);
    }
  }
  // Must name the road that opened the handle, since every later cast and release goes by it.
  decoder->kind = static_cast<uint32_t>(type);
  decoder->handle = info.handle;
  decoder->wholeImage = info.wholeImage;
  return decoder.release();
}

// Regions jump about in the file, so a JPEG is read into memory that its job then owns.
RegionDecoderHandle* openJpegFile(const OpenedFile& file, InstanceInfo& info) {
  constexpr const char* kFunction = "newInstanceFile";
  if (!file.file()) return kRegionLog.fail(nullptr, kFunction, 1011);
  const int64_t size = file.size();
  if (size < 0) return kRegionLog.fail(nullptr, kFunction, 1017);
  // The upper limit keeps the length within a signed 32-bit number; an empty file fails as well.
  if (size < 1 || size > INT32_MAX) {
    return kRegionLog.failPrinting(nullptr, "[%s:%d] - length :%d\n", kFunction, 1028,
                                   static_cast<int>(size));
  }
  Buffer<uint8_t> bytes;
  if (!bytes.allocate(size)) return kRegionLog.fail(nullptr, kFunction, 1037);
  const FilePtr copied = file.share();
  // A short read fails too, so a JPEG is never opened over a partly filled buffer.
  if (!copied || NALVODRUV_ReadFile(copied.get(), bytes.data(), size) != bytes.size()) {
    return nullptr;
  }

  // `bytes` still owns the memory during this call, so a failed opening frees it exactly once, on
  // return.
  RegionDecoderHandle* decoder =
      openHandle({bytes.data(), static_cast<uint32_t>(size)}, ImageType::Jpeg, info,
                 {"newInstanceByteArray", 1233, 1246});
  if (!decoder) return nullptr;
  DecAttachments& attached = jobOf(*decoder)->attached;
  // probeJob() has already given the job this address. Now ownership follows, and the flag makes
  // destroyJpegJob() free the bytes.
  attached.arrayCopy = bytes.release();
  attached.ownsSourceCopy = 1;
  return decoder;
}

struct SizeQuery {
  const char* function;
  int noDecoderSite, noJobSite, noIndexSite;
};

// Answers 0 x 0 when there is no size to give. A missing decoder, job or index is logged, a kind
// without a road is not.
Size sizeOf(const RegionDecoderHandle* decoder, const SizeQuery& query) {
  if (!decoder) return kRegionLog.fail(Size{}, query.function, query.noDecoderSite);
  switch (roadOf(*decoder)) {
    case RegionRoad::Jpeg:
    case RegionRoad::WholeImage:
      if (const DecInfo* job = jobOf(*decoder)) return {job->imageWidth, job->imageHeight};
      return kRegionLog.fail(Size{}, query.function, query.noJobSite);
    case RegionRoad::Png:
      if (const TileIndexHandle* index = pngIndexOf(*decoder)) return {index->width, index->height};
      return kRegionLog.fail(Size{}, query.function, query.noIndexSite);
    case RegionRoad::Dng:
      return {getDngWidth(dngSourceOf(*decoder)), getDngHeight(dngSourceOf(*decoder))};
    default:
      return {};
  }
}

// Value{} stands both for a missing decoder, which is logged, and for one that is not a DNG, which
// is not. A crop origin of 0 can therefore also mean that the image has none.
template <typename Value>
Value askDng(const RegionDecoderHandle* handle, Value (*getter)(const DngRdSource*),
             const char* function, int site) {
  const RegionDecoderUse decoder = liveDecoders.use(handle);
  if (!decoder) return kRegionLog.fail(Value{}, function, site);
  return roadOf(*decoder.get()) == RegionRoad::Dng ? getter(dngSourceOf(*decoder.get())) : Value{};
}

// Makes a new decoder live, or frees it.
RegionDecoderHandle* publish(RegionDecoderHandle* decoder) {
  // A decoder that could not be added was never handed out, so it can be freed without stopping
  // anything.
  if (!decoder || liveDecoders.add(decoder)) return decoder;
  releaseRegionDecoder(decoder);
  return nullptr;
}

}  // namespace

namespace nalvo::api {

LiveRegionDecoders& liveRegionDecoders() { return liveDecoders; }

void stopRegionDecodes(RegionDecoderHandle* decoder) {
  // Without a handle there is nothing to stop, and the JPEG case would dereference null.
  if (!decoder->handle) return;
  switch (roadOf(*decoder)) {
    case RegionRoad::Jpeg:
      stopJobForGood(*jobOf(*decoder));
      break;
    case RegionRoad::Png:
      formats::png::stopRegionDecodes(pngIndexOf(*decoder));
      break;
    case RegionRoad::Dng:
      dng::stopRegionDecodes(decoder->handle);
      break;
    default:  // A copy out of the whole image is quick.
      break;
  }
}

int releaseRegionDecoder(RegionDecoderHandle* decoder) {
  const auto fail = [](int site) { return kRegionLog.fail(0, "recycle", site); };
  // Frees the record on every return, also on those that report a failure.
  const MallocPtr<RegionDecoderHandle> owner(decoder);
  const RegionRoad road = roadOf(*decoder);
  switch (road) {
    case RegionRoad::Jpeg:
      if (!decoder->handle) return fail(2246);
      destroyJpegJob(jobOf(*decoder));
      break;
    case RegionRoad::Png:
      if (!decoder->handle) return fail(2287);
      formats::png::destroyTileIndex(pngIndexOf(*decoder));
      break;
    case RegionRoad::WholeImage:
      if (!decoder->handle) return fail(2319);
      // The job and the decoded pixels are separate allocations on this road.
      NALVODRUV_DestroyDecInfo(jobOf(*decoder));
      NALVODRUV_OsFree(decoder->wholeImage);
      break;
    case RegionRoad::Dng:
      DngRdDestroy(decoder->handle, dngSourceOf(*decoder));
      break;
    case RegionRoad::None:
      return 0;
  }
  // A DNG answers 0 although it has been freed, the other kinds 1, so 0 alone does not tell that
  // the release failed.
  return road != RegionRoad::Dng;
}

}  // namespace nalvo::api

int NxNewInstance(const void* source, uint32_t length, InstanceInfo* info) {
  if (!source || !info) return failOpening(56);
  return openInstance({source, length}, *info);
}

RegionDecoderHandle* api::openRegionDecoderOverFile(Location location, InstanceInfo& info) {
  Size size;
  const ImageType type = probeImage(location, size);
  // A JPEG is copied into memory first; the other types are opened over the location itself.
  return publish(type == ImageType::Jpeg
                     ? openJpegFile(*location.opened, info)
                     : openHandle(location, type, info, {"newInstanceFile", 1136, 1144}));
}

// The probe, the handle and all that it reads later read the one file that is opened here.
RegionDecoderHandle* newInstanceFile(const char* path, InstanceInfo* info) {
  if (!path || !info) return kRegionLog.fail(nullptr, "newInstanceFile", 985);
  // Gone when this function returns, which is why openPng() takes a share of the file for its
  // index.
  const OpenedFile file(path);
  return openRegionDecoderOverFile({path, 0, &file}, *info);
}

RegionDecoderHandle* newInstanceByteArray(const void* buffer, int32_t length, InstanceInfo* info) {
  if (!buffer || length < 1 || !info) return kRegionLog.fail(nullptr, "newInstanceByteArray", 1212);
  const Location location{buffer, static_cast<uint32_t>(length)};
  Size size;
  return publish(openHandle(location, probeImage(location, size), *info,
                            {"newInstanceByteArray", 1233, 1246}));
}

uint32_t getWidth(const RegionDecoderHandle* decoder) {
  // The temporary hold lasts until the end of the full expression, so the decoder is still held
  // while sizeOf() reads it.
  return sizeOf(liveDecoders.use(decoder).get(), {"getWidth", 1982, 1997, 2022}).width;
}
uint32_t getHeight(const RegionDecoderHandle* decoder) {
  return sizeOf(liveDecoders.use(decoder).get(), {"getHeight", 2049, 2062, 2088}).height;
}
uint32_t getCropOriginX(const RegionDecoderHandle* decoder) {
  return askDng(decoder, NDngGetCropOriginX, "getCropOriginX", 2115);
}
uint32_t getCropOriginY(const RegionDecoderHandle* decoder) {
  return askDng(decoder, NDngGetCropOriginY, "getCropOriginY", 2132);
}
uint32_t getCropSizeWidth(const RegionDecoderHandle* decoder) {
  return askDng(decoder, NDngGetCropSizeWidth, "getCropSizeWidth", 2150);
}
uint32_t getCropSizeHeight(const RegionDecoderHandle* decoder) {
  return askDng(decoder, NDngGetCropSizeHeight, "getCropSizeHeight", 2168);
}
const char* getExifMake(const RegionDecoderHandle* decoder) {
  // Null for a missing decoder and for one that is not a DNG.
  return askDng(decoder, NDngGetExifMake, "getExifMake", 2186);
}

int decodeRegionCancel(RegionDecoderHandle* handle) {
  int result = 0;
  // The decoder is touched only inside the callback. PNG and whole image decoders have no cancel
  // here: they answer 0 without a log line.
  const bool found =
      liveDecoders.visit(LiveRegionDecoders::keyOf(handle), [&](RegionDecoderHandle* decoder) {
        if (roadOf(*decoder) == RegionRoad::Jpeg) {
          result = NxDecodeCancel(jobOf(*decoder));
        } else if (roadOf(*decoder) == RegionRoad::Dng && decoder->handle) {
          result = CancleDngDecode(decoder->handle);
        }
      });
  return found ? result : kRegionLog.fail(0, "decodeRegionCancel", 2204);
}

// The platform's decoders are the natives' to release.
int recycle(RegionDecoderHandle* handle) {
  RegionDecoderUse decoder = liveDecoders.use(handle);
  if (!decoder) return kRegionLog.fail(0, "recycle", 2232);
  // Has to come before end(), so that a platform decoder stays in the set.
  if (roadOf(*decoder.get()) == RegionRoad::None) return 0;
  const auto ended = liveDecoders.end(decoder, stopRegionDecodes);
  // The record is freed only if end() hands it back; otherwise nothing is freed here and the
  // answer is 0.
  return ended ? releaseRegionDecoder(ended->record) : 0;
}
