// Walking the directories of a TIFF structure and choosing the images among them.
#include "dng/container/container.h"

#include <algorithm>
#include <functional>

#include "dng/container/maker_note.h"

namespace nalvo::dng {
namespace {

// A raw format that gives some of IFD0's tags meanings of its own.
constexpr uint32_t kPrivateTagsMagic = 85;
// validateMagic takes any of these, while isValidDng insists on kTiffMagic, so a file can be
// walked for its metadata and previews without counting as a DNG.
constexpr uint32_t kAcceptedMagics[] = {kTiffMagic, kPrivateTagsMagic, 1022, 0x4352, 0x4F52,
                                        0x5352};

// Directories beyond these counts are passed over, which also ends every cycle.
constexpr size_t kMaxChainedIfds = 10;
// walkSubIfds compares this with `ifds`, which also holds IFD0, so that list ends at 22
// directories at most. walkChainedSubIfds applies the limit anew to each chained directory.
constexpr size_t kMaxSubIfds = 21;

bool isPrivateTag(Tag tag) {
  return tag < Tag::NewSubFileType || (tag >= Tag::MinSampleValue && tag <= Tag::YResolution);
}

bool isJpegPreview(const NalvoDngIFD& ifd) {
  return ifd.newSubFileType == SubFileType::Preview && ifd.isJpegCompressed();
}

// The position is worked out anew for each index, so it does not matter where an earlier read left
// the stream. Index 3 of a list at 200 is read at 212.
uint32_t readSubIfdOffset(NalvoDngStream& source, const FieldLocation& subIfds, uint32_t index) {
  source.mPosition = subIfds.position + uint64_t{index} * sizeof(uint32_t);
  return source.get_NMUINT32();
}

// Gives an index, not a pointer, because an index stays right when the vector reallocates or the
// Container is copied.
template <typename Predicate>
std::optional<size_t> findIndex(const std::vector<NalvoDngIFD>& ifds, Predicate matches) {
  for (size_t i = 0; i < ifds.size(); ++i) {
    if (matches(ifds[i])) return i;
  }
  return std::nullopt;
}

void setDefaultPreviewColorSpace(NalvoDngIFD& ifd) {
  const bool isPreview = ifd.newSubFileType == SubFileType::Preview ||
                         ifd.newSubFileType == SubFileType::AlternativePreview;
  PreviewColorSpace& space = ifd.previewInfo.colorSpace;
  if (isPreview && space == PreviewColorSpace::NotGiven) {
    space = ifd.samplesPerPixel == 1 ? PreviewColorSpace::Gray : PreviewColorSpace::Srgb;
  }
}

}  // namespace

// Checks each range before reading it, so damage gives false here instead of the BadFormat error
// of a plain read. The walks use this where a bad directory should be left out without failing the
// whole file.
bool validateIFD(NalvoDngStream& stream, uint64_t offset, uint64_t base) {
  if (!stream.contains(offset, sizeof(uint16_t))) return false;
  stream.mPosition = offset;
  const uint32_t entryCount = stream.get_NMUINT16();
  // The offset of the next directory, behind the last entry, has to fit too. As the entries lie in
  // front of it, this one check covers them all.
  if (entryCount == 0 || !stream.contains(entryPosition(offset, entryCount), sizeof(uint32_t))) {
    return false;
  }
  for (uint32_t i = 0; i < entryCount; ++i) {
    const TagEntry entry = readTagEntry(stream, offset, i, base, ParentCode::Ifd0);
    if (TagTypeSize(entry.type) == 0 || !stream.contains(entry.position, entry.byteSize())) {
      return false;
    }
  }
  return true;
}

bool Container::parse(NalvoDngStream& source) { return walk(source, Walk::Everything); }
bool Container::parse_preview(NalvoDngStream& source) { return walk(source, Walk::Preview); }
bool Container::parse_for_metadata(NalvoDngStream& source) { return walk(source, Walk::Metadata); }

bool Container::walk(NalvoDngStream& source, Walk mode) {
  // Offsets in a TIFF structure count from its header, so one that starts further inside the
  // stream can be walked as well.
  base_ = source.mPosition;
  if (!readByteOrderMark(source)) return false;
  magic_ = source.get_NMUINT16();
  if (!validateMagic()) return false;

  const uint32_t ifd0Offset = source.get_NMUINT32();
  visit(source, {&exif, &shared, &ifds.emplace_back()}, ifd0Offset, ParentCode::Ifd0, mode);
  // IFD0 alone satisfies a metadata walk if it is the main image and a make was read. Otherwise
  // the search goes on through the other images and ends with the EXIF directory.
  if (mode == Walk::Metadata && CheckMainIFD(ifds[0].newSubFileType) && !exif.make.empty()) {
    return true;
  }
  walkChain(source, mode);
  walkSubIfds(source, mode);
  // walkChainedSubIfds needs the lists that walkChain has set up, and the metadata directories are
  // found through offsets that earlier directories left in `shared`, so this part comes last.
  if (mode != Walk::Preview) {
    walkChainedSubIfds(source);
    walkMetadataDirectories(source, mode);
  }
  return true;
}

void Container::walkChain(NalvoDngStream& source, Walk mode) {
  uint64_t next = ifds[0].nextIfdOffset;
  while (next != 0 && next < source.mBufferSize && chainedIfds.size() < kMaxChainedIfds &&
         validateIFD(source, absolutePosition(base_, next), base_)) {
    // Taken before the list grows, so the first directory after IFD0 gets FirstChainedIfd itself.
    const ParentCode parent = ParentCode::FirstChainedIfd + chainedIfds.size();
    // Keeps this list parallel to chainedIfds, since walkChainedSubIfds uses one index for both.
    chainedSubIfds.emplace_back();
    // Without the EXIF and shared models, parseTag offers the entries to this directory alone, and
    // a chained image cannot replace what IFD0 said about the camera.
    visit(source, {.ifd = &chainedIfds.emplace_back()}, next, parent, mode);
    next = chainedIfds.back().nextIfdOffset;
  }
}

void Container::walkSubIfds(NalvoDngStream& source, Walk mode) {
  // The list grows while it is visited.
  for (size_t owner = 0; owner < ifds.size(); ++owner) {
    // A copy, because emplace_back below can move the elements of `ifds` and would leave a
    // reference dangling.
    const FieldLocation subIfds = ifds[owner].subIfds;
    for (uint32_t i = 0; i < subIfds.count && ifds.size() <= kMaxSubIfds; ++i) {
      const uint32_t offset = readSubIfdOffset(source, subIfds, i);
      // IFD0 is in the list too, hence the subtraction: with only IFD0 there, the first SubIFD
      // gets FirstSubIfd + 0.
      const ParentCode parent = ParentCode::FirstSubIfd + (ifds.size() - 1);
      visit(source, {&exif, &shared, &ifds.emplace_back()}, offset, parent, mode);
      if (mode == Walk::Preview && isJpegPreview(ifds.back())) return;
    }
  }
}

void Container::walkChainedSubIfds(NalvoDngStream& source) {
  for (size_t owner = 0; owner < chainedIfds.size(); ++owner) {
    const FieldLocation& subIfds = chainedIfds[owner].subIfds;
    for (uint32_t i = 0; i < subIfds.count && i < kMaxSubIfds; ++i) {
      const uint32_t offset = readSubIfdOffset(source, subIfds, i);
      // The numbering starts over for each owner, so these parent codes repeat those of IFD0's
      // SubIFDs and do not identify a directory by themselves.
      visit(source, {&exif, &shared, &chainedSubIfds[owner].emplace_back()}, offset,
            ParentCode::FirstSubIfd + i, Walk::Everything);
    }
  }
}

void Container::walkMetadataDirectories(NalvoDngStream& source, Walk mode) {
  const auto visitIfPresent = [&](uint32_t offset, ParentCode parent) {
    if (offset != 0) visit(source, {&exif, &shared}, offset, parent, mode);
  };
  visitIfPresent(shared.exifIfdOffset, ParentCode::Exif);
  if (mode == Walk::Metadata) return;

  visitIfPresent(shared.gpsIfdOffset, ParentCode::Gps);
  // Editors often leave this offset behind when they move the directories.
  const uint32_t interoperability = shared.interoperabilityIfdOffset;
  if (interoperability != 0 &&
      validateIFD(source, absolutePosition(base_, interoperability), base_)) {
    visitIfPresent(interoperability, ParentCode::Interoperability);
  }
  visitIfPresent(shared.kodakDcrIfdOffset, ParentCode::KodakDcr);
  visitIfPresent(shared.kodakKdcIfdOffset, ParentCode::KodakKdc);

  // Comes after the EXIF directory, where the maker note's entry normally stands. The make, which
  // is read from IFD0, is known by then.
  if (shared.makerNote.count != 0) parseMakerNote(source, shared.makerNote, base_, exif.make);
  if (shared.privateData.count != 0 && shared.dngVersion != 0) parseDNGPrivateData(source);
}

void Container::visit(const NalvoDngStream& source, TagModels models, uint64_t offset,
                      ParentCode parent, Walk mode) {
  const uint64_t position = absolutePosition(base_, offset);
  if (mode == Walk::Preview) {
    parseIFD_preview(source, models, position, base_, parent);
  } else {
    parseIFD(source, models, position, base_, parent);
  }
}

void Container::parseIFD(const NalvoDngStream& source, TagModels models, uint64_t offset,
                         uint64_t base, ParentCode parent) {
  readDirectory(source, models, offset, base, parent, Walk::Everything);
}

void Container::parseIFD_preview(const NalvoDngStream& source, TagModels models, uint64_t offset,
                                 uint64_t base, ParentCode parent) {
  readDirectory(source, models, offset, base, parent, Walk::Preview);
}

// The stream is taken by value, so reading a directory leaves the caller's position as it was.
void Container::readDirectory(NalvoDngStream source, TagModels models, uint64_t offset,
                              uint64_t base, ParentCode parent, Walk mode) const {
  if (models.ifd != nullptr) models.ifd->ownOffset = offset;
  source.mPosition = offset;
  const uint32_t entryCount = source.get_NMUINT16();
  RepeatLimit repeats;
  for (uint32_t i = 0; i < entryCount; ++i) {
    const TagEntry entry = readTagEntry(source, offset, i, base, parent);
    // Some writers count more entries than they fill. What follows such a gap is not to be trusted.
    if (entry.tag == Tag{} && entry.type == TagType::None) return;
    if (TagTypeSize(entry.type) == 0 || !repeats.admits(entry.tag)) continue;
    parseTag(source, models, entry);
    // TIFF sorts entries by tag, which puts NewSubFileType near the front, so a directory that is
    // no preview usually costs only a few reads. One without the tag is read to its end.
    if (mode == Walk::Preview && entry.tag == Tag::NewSubFileType && models.ifd != nullptr &&
        models.ifd->newSubFileType != SubFileType::Preview) {
      break;
    }
  }
  // The position comes from the entry count, not from the loop, so it is right after the early
  // break too. A directory with a gap has returned before this and its next offset is not taken.
  source.mPosition = entryPosition(offset, entryCount);
  const uint32_t next = source.get_NMUINT32();
  if (models.ifd != nullptr) models.ifd->nextIfdOffset = next;
}

void Container::parseTag(NalvoDngStream& source, TagModels models, const TagEntry& entry) const {
  if (magic_ == kPrivateTagsMagic && entry.parent == ParentCode::Ifd0 && isPrivateTag(entry.tag)) {
    return;
  }
  // Judged afresh for each entry from what the directory's model holds so far. It therefore relies
  // on NewSubFileType coming before the tags that depend on it, as in TIFF's ascending order.
  const bool isMainIFD = models.ifd != nullptr && models.ifd->isMainImage() &&
                         entry.parent < ParentCode::FirstChainedIfd;
  // Each model must find the stream at the value, even if the one before read part of it and then
  // refused the entry.
  const auto atValue = [&]() -> NalvoDngStream& {
    source.mPosition = entry.position;
    return source;
  };
  if (models.ifd != nullptr && models.ifd->parseTag(atValue(), entry)) return;
  if (models.exif == nullptr || models.shared == nullptr) return;
  if (models.exif->parseTag(atValue(), entry, isMainIFD)) return;
  models.shared->parseTag(atValue(), entry);
}

void Container::postParse() {
  exif.postParse();
  shared.postParse();
  for (NalvoDngIFD& ifd : ifds) ifd.postParse();
  for (NalvoDngIFD& ifd : chainedIfds) ifd.postParse();
  for (std::vector<NalvoDngIFD>& subIfds : chainedSubIfds) {
    for (NalvoDngIFD& ifd : subIfds) ifd.postParse();
  }
  // For a file without a DNG version both indices stay empty, so mainIfd and maskIfd give null
  // even if it holds images.
  if (shared.dngVersion == 0) return;

  for (NalvoDngIFD& ifd : ifds) setDefaultPreviewColorSpace(ifd);
  mainIndex_ = findMainImage();
  maskIndex_ = findIndex(ifds, [](const NalvoDngIFD& ifd) {
    return ifd.newSubFileType == SubFileType::TransparencyMask;
  });
  if (mainIndex_) ifds[*mainIndex_].losslessJpeg16 = shared.dngVersion < kDngVersion1_1;
}

std::optional<size_t> Container::findMainImage() const {
  if (const auto tagged = findIndex(ifds, std::mem_fn(&NalvoDngIFD::isMainImage))) return tagged;
  // Writers leave out a tag that has its default value. So do some for a thumbnail, but that is
  // never raw data.
  return findIndex(ifds, [](const NalvoDngIFD& ifd) {
    return !ifd.usesNewSubFileType && CheckRawIFD(ifd.photometric);
  });
}

bool Container::validateMagic() const {
  return std::ranges::find(kAcceptedMagics, magic_) != std::end(kAcceptedMagics);
}

bool Container::hasTiffMagic() const { return magic_ == kTiffMagic; }

// Needs postParse to have run, since that sets mainIndex_. The shared model is asked first, so its
// error for a newer DNG comes before the other two tests.
bool Container::isValidDng() const {
  return shared.isValidDNG() && hasTiffMagic() && mainIndex_.has_value();
}

const NalvoDngIFD* Container::firstIfdOfType(SubFileType type) const {
  const auto index =
      findIndex(ifds, [&](const NalvoDngIFD& ifd) { return ifd.newSubFileType == type; });
  return index ? &ifds[*index] : nullptr;
}

// Searches `ifds` directly and uses no index from postParse, so it also works right after
// parse_preview.
const NalvoDngIFD* Container::previewIfd() const {
  const auto index = findIndex(ifds, isJpegPreview);
  return index ? &ifds[*index] : firstIfdOfType(SubFileType::Preview);
}

}  // namespace nalvo::dng
