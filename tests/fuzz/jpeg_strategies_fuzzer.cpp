// Fuzzes regions, bands with mid-points, the parallel strategies and the scanline adaptor.
#include <cstdlib>

#include "fuzz/support/fuzzer.h"
#include "nalvo/probe.h"
#include "support/jpeg_fixtures.h"
#include "support/pictures.h"

namespace nalvo::fuzz {
namespace {

using test::outputSize;
using test::Source;
using test::SourceKind;

// Drives the JPEG decoding entry points with settings drawn from an input's choice bytes. runOne
// probes the file, drops what is no JPEG or exceeds this pixel limit, and draws a road; all roads
// but kLargeSource then share one Request of colour type, options and scaled size. Each road
// builds its own Source and decodes into a buffer cut to the size it asks for, so that a write
// past the end can show. makeSeeds spells choice bytes by position, so the order in which runOne
// and the roads draw them is part of what a seed means.
constexpr uint64_t kMostPixels = 600 * 1200;

// runOne takes a byte modulo kRoadCount, so kRoadCount must stay last and the values gapless.
// Reordering them sends recorded inputs down another road.
enum Road : uint8_t {
  kRegions,
  kBands,
  kContextBands,
  kParallel,
  kAdaptor,
  kLargeSource,
  kRoadCount
};

// `file` refers into the Input, which must outlive the Request. `width` and `height` are output
// sizes: already divided by sampleSize, and perhaps shifted by side() in runOne.
struct Request {
  const Bytes& file;
  uint32_t colorType;
  uint32_t options;
  uint32_t sampleSize;
  uint32_t width;
  uint32_t height;
};

// At least one byte, so that the buffer of an empty region has an address.
Bytes bufferFor(uint32_t colorType, uint32_t width, uint32_t height) {
  return Bytes(std::max<size_t>(outputSize(colorType, width, height), 1));
}

// Three of the seven entries are Memory, the first among them, so choices that have run out read
// from memory.
SourceKind chooseKind(Input& input) {
  return input.oneOf({SourceKind::Memory, SourceKind::Memory, SourceKind::Memory,
                      SourceKind::OwnedMemory, SourceKind::Path, SourceKind::Stream,
                      SourceKind::File});
}

DecRegion chooseRegion(Input& input, const Request& request) {
  // Scales a byte to 0..side + 2: for a side of 100, 128 gives 128 * 102 / 255 = 51 and 255 gives
  // 102. Position and size draw separate bytes, so a region may be empty, start outside the
  // picture or reach past its edge.
  const auto upTo = [&](uint32_t side) { return input.byte() * (side + 2) / 255; };
  return {1, upTo(request.width), upTo(request.height), request.width + 2 - upTo(request.width),
          request.height + 2 - upTo(request.height)};
}

void decodeRegion(Input& input, DecInfo* job, const Request& request) {
  const auto entry =
      input.oneOf({NALVODRUV_DecodeRegion, NALVODRUV_PDecodeRegion, NALVODRUV_P2DecodeRegion});
  const DecRegion region = chooseRegion(input, request);
  // Sized for the region as asked, even where it lies outside the picture, so an entry that writes
  // more than the region leaves the allocation.
  Bytes pixels = bufferFor(request.colorType, region.width, region.height);
  entry(job, pixels.data(), request.width, request.height, NALVO_PACK_PAIR(region.x, region.y),
        NALVO_PACK_PAIR(region.width, region.height), request.sampleSize);
}

void fuzzRegions(Input& input, const Request& request) {
  const Source source(request.file, chooseKind(input), request.colorType,
                      request.options | (input.flag() ? 0 : NALVO_OPTION_KEEP_STATE));
  // A clear flag runs the scan, so choices that have run out take this path too.
  if (!input.flag()) NALVODRUV_ScanHuffmanInfo(source.job());
  // Both decodes share one job but draw their own entry and region, so the second meets whatever
  // state the first left there.
  decodeRegion(input, source.job(), request);
  decodeRegion(input, source.job(), request);
}

// Mid-points as a caller would have stored them, one byte of them perhaps changed since.
void loadMidPoints(Input& input, DecInfo& job, const Request& request) {
  const Source recorder(request.file);
  // Both jobs get the same count, since the slots filled for the recorder are about to be read by
  // `job`.
  job.midPoints.count = recorder.job()->midPoints.count = input.number(0, 5);
  Bytes pixels = bufferFor(NALVO_COLOR_RGBA8888, request.width, request.height);
  NALVODRUV_DecodeJPEG(recorder.job(), pixels.data(), request.width, request.height);
  // A swap leaves each slot with one owner: the recorder goes away with what `job` held before.
  std::swap(job.midPoints.slots, recorder.job()->midPoints.slots);
  // Drawn before the null test below, so the choices that follow keep their positions whether or
  // not a mid-point was recorded. A change of 0 leaves the byte as it was.
  const int32_t offset = input.number(0, sizeof(MidPoint) - 1);
  const uint8_t change = input.byte();
  if (MidPoint* point = job.midPoints.slots[0]) reinterpret_cast<uint8_t*>(point)[offset] ^= change;
}

Bytes bandBuffer(const Request& request, Road road, uint32_t mode, uint32_t rows) {
  const bool planar = isYuv420(ColorType{request.colorType});
  // Context bands get spare rows beyond the band, whatever the mode: 16 rows make a buffer of 18,
  // or of 20 for planar output.
  if (road == kContextBands)
    return bufferFor(request.colorType, request.width, rows + (planar ? 4 : 2));
  // Only interleaved bands written at the buffer's start can share a buffer one band high. The
  // others need the full height: at 100 rows and bands of 16, that is 100 rows instead of 16.
  const bool oneBand = (mode & NALVO_BAND_AT_BUFFER_START) && !planar;
  return bufferFor(request.colorType, request.width,
                   oneBand ? std::min(rows, request.height) : request.height);
}

void fuzzBands(Input& input, const Request& request, Road road) {
  const Source source(request.file, chooseKind(input), request.colorType, request.options);
  DecInfo* job = source.job();
  if (road == kContextBands) loadMidPoints(input, *job, request);
  if (input.flag()) NALVODRUV_InitJPEGIter(job, nullptr, request.width, request.height);
  // Preparation may take several calls; the loop ends on success and on failure alike, and
  // decoding is tried after either.
  while (NALVODRUV_PrepareJPEGIter(job, request.width, request.height) == NALVO_BAND_MORE) {
  }

  // `%` binds tighter than `^`, so a choice of 0 yields NALVO_BAND_AT_BUFFER_START itself. Rows
  // are even, from 2 to 80.
  const uint32_t mode = input.byte() % 4 ^ NALVO_BAND_AT_BUFFER_START;
  const uint32_t rows = 2 * input.number(1, 40);
  Bytes band = bandBuffer(request, road, mode, rows);
  // The list is evaluated before the first pass, so both indexes are drawn ahead of the choices
  // inside the loop. On the kBands road the index matters only to NALVODRUV_GetJPEGMidPoint.
  for (const int32_t index : {input.number(1, 5), input.number(2, 4), 1}) {
    if (input.flag()) NALVODRUV_GetJPEGMidPoint(job, 1, index);
    int result = NALVO_BAND_MORE;
    // Allows 1 to 256 calls, 256 when the choice is 0. A low limit stops mid-picture, and the next
    // pass goes on from that unfinished job.
    for (int calls = 256 - input.byte(); calls > 0 && result == NALVO_BAND_MORE; --calls) {
      result = road == kBands ? NALVODRUV_DecodeJPEGIter(job, band.data(), request.width,
                                                         request.height, mode, rows)
                              : NALVODRUV_DecodeJPEGMidpIter4BDX(job, band.data(), request.width,
                                                                 request.height, mode, index, rows);
    }
  }
  // Set only after the bands, so that the region decode runs on a decoder that band decoding has
  // used. Without a kept decoder it is skipped.
  job->options |= NALVO_OPTION_KEEP_STATE;
  if (job->jpeg.keptDecoder) decodeRegion(input, job, request);
  if (input.flag()) NALVODRUV_AbortJPEGIter(job);
}

// Beyond memory errors, a reported success must not leave a row unwritten.
void fuzzParallel(Input& input, const Request& request) {
  const auto entry = input.oneOf({NALVODRUV_PDecodeJPEG, NALVODRUV_PDecodeJPEG,
                                  NALVODRUV_PDecodeJPEG_RST, NALVODRUV_PDecodeJPEG_No_RST});
  const Source source(request.file, chooseKind(input), request.colorType, request.options);
  DecInfo* job = source.job();
  ImageInfo info;
  // Called for what it does to the job; `info` is not read afterwards.
  NALVODRUV_Parser(job, &info);
  if (input.flag()) job->region = chooseRegion(input, request);
  Bytes pixels = job->region.enabled
                     ? bufferFor(request.colorType, job->region.width, job->region.height)
                     : bufferFor(request.colorType, request.width, request.height);
  // A set flag asks for 8 although width and height were computed for request.sampleSize, so size
  // and scale may disagree.
  const int32_t sampleSize = input.flag() ? 8 : static_cast<int32_t>(request.sampleSize);
  const bool decoded = entry(job, pixels.data(), request.width, request.height, sampleSize);

  // The check holds only for whole RGBA pictures without options whose output size is the
  // requested one; elsewhere untouched rows can be legitimate.
  const bool fillsAlpha = request.colorType == NALVO_COLOR_RGBA8888 && !job->region.enabled &&
                          request.options == 0 && job->outputWidth == request.width &&
                          job->outputHeight == request.height;
  // Looks at the first pixel's alpha in each row: for a width of 512 that is bytes 3, 2051, 4099
  // and so on.
  for (size_t alpha = 3; decoded && fillsAlpha && alpha < pixels.size();
       alpha += 4 * request.width) {
    if (pixels[alpha] != 255) std::abort();
  }
}

// Scanners only start on megabytes, so the end of the file is repeated until it has them. Whatever
// their guesses make of it, the pixels, or the failure, must be those of a single decoder.
void fuzzLargeSource(Input& input, const ImageInfo& info) {
  constexpr size_t kSourceBytes = 1'700'000;
  if (info.width < 512 || info.height < 512 || info.restartInterval != 0 || info.progressive)
    return;
  Bytes file = input.file();
  // Taken from the input, not from `file`, because growing `file` would invalidate a view of
  // itself. A file of 1000 bytes has a tail of 501, appended 3392 times to pass the limit.
  const ByteSpan tail = ByteSpan(input.file()).last(file.size() / 2 + 1);
  while (file.size() < kSourceBytes) file.insert(file.end(), tail.begin(), tail.end());

  const uint32_t sampleSize = input.oneOf<uint32_t>({8, 4, 16});
  const test::JpegRequest request = {(info.width + sampleSize / 2) / sampleSize,
                                     (info.height + sampleSize / 2) / sampleSize};
  // Each entry gets a fresh Source, so neither sees the other's state. bufferFor never returns an
  // empty buffer, so empty Bytes can only mean failure, and two failures compare equal.
  const auto decode = [&](auto entry) {
    const Source source(file);
    ImageInfo probed;
    NALVODRUV_Parser(source.job(), &probed);
    Bytes pixels = bufferFor(request.colorType, request.width, request.height);
    return entry(source.job(), pixels.data(), request.width, request.height) ? pixels : Bytes{};
  };
  // The wrapper supplies the fifth argument, so that both entries fit the four-argument call in
  // `decode`.
  const Bytes parallel = decode([](auto... args) { return NALVODRUV_PDecodeJPEG(args..., 8); });
  if (parallel != decode(NALVODRUV_DecodeJPEG)) std::abort();
}

void fuzzAdaptor(Input& input, const Request& request, const ImageInfo& info) {
  const Source source(request.file, chooseKind(input), request.colorType, request.options);
  DecInfo* job = source.job();
  NALVODRUV_SetDecMode(job, input.number(0, 4));
  if (!NALVODRUV_SkiaInitializeJPEG(job, request.sampleSize) || job->imageWidth != info.width)
    return;
  // Uses the output size that initialization stored in the job; the Request's own width and height
  // play no part on this road.
  Bytes pixels = bufferFor(request.colorType, job->outputWidth, job->outputHeight);
  NALVODRUV_SkiaDecodeJPEG(job, pixels.data(), request.sampleSize);
}

// Few bytes for many pixels, as the parallel strategies need 512 x 512 at least.
Bytes makeLargeFlatJpeg(uint32_t height, const std::string& switches) {
  Bytes pixels(size_t{512} * height * 3);
  // Colour changes only every 64 rows: row 0 is 0, 60, 120 and row 64 is 23, 83, 143. The cast
  // wraps, so in row 640 the third sample, 350, becomes 94.
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<uint8_t>(i / 3 / 512 / 64 * 23 + i % 3 * 60);
  return test::compressJpeg(pixels, 512, height, 3, "-optimize " + switches);
}

// Dense data that may be repeated at will: it has no end marker, and no DC difference but 0.
Bytes makeEndlessJpeg() {
  // A step of 255 for DC and 1 for the other 63 coefficients. Samples squeezed to 96..159 average
  // near 128, so DC rounds to 0 while the noise fills the rest.
  std::string table = "255";
  for (int i = 1; i < 64; ++i) table += " 1";
  const test::TempFile tables(Bytes(table.begin(), table.end()));
  Bytes pixels = test::randomBytes(size_t{512} * 8 * 3);
  for (uint8_t& sample : pixels) sample = 96 + sample / 4;
  Bytes jpeg = test::compressJpeg(pixels, 512, 8, 3,
                                  "-optimize -sample 1x1 -qslots 0 -qtables " + tables.path());
  // The height field lies 5 bytes behind the start of the marker: marker 2, length 2, precision 1.
  // The frame now claims 1120 rows but holds data for 8; 512 * 1120 = 573,440 pixels stay below
  // kMostPixels.
  storeBe16(&jpeg[test::findMarker(jpeg, Marker::Sof0) + 5], 1120);
  jpeg.resize(jpeg.size() - 2);
  return jpeg;
}

}  // namespace

void makeSeeds(Seeds& seeds) {
  std::vector<Bytes> files;
  for (const char* switches :
       {"", "-sample 1x1 -restart 3B", "-sample 2x1 -progressive", "-progressive -restart 1",
        "-grayscale -sample 2x2", "-sample 1x3", "-rgb"}) {
    files.push_back(test::makeJpeg(275, 83, std::string("-quality 30 -optimize ") + switches));
  }
  // files[0] and files[1] are used by position from here on, so new kinds belong behind them.
  files.push_back(test::transcodeWithScans(files[0], "0; 1 2;"));
  files.push_back(test::makeFourComponentJpeg(40, 70, test::FourComponents::Ycck420));
  Bytes thumbnail = {'J', 'F', 'X', 'X', 0, 0x10};
  thumbnail.insert(thumbnail.end(), files[1].begin(), files[1].end());
  files.push_back(
      test::withExifOrientation(test::withSegment(files[0], Marker::App0, thumbnail), 6));
  for (const Bytes& file : files) {
    seeds.add(file);
    // The eighth byte, 3, is the first one drawn after the source kind: it starts the iterator for
    // kBands, asks for 3 mid-points for kContextBands and picks mode 3 for kAdaptor.
    for (const Road road : {kBands, kContextBands, kAdaptor})
      seeds.add(file, Bytes{road, 0, 0, 0, 0, 0, 0, 3});
  }
  for (const char* switches : {"", "-restart 1", "-restart 5B -sample 2x1"}) {
    seeds.add(makeLargeFlatJpeg(656, switches), Bytes{kParallel});
    seeds.add(makeLargeFlatJpeg(520, switches), Bytes{kParallel, 0, 0, 3});
  }
  seeds.add(makeEndlessJpeg(), Bytes{kLargeSource, 0});
  seeds.add(makeEndlessJpeg(), Bytes{kLargeSource, 1});
  const test::TempFile small(files[1]);
  const Bytes withExif =
      test::runTool("exiftool -Make=x '-ThumbnailImage<=" + small.path() + "' -", files[0]);
  // The length is explicit because the text contains zero bytes: 14 + 12 = 26.
  constexpr std::string_view kResource{
      "resource list\0"
      "8BIM\x04\x0C\0\0\0\0\0\x1C",
      26};
  // Traced through runOne: bands, first colour type, option 0x2, sample size 4, sides unchanged,
  // Memory, and a set flag that starts the iterator.
  const Bytes thumbnailChoices = {kBands, 0, 4, 2, 0, 0, 0, 1};
  seeds.add(withExif, thumbnailChoices);
  seeds.add(test::withSegment(files[0], Marker::App13, Bytes(kResource.begin(), kResource.end())),
            thumbnailChoices);
  seeds.addCorpus("jpeg", "", 8192);
}

void runOne(Input& input) {
  if (input.file().empty()) return;
  ImageInfo info = {};
  const bool isJpeg = NALVODRUV_Parser(Source(input.file()).job(), &info) == NALVO_IMAGE_JPEG;
  if (!isJpeg || uint64_t{info.width} * info.height > kMostPixels) return;

  const auto road = static_cast<Road>(input.byte() % kRoadCount);
  // Leaves before the common choices are drawn, so this road's second byte is its sample size.
  if (road == kLargeSource) return fuzzLargeSource(input, info);
  const uint32_t colorType = input.oneOf<uint32_t>({7, 0, 2, 3, 4, 5, 8, 9, 14, 15, 17, 18, 19});
  const uint32_t options =
      input.oneOf<uint32_t>({0, 0, 0, 0, 0x2, 0x4, 0x8, 0x100, 0x300, 0x700, 0x1000, 0x2000});
  const uint32_t sampleSize = input.oneOf<uint32_t>({1, 2, 4, 8, 16, 32, 3, 64});
  const auto side = [&](uint32_t ofImage) {
    const int32_t change = input.oneOf({0, 0, 0, 0, -1, 1, -9, 30});
    // Rounds to nearest: 275 at sample size 4 gives 277 / 4 = 69. A change below zero wraps the
    // unsigned sum, which max reads as signed again: 1 - 9 becomes -8, then 1.
    return static_cast<uint32_t>(
        std::max<int32_t>((ofImage + sampleSize / 2) / sampleSize + change, 1));
  };
  const Request request = {input.file(), colorType,        options,
                           sampleSize,   side(info.width), side(info.height)};

  if (road == kRegions) fuzzRegions(input, request);
  if (road == kBands || road == kContextBands) fuzzBands(input, request, road);
  if (road == kParallel) fuzzParallel(input, request);
  if (road == kAdaptor) fuzzAdaptor(input, request, info);
}

}  // namespace nalvo::fuzz
