// write_dngs FOLDER: the DNG files of the Java tests, all of 96 x 64 raw pixels.
#include "support/dng_builder.h"

using namespace nalvo::test;
using nalvo::dng::Tag;
using nalvo::dng::TagType;

namespace {

// Three DNG files are written into the folder given as the only argument. All have the same raw
// size and differ in their default crop; the camera file also has a preview in front and
// descriptive tags.
DngDirectory cropped(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  return bayerDng(96, 64)
      .set(Tag::DefaultCropOrigin, longs({x, y}))
      .set(Tag::DefaultCropSize, longs({width, height}));
}

DngDirectory likeACamera() {
  DngDirectory dng = behind(previewDirectory(48, 32), cropped(4, 2, 88, 60));
  dng.set(Tag::Make, ascii("Caméra 📷"))
      .set(Tag::Model, ascii("Model 7"))
      .set(Tag::Artist, ascii("Ren\xE9 \xED\xA0\x80"))
      .set(Tag::Orientation, shorts({6}))
      .set(Tag::MakerNoteSafety, shorts({1}))
      .set(Tag::Xmp, bytes({'<', 'x', 'm', 'p', '/', '>'}));
  dng.child(Tag::ExifIfd)
      .set(Tag::FNumber, rationals({28, 10}))
      .set(Tag::IsoSpeedRatings, shorts({400}))
      .set(Tag::LensModel, ascii("Lens 35"))
      .set(Tag::ImageUniqueId, ascii("000102030405060708090A0B0C0D0E0F"))
      .set(Tag::MakerNote, bytes({9, 8, 7, 6, 5}, TagType::Undefined));
  return dng;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  writeFile(folder + "/camera.dng", writeDng(likeACamera()));
  // From 16, 8 this crop reaches 112 x 72, past the right and bottom edges.
  writeFile(folder + "/overhanging.dng", writeDng(cropped(16, 8, 96, 64)));
  // Starts at column 100, beyond all 96.
  writeFile(folder + "/beyond.dng", writeDng(cropped(100, 8, 16, 16)));
}
