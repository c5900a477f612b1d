// The walk through a file's directories, and the models that it fills.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/export.h"
#include "dng/base/stream.h"
#include "dng/container/exif.h"
#include "dng/container/ifd.h"
#include "dng/container/shared.h"

namespace nalvo::dng {

// The models that are offered the entries of a directory; each may be null.
struct TagModels {
  NalvoDngExif* exif = nullptr;
  NalvoDngShared* shared = nullptr;
  NalvoDngIFD* ifd = nullptr;
};

// Whether the directory at `offset`, and every value it names, is of known type and in the source.
// Moves the stream.
bool validateIFD(NalvoDngStream& stream, uint64_t offset, uint64_t base);

// A container is walked once. A read outside the source raises DngErrorCode::BadFormat.
class Container {
 public:
  // The walks start at the stream's position and give false when no TIFF header stands there.
  // The whole file:
  bool parse(NalvoDngStream& source);
  // Only as far as the first JPEG preview, reading little of other directories:
  NALVO_API bool parse_preview(NalvoDngStream& source);
  // Only as far as the main image and the camera make:
  NALVO_API bool parse_for_metadata(NalvoDngStream& source);

  // Completes the models and chooses the main image and the mask.
  void postParse();

  NALVO_API bool validateMagic() const;
  bool hasTiffMagic() const;
  // A usable DNG with a main image. Raises for one that needs a newer reader.
  bool isValidDng() const;

  // The index in `ifds` of the first that says it is the main image or, failing that, of the first
  // raw image that does not say what it is.
  std::optional<size_t> findMainImage() const;
  // Each is null when the file has no such image; the first two are also null before postParse.
  NalvoDngIFD* mainIfd() { return mainIndex_ ? &ifds[*mainIndex_] : nullptr; }
  const NalvoDngIFD* maskIfd() const { return maskIndex_ ? &ifds[*maskIndex_] : nullptr; }
  const NalvoDngIFD* firstIfdOfType(SubFileType type) const;
  // The first preview that is a JPEG or, failing that, the first of any kind.
  const NalvoDngIFD* previewIfd() const;

  // The steps of a walk. Offsets in a directory are counted from `base`.
  void parseIFD(const NalvoDngStream& source, TagModels models, uint64_t offset, uint64_t base,
                ParentCode parent);
  // As parseIFD, but leaves a directory as soon as it proves not to be a preview.
  NALVO_API void parseIFD_preview(const NalvoDngStream& source, TagModels models, uint64_t offset,
                                  uint64_t base, ParentCode parent);
  // Offers the entry to the directory's own model, the EXIF model and the shared one, in turn.
  void parseTag(NalvoDngStream& source, TagModels models, const TagEntry& entry) const;
  // Private data holds the directories of other raw formats, of which no model keeps anything.
  static void parseDNGPrivateData(NalvoDngStream& /*source*/) {}
  static void parseSonyPrivateData(NalvoDngStream& /*source*/, uint64_t /*count*/,
                                   uint64_t /*oldOffset*/, uint64_t /*newOffset*/) {}

  NalvoDngExif exif;
  NalvoDngShared shared;
  // IFD0, then its SubIFDs breadth first. Only these can be the main image, a mask or a preview.
  std::vector<NalvoDngIFD> ifds;
  // The directories that follow IFD0, and the SubIFDs of each.
  std::vector<NalvoDngIFD> chainedIfds;
  std::vector<std::vector<NalvoDngIFD>> chainedSubIfds;

 private:
  enum class Walk : uint8_t { Everything, Preview, Metadata };

  bool walk(NalvoDngStream& source, Walk mode);
  void walkChain(NalvoDngStream& source, Walk mode);
  void walkSubIfds(NalvoDngStream& source, Walk mode);
  void walkChainedSubIfds(NalvoDngStream& source);
  void walkMetadataDirectories(NalvoDngStream& source, Walk mode);
  // Reads the directory at an offset from the file's own base.
  void visit(const NalvoDngStream& source, TagModels models, uint64_t offset, ParentCode parent,
             Walk mode);
  void readDirectory(NalvoDngStream source, TagModels models, uint64_t offset, uint64_t base,
                     ParentCode parent, Walk mode) const;

  uint64_t base_ = 0;
  uint32_t magic_ = 0;
  std::optional<size_t> mainIndex_;
  std::optional<size_t> maskIndex_;
};

}  // namespace nalvo::dng
