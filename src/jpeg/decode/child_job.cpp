// Making child jobs.
#include "jpeg/decode/child_job.h"

#include "core/shared_file.h"

namespace nalvo::jpeg {
namespace {

// Makes jobs that decode a part of a parent's image, or another source with the parent's settings.
// makeChild opens the parent's source again, while DRUVJ_CreateTemporaryDecInfoWithIIO opens the
// one it is given; both then pass through inherit, which copies the sizes and the start of the
// JPEG and lends the region map. A source of an unknown kind, or a failure in a later step, gives
// null, and a child that was already made is freed.
DecInfo* openSameSource(const DecInfo& parent) {
  const IOHandle& io = *parent.io;
  const auto size = static_cast<uint32_t>(io.size);
  switch (kindOf(io)) {
    case IOKind::Path:
      // The file that the parent holds, and not whatever its name leads to by now.
      return createJobOverFile(shareFile(io.file), io.pathCopy, size, parent.colorType,
                               parent.options)
          .release();
    case IOKind::Memory:
    case IOKind::OwnedMemory:
      return NALVODRUV_CreateDecInfo(NALVO_IO_MEMORY, io.source, size, parent.colorType,
                                     parent.options);
    case IOKind::Stream:
      return NALVODRUV_CreateDecInfoWithStream(io.source, static_cast<int32_t>(size), io.read,
                                               io.skip, io.rewind, parent.colorType,
                                               parent.options);
    default:
      return nullptr;
  }
}

DecInfoPtr inherit(DecInfo& parent, DecInfoPtr child, const DecRegion& region,
                   uint32_t sampleSize) {
  // Lets callers pass on the result of an opening without checking it.
  if (!child) return nullptr;
  child->imageType = parent.imageType;
  child->imageWidth = parent.imageWidth;
  child->imageHeight = parent.imageHeight;
  child->outputWidth = parent.outputWidth;
  child->outputHeight = parent.outputHeight;
  child->header.jpegStart = parent.header.jpegStart;
  child->region = region;
  child->sampleSize = static_cast<int32_t>(sampleSize);
  // Has to come before borrowRegionMap, which finds the parent through child.family.
  adoptChild(parent, *child);
  if (!borrowRegionMap(*child)) return nullptr;
  return child;
}

}  // namespace

DecInfoPtr makeChild(DecInfo& parent, const DecRegion& region, uint32_t sampleSize) {
  if (!parent.io) return nullptr;
  return inherit(parent, DecInfoPtr(openSameSource(parent)), region, sampleSize);
}

bool borrowRegionMap(DecInfo& child) {
  const DecInfo* parent = child.family.parent;
  // Having nothing to borrow counts as success; false is kept for a failed allocation.
  if (!parent || child.jpeg.keptDecoder || !hasOption(child, NALVO_OPTION_KEEP_STATE)) return true;

  // A parent's failed attempt is inherited as well, so that no child makes a second one.
  if (!parent->jpeg.regionMap) return true;
  // The child gets a record of its own and the parent's value is copied into it, so each job has
  // its own to free.
  if (!child.jpeg.regionMap) child.jpeg.regionMap = allocateRecord<uint32_t>().release();
  if (!child.jpeg.regionMap) return false;
  *child.jpeg.regionMap = *parent->jpeg.regionMap;
  child.jpeg.keptDecoder = parent->jpeg.keptDecoder;
  // The kept decoder is shared and still belongs to the parent. Without a release hook the child
  // does not free it, and the parent has to outlive the child's use of it.
  child.jpeg.releaseKeptDecoder = nullptr;
  return true;
}

DecInfo* DRUVJ_CreateTemporaryDecInfo(DecInfo* parent, uint64_t origin, uint64_t size,
                                      uint32_t sampleSize) {
  // Ownership passes to the caller, who has to free the job.
  return parent ? makeChild(*parent, unpackRegion(origin, size), sampleSize).release() : nullptr;
}

DecInfo* DRUVJ_CreateTemporaryDecInfoWithIIO(DecInfo* parent, uint32_t kind, const void* source,
                                             uint32_t size) {
  if (!parent) return nullptr;
  DecInfoPtr child(NALVODRUV_CreateDecInfo(kind, source, size, parent->colorType, parent->options));
  return inherit(*parent, std::move(child), makeRegion(0, 0, 0, 0), 0).release();
}

}  // namespace nalvo::jpeg
