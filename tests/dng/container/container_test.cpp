// The walk: headers, limits, and the choice of main image, mask and preview.
#include "dng/container/container.h"

#include "dng/container/parsed.h"

namespace nalvo::dng {
namespace {

using namespace test;

// Checks which directories a walk collects and which of them it picks as main image, mask and
// preview. Tests build a tree of directories, write it to bytes and parse it; this helper gives a
// directory a distinct width, by which the chosen one is recognised. Damage in an optional
// directory costs that directory, whereas an offset outside the file fails the walk. The short
// walks share the container's model but stop earlier.
DngDirectory directoryOf(SubFileType type, uint32_t width) {
  DngDirectory directory;
  directory.set(Tag::NewSubFileType, longs({static_cast<uint32_t>(type)}));
  return directory.set(Tag::ImageWidth, longs({width}));
}

// The position of IFD0's last entry in a little-endian file, which the builder writes last.
size_t lastEntryOf(const Bytes& file) { return file.size() - 4 - 12; }

TEST(Container, OnlyTheTiffMagicMakesADng) {
  const DngDirectory dng = dngWith({{Tag::XResolution, rationals({72, 1})}});
  EXPECT_TRUE(parsed(dng).isValidDng());
  EXPECT_EQ(parsed(dng).ifds[0].xResolution, 72);
  // These two magics are still walked: the first does not count as a DNG, and with the second even
  // the resolution of IFD0 goes unread. The files further down fail in parse() itself.
  EXPECT_FALSE(parsed(writeDng(dng, ByteOrder::Little, 0x4F52)).isValidDng());
  EXPECT_EQ(parsed(writeDng(dng, ByteOrder::Little, 85)).ifds[0].xResolution, 0);
  EXPECT_EQ(parsed(dngWith({{Tag::DngVersion, {}}})).mainIfd(), nullptr);

  for (const Bytes& file : {writeDng(dng, ByteOrder::Big, 43), Bytes{'I', 'M', 42, 0}}) {
    NalvoDngStream stream(file.data(), file.size());
    EXPECT_FALSE(Container().parse(stream));
  }
}

TEST(Container, OffsetsCountFromTheHeader) {
  Bytes file = writeDng(behind(previewDirectory(4, 4, 3, Compression::None), bayerDng(10, 8)));
  file.insert(file.begin(), 100, 0xFF);
  NalvoDngStream stream(file.data(), file.size());
  // The stream must stand on the header before parse(), because the offsets inside the file were
  // written as if the header were at 0. Counted from the stream's start, they would land 100 bytes
  // too early.
  stream.mPosition = 100;
  Container container;
  ASSERT_TRUE(container.parse(stream));
  EXPECT_EQ(container.exif.make, "Nalvo");
  EXPECT_EQ(container.ifds.at(1).imageWidth, 10U);
}

TEST(Container, VisitsSubIfdsBreadthFirstAndChoosesAmongThem) {
  DngDirectory ifd0 = dngWith({{Tag::NewSubFileType, {}}});
  ifd0.subIfds = {directoryOf(SubFileType::Preview, 1), directoryOf(SubFileType::Main, 2),
                  directoryOf(SubFileType::TransparencyMask, 3)};
  ifd0.subIfds[0].subIfds = {directoryOf(SubFileType::Main, 4),
                             directoryOf(SubFileType::Preview, 5)};
  Container container = parsed(ifd0);
  // IFD0, its three children and two grandchildren.
  ASSERT_EQ(container.ifds.size(), 6U);
  // Width 2 wins over width 4 because children come before grandchildren, and over IFD0 itself,
  // which is raw but carries no NewSubFileType.
  EXPECT_EQ(container.mainIfd()->imageWidth, 2U);
  EXPECT_EQ(container.maskIfd()->imageWidth, 3U);
  EXPECT_EQ(container.previewIfd()->imageWidth, 1U);
  EXPECT_EQ(container.previewIfd()->previewInfo.colorSpace, PreviewColorSpace::Gray);

  // Order alone no longer decides: with this compression the later preview of width 5 is preferred
  // to the earlier one of width 1.
  ifd0.subIfds[0].subIfds[1].set(Tag::Compression, shorts({34892}));
  EXPECT_EQ(parsed(ifd0).previewIfd()->imageWidth, 5U);
}

TEST(Container, AnUntaggedDirectoryIsTheMainImageOnlyWhenItIsRaw) {
  const DngDirectory raw = dngWith({{Tag::NewSubFileType, {}}});
  const DngDirectory thumbnail =
      previewDirectory(4, 4, 3, Compression::None).omit(Tag::NewSubFileType);
  Container container = parsed(behind(thumbnail, raw));
  EXPECT_EQ(container.mainIfd(), &container.ifds.at(1));
  // The thumbnail is untagged but not raw, and the raw directory is tagged as something other than
  // the main image, so neither qualifies.
  EXPECT_FALSE(
      parsed(behind(thumbnail, dngWith({{Tag::NewSubFileType, longs({1})}}))).isValidDng());
}

TEST(Container, LimitsCutTheWalkShortQuietly) {
  const DngDirectory small = directoryOf(SubFileType::Preview, 1);
  DngDirectory ifd0 = bayerDng(10, 8);
  ifd0.subIfds.assign(30, small);
  ifd0.chain.assign(12, small);
  ifd0.chain[1].subIfds.assign(30, small);
  const Container container = parsed(ifd0);
  // IFD0 and 21 of its 30 sub-IFDs; the chain stops at 10 of 12. The second chained directory has
  // the same limit of 21, and its sub-IFDs are stored under its own index in the chain.
  EXPECT_EQ(container.ifds.size(), 22U);
  EXPECT_EQ(container.chainedIfds.size(), 10U);
  EXPECT_EQ(container.chainedSubIfds.at(1).size(), 21U);
}

TEST(Container, DamagedOptionalDirectoriesAreSkipped) {
  // The second claim is 2^29 values of 8 bytes, or 2^32 bytes, a size that would wrap to 0 in 32
  // bits.
  for (const TagValue& damage : {claim(TagType{16}, 1), claim(TagType::Double, 1U << 29)}) {
    DngDirectory ifd0 = dngWith({{Tag{60000}, damage}});
    ifd0.chain.assign(2, directoryOf(SubFileType::Preview, 1));
    ifd0.chain[1].set(Tag{60000}, damage);
    ifd0.child(Tag::ExifIfd)
        .child(Tag::InteroperabilityIfd)
        .set(Tag::InteroperabilityIndex, ascii("R98"))
        .set(Tag{60000}, damage);
    const Container container = parsed(ifd0);
    EXPECT_TRUE(container.isValidDng());
    // Of the two chained directories just the undamaged first remains, while IFD0 survives the
    // same damage.
    EXPECT_EQ(container.chainedIfds.size(), 1U);
    // The directory is dropped whole: its readable index "R98" goes too.
    EXPECT_EQ(container.exif.interoperability.index, "");
  }
}

TEST(Container, AnEmptyEntryEndsItsDirectoryAndTheChain) {
  DngDirectory ifd0 = bayerDng(10, 8);
  ifd0.chain = {directoryOf(SubFileType::Preview, 1)};
  Bytes file = writeDng(ifd0);
  ASSERT_EQ(parsed(file).chainedIfds.size(), 1U);
  // The four bytes are the entry's tag and type. Once they are zero, the offset to the next
  // directory, which follows this entry, is not used either.
  std::fill_n(file.begin() + lastEntryOf(file), 4, 0);
  EXPECT_TRUE(parsed(file).chainedIfds.empty());
}

TEST(Container, ATagMayRepeatOnlySoOften) {
  constexpr uint16_t kFirstSpareTag = 60000;
  const auto widthAfter = [](uint16_t repeats) {
    DngDirectory ifd0 = bayerDng(10, 8);
    // Tags are keys of a map, so a repeated tag cannot be built directly. Distinct spare tags are
    // written first and then renamed to ImageWidth in the finished bytes, from the last entry
    // backwards.
    for (uint16_t i = 1; i <= repeats; ++i) ifd0.set(Tag(kFirstSpareTag + i), shorts({i}));
    Bytes file = writeDng(ifd0);
    const Bytes widthTag = shorts({static_cast<uint16_t>(Tag::ImageWidth)}).data;
    for (size_t i = 0; i < repeats; ++i) {
      std::ranges::copy(widthTag, &file[lastEntryOf(file) - 12 * i]);
    }
    return parsed(file).ifds[0].imageWidth;
  };
  EXPECT_EQ(widthAfter(3), 3U);
  // Each repeat replaces the width before it, so the result tells how many were read: three of
  // three, but 32 of 1000.
  EXPECT_EQ(widthAfter(1000), 32U);
}

TEST(Container, PrivateDirectoriesMustLieInTheFile) {
  for (const Tag tag : {Tag::ExifIfd, Tag::GpsIfd, Tag::KodakDcrPrivateIfd, Tag::KodakKdcPrivateIfd,
                        Tag::SubIfds}) {
    DngDirectory ifd0 = bayerDng(10, 8);
    ifd0.child(tag).set(Tag::Make, ascii("Other"));
    EXPECT_EQ(parsed(ifd0).exif.make, "Nalvo");
    // The offset points far past the end of the file.
    ifd0.set(tag, longs({1000000}));
    EXPECT_EQ(errorOf([&] { parsed(ifd0); }), DngErrorCode::BadFormat);
  }
}

TEST(Container, ShortWalksStopWhenTheyHaveWhatTheyNeed) {
  DngDirectory ifd0 = bayerDng(10, 8);
  ifd0.subIfds = {directoryOf(SubFileType::Preview, 1).set(Tag::Compression, shorts({7})),
                  directoryOf(SubFileType::Preview, 2)};
  ifd0.child(Tag::ExifIfd).set(Tag::Flash, shorts({1}));
  ifd0.child(Tag::GpsIfd).set(Tag::GpsStatus, ascii("A"));
  const auto walked = [&](bool (Container::*walk)(NalvoDngStream&)) {
    const Bytes file = writeDng(ifd0);
    NalvoDngStream stream(file.data(), file.size());
    Container container;
    EXPECT_TRUE((container.*walk)(stream));
    return container;
  };
  // IFD0 is the main image here, so the metadata walk needs no sub-IFD, and the preview walk
  // leaves the width of IFD0 unread.
  EXPECT_EQ(walked(&Container::parse_for_metadata).ifds.size(), 1U);
  EXPECT_EQ(walked(&Container::parse_preview).ifds.at(0).imageWidth, 0U);

  // With IFD0 no longer the main image, both walks must go on into the sub-IFDs.
  ifd0.set(Tag::NewSubFileType, longs({1}));
  const Container forPreview = walked(&Container::parse_preview);
  // The first sub-IFD satisfies the preview walk, so the second is not visited and the EXIF
  // directory stays unread.
  EXPECT_EQ(forPreview.ifds.size(), 2U);
  EXPECT_EQ(forPreview.exif.flash, kNotGiven);
  const Container forMetadata = walked(&Container::parse_for_metadata);
  EXPECT_EQ(forMetadata.ifds.size(), 3U);
  EXPECT_EQ(forMetadata.exif.flash, 1U);
  // The metadata walk reads the EXIF directory but leaves out GPS.
  EXPECT_EQ(forMetadata.exif.gps.status, "");
}

}  // namespace
}  // namespace nalvo::dng
