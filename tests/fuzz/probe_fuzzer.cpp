// The probes and the EXIF readers.
#include "core/exif/exif.h"
#include "core/probe/probe.h"
#include "fuzz/support/fuzzer.h"
#include "support/jpeg_fixtures.h"

namespace nalvo::fuzz {
namespace {

using test::SourceKind;

// Runs probes over one job, then EXIF readers over the raw bytes. runOne opens the input through
// one of four source kinds and calls runProbes only if that gave a job; runDirectoryReaders needs
// none. Both draw from the same choices, so the seeds that aim at a directory offset depend on
// what runProbes has drawn before.
void runProbes(DecInfo* job, Input& input) {
  ImageInfo info{};
  NALVODRUV_Parser(job, &info);
  NALVODRUV_JpgParser(job, &info);
  NALVODRUV_SimpleParserGIF(job, &info, input.number(-1, 100));
  DRUVJ_GetEOIOffset(job->io, &info);
  DRUVJ_GetJPEGResolution(input.file().data(), input.file().size(), &info.width, &info.height);
  DRUVJ_DestroyExifInfo(DRUVJ_CreatExifInfo(job));

  ScopedReader reader;
  ExifInfo exif{};
  if (!reader.open(*job->io)) return;
  // Each reader moves the position, so each is preceded by its own seek to 0 and skipped if that
  // fails.
  if (reader.seek(0)) DRUV_ParseJPEGOffset(job, &reader, nullptr);
  if (reader.seek(0)) DRUVJ_GetTiffInfo(&reader, &exif);
  if (reader.seek(0)) DRUVJ_ReadTiffInfo(job, &reader, input.file().size(), nullptr);
}

// Takes the file as an APP1 segment, and as a TIFF block with a directory anywhere.
void runDirectoryReaders(Input& input) {
  const Bytes& file = input.file();
  DRUVJ_DestroyExifInfo(DRUVJ_CreatExifInfoUseExifBuffer(file.data(), file.size()));

  const ExifInfoPtr exif(allocateRecord<ExifInfo>().release());
  // The GPS reader writes into this record, so it has to be attached before the calls below.
  exif->gps = allocateRecord<GpsInfo>().release();
  const bool littleEndian = input.flag();
  // 1001 values take two choice bytes, the low one first.
  const uint32_t offset = input.number(0, 1000);
  DRUVJ_ReadExifIFDInfo(file.data(), offset, file.size(), littleEndian, exif.get());
  DRUVJ_ReadGpsIFDInfo(file.data(), offset, file.size(), littleEndian, exif->gps);
}

}  // namespace

void makeSeeds(Seeds& seeds) {
  for (const char* folder : {"jpeg", "jpeg-damaged", "bmp"}) seeds.addCorpus(folder, "", 4000);
  seeds.addCorpus("gif", ".gif", 1000);
  seeds.addCorpus("png", "08.png", 300);
  seeds.add(Bytes{0, 0, 0x81, 0, 2, 0, 0, 0});

  const Bytes jpeg = test::runTool(
      "exiftool -ExifByteOrder=MM -Orientation#=6 -ISO=200 -FNumber=2 -DateTimeOriginal=now"
      " -GPSLatitude=1.5 -GPSLatitudeRef=S -GPSMapDatum=WGS-84 -GPSProcessingMethod=GPS -",
      test::makeJpeg(8, 8));
  seeds.add(jpeg);
  const ByteSpan segment = ByteSpan(jpeg).subspan(test::findMarker(jpeg, Marker::App1));
  seeds.add(segment);
  // Skips the marker (2), the length (2) and the EXIF signature (6), leaving the block whose start
  // directory offsets count from.
  const ByteSpan block = segment.subspan(10);
  // The four choices are Memory, a GIF argument of -1, big-endian to match the MM order above, and
  // the offset's low byte. Offsets run from 8 to 248, so some seed starts at each even position
  // there.
  for (uint8_t offset = 8; offset < 250; offset += 2) seeds.add(block, Bytes{0, 0, 0, offset});
}

void runOne(Input& input) {
  const auto kind = input.oneOf(
      {SourceKind::Memory, SourceKind::OwnedMemory, SourceKind::Stream, SourceKind::Trickle});
  const test::Source source(input.file(), kind);
  if (source.job()) runProbes(source.job(), input);
  runDirectoryReaders(input);
}

}  // namespace nalvo::fuzz
