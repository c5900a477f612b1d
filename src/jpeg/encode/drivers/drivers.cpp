// One driver under ten names.
#include "jpeg/encode/drivers/drivers.h"

#include <utility>

#include "core/replacing_file.h"
#include "jpeg/encode/drivers/prescan.h"
#include "jpeg/encode/markers/segments.h"
#include "jpeg/encode/pipeline/compress.h"
#include "jpeg/encode/pipeline/passes.h"
#include "jpeg/encode/pipeline/setup.h"
#include "jpeg/encode/state/log.h"
#include "jpeg/encode/state/tracked_memory.h"
#include "nalvo/os.h"

namespace nalvo::encode {
namespace {

// Encodes a whole picture or one band into a block, a file or a callback through one shared path.
// An entry point checks its arguments and builds a destination, requestFor trims the request to
// what that entry honours, and run creates the encoder and writes the stream. The encoder works on
// its own copy of the destination, which run copies back so that the buffer, length and failure
// reach the caller. The forms that take a quality build an EncOption and pass it to their fuller
// form.
constexpr int64_t kSmallestBlock = 2048;

// How much of what a RawInfo can ask for a driver follows.
enum class Follows : uint8_t { PixelsOnly, CodingChoices, CodingChoicesAndBands };

struct Driver {
  Follows follows;
  const char* name;
  int site;
  const char* creationFailure = "pJEInfo fail!!";
};

// Works on a copy, so the caller's record keeps its wishes. The order matters: isBand is settled
// first, because the later lines depend on it. A progressive request marked as a band stays a band
// and loses progressive under CodingChoicesAndBands, but under CodingChoices it loses the band
// mark and stays progressive.
RawInfo requestFor(const Driver& driver, RawInfo raw) {
  if (driver.follows != Follows::CodingChoicesAndBands) raw.isBand = 0;
  if (!raw.isBand) raw.continuesBand = raw.moreBands = 0;
  if (driver.follows == Follows::PixelsOnly || raw.isBand) raw.progressive = raw.optimalHuffman = 0;
  if (raw.progressive) raw.optimalHuffman = 0;  // each of its scans gets its own tables anyway
  return raw;
}

void writeStream(JEInfo& encoder, const RawInfo& request) {
  if (request.progressive) {
    if (writeStreamStart(encoder) && processAllRows(encoder)) writeProgressiveScans(encoder);
    // Runs even when the start or the rows failed, so progressive state is released on each path.
    njpeg_enc_release_prog_info(&encoder);
  } else if (request.continuesBand || __ruv_jpeg_enc_make_header(&encoder)) {
    // A continuing band gets no header, because the first band already carries it.
    processAllRows(encoder);
  }
  // Only the last band may end with EOI, or a decoder would stop before the bands that follow.
  if (request.moreBands) {
    __ruv_jpeg_enc_make_without_end_mark(&encoder);
  } else {
    __ruv_jpeg_enc_make_end_mark(&encoder);
  }
}

// Leaves `dest` as the encode did, with its file still open.
void run(const Driver& driver, RawInfo& raw, EncDest& dest, EncOption& option) {
  RawInfo request = requestFor(driver, raw);
  // The counting pass puts its tables into the caller's option, where they stay after the encode.
  // If counting fails, the option is unchanged and the encode goes on with it.
  if (request.optimalHuffman &&
      ruv_get_scanning_huffman(&request, static_cast<int32_t>(option.quality), &option)) {
    option.hasOptimalTables = 1;
  }
  if (const OwnedEncoder encoder{__ruv_jpeg_enc_initiaize(&request, &dest, &option)}) {
    encoder->exif = request.exif;
    writeStream(*encoder, request);
    dest = encoder->output;
  } else {
    logReason(driver.name, driver.creationFailure, driver.site);
    // Without an encoder the destination has seen no failure, so the reason is fetched from the
    // request's copy.
    dest.fail(static_cast<NalvoEncodeError>(request.error));
  }
}

int runIntoBlock(const Driver& driver, RawInfo& raw, uint8_t*& block, int64_t& capacity,
                 EncOption& option) {
  EncDest dest = EncDest::toMemory(block, capacity);
  run(driver, raw, dest, option);
  const int result = reportOutcome(raw, dest);
  handBackBlock(dest, block, capacity);
  return result;
}

}  // namespace

int reportOutcome(RawInfo& raw, const EncDest& dest) {
  // Success leaves raw.error untouched, so an older value in it is not cleared.
  if (!dest.ok()) raw.error = dest.failure;
  return dest.ok();
}

int keepIfWhole(ReplacingFile& file, RawInfo& raw, EncDest& dest) {
  // A good encode whose file cannot be kept becomes a failure here, which is why this precedes the
  // report.
  if (!file.keep(dest.ok())) dest.fail(NALVO_ENCODE_FILE_FAILED);
  return reportOutcome(raw, dest);
}

void handBackBlock(const EncDest& dest, uint8_t*& block, int64_t& capacity) {
  block = dest.buffer;
  // A 65,536-byte block that receives a 20,000-byte stream comes back with 20,000, so a caller who
  // reuses the block must remember its real size.
  capacity = dest.ok() ? dest.total : dest.capacity;
}

int ruv_enc_jpeg_to_buffer_ex(RawInfo* raw, uint8_t** block, int64_t* capacity, EncOption* option) {
  constexpr Driver kDriver = {Follows::CodingChoicesAndBands, "ruv_enc_jpeg_to_buffer_ex", 742,
                              "initiaize fail!!"};
  return raw && block && capacity && option &&
         runIntoBlock(kDriver, *raw, *block, *capacity, *option);
}

int ruv_enc_jpeg_to_buffer(RawInfo* raw, uint8_t** block, int64_t* capacity, int32_t quality) {
  if (!raw || !block || !capacity) return 0;
  if (*capacity < 0) {
    raw->error = NALVO_ENCODE_NEGATIVE_CAPACITY;
    return kEncodeLog.fail(0, "ruv_enc_jpeg_to_buffer", 683);
  }
  EncDest dest = EncDest::toMemory(*block, *capacity);
  // A block smaller than 2048 bytes is grown first, and the caller's pointer and capacity must
  // follow because growing can move it.
  if (dest.capacity < kSmallestBlock) {
    kEncodeLog.site("ruv_enc_jpeg_to_buffer", 690);
    if (!dest.growTo(kSmallestBlock)) return reportOutcome(*raw, dest);
    *block = dest.buffer;
    *capacity = dest.capacity;
  }
  EncOption option = EncOption::withQuality(quality);
  return ruv_enc_jpeg_to_buffer_ex(raw, block, capacity, &option);
}

int ruv_enc_jpeg_to_file_ex(RawInfo* raw, const char* path, EncOption* option) {
  if (!raw || !option) return 0;
  ReplacingFile file;
  if (!file.open(path)) {
    raw->error = NALVO_ENCODE_FILE_FAILED;
    return kEncodeLog.fail(0, "ruv_enc_jpeg_to_file_ex", 1012);
  }
  EncDest dest = EncDest::toFile(file.stream());
  run({Follows::CodingChoices, "ruv_enc_jpeg_to_file_ex", 1037}, *raw, dest, *option);
  return keepIfWhole(file, *raw, dest);
}

int ruv_enc_jpeg_to_file(RawInfo* raw, const char* path, int32_t quality) {
  EncOption option = EncOption::withQuality(quality);
  return ruv_enc_jpeg_to_file_ex(raw, path, &option);
}

int ruv_enc_jpeg_to_stream_ex(RawInfo* raw, NalvoEncodeCallback callback, EncOption* option,
                              void* context) {
  if (!raw || !callback || !option) return 0;
  EncDest dest = EncDest::toStream(callback, context);
  run({Follows::PixelsOnly, "ruv_enc_jpeg_to_stream_ex", 1168}, *raw, dest, *option);
  return reportOutcome(*raw, dest);
}

int ruv_enc_jpeg_to_buffer_ex_full_buffer(RawInfo* raw, EncDest* dest, EncOption* option) {
  constexpr Driver kDriver = {Follows::PixelsOnly, "ruv_enc_jpeg_to_buffer_ex_full_buffer", 1259};
  // The buffer and capacity are passed by reference and therefore updated in the caller's
  // destination. Its other fields, the failure among them, stay as they were.
  return raw && dest && option &&
         runIntoBlock(kDriver, *raw, dest->buffer, dest->capacity, *option);
}

int ruv_enc_jpeg_to_buffer_full_buffer(RawInfo* raw, EncDest* dest, int32_t quality) {
  EncOption option = EncOption::withQuality(quality);
  return ruv_enc_jpeg_to_buffer_ex_full_buffer(raw, dest, &option);
}

int ruv_enc_jpeg_to_file_ex_full_buffer(RawInfo* raw, EncDest* dest, EncOption* option) {
  if (!dest) return 0;
  // Taking the file out of the caller's destination makes this function its only owner, so it is
  // closed once on either path and no stale handle stays behind.
  EncDest own = EncDest::toFile(std::exchange(dest->file, nullptr));
  if (!raw || !option) {
    own.closeFile();
    return 0;
  }
  run({Follows::PixelsOnly, "ruv_enc_jpeg_to_file_ex_full_buffer", 1344}, *raw, own, *option);
  own.closeFile();
  return reportOutcome(*raw, own);
}

int ruv_enc_jpeg_to_file_full_buffer(RawInfo* raw, EncDest* dest, int32_t quality) {
  EncOption option = EncOption::withQuality(quality);
  return ruv_enc_jpeg_to_file_ex_full_buffer(raw, dest, &option);
}

}  // namespace nalvo::encode

int ruv_enc_jpeg_to_stream(RawInfo* raw, NalvoEncodeCallback callback, int32_t quality,
                           void* context) {
  auto option = nalvo::encode::EncOption::withQuality(quality);
  // A null context is refused here, although the fuller form accepts one.
  return context && ruv_enc_jpeg_to_stream_ex(raw, callback, &option, context);
}
