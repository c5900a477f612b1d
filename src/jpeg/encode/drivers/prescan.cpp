// Counting a picture's symbols. Bands start at restart markers, where the DC predictions start
// afresh anyway, so their counts add up to those of the whole.
#include "jpeg/encode/drivers/prescan.h"

#include <functional>

#include "jpeg/encode/drivers/bands.h"
#include "jpeg/encode/entropy/optimal_table.h"
#include "jpeg/encode/pipeline/compress.h"
#include "jpeg/encode/pipeline/setup.h"
#include "jpeg/encode/state/log.h"
#include "jpeg/encode/state/tracked_memory.h"

namespace nalvo::encode {
namespace {

// Runs the baseline coder over the picture to count its Huffman symbols, then builds tables that
// fit those counts. One path counts the picture as a single band, and the other spreads it over up
// to four threads and falls back to the first for low pictures. Each band has its own counters, so
// the threads need no locks, and buildTables adds them up on the caller's thread.
constexpr int32_t kScanThreads = 4;

void addCounts(SymbolCounts& sum, const SymbolCounts& part) {
  std::ranges::transform(sum, part, sum.begin(), std::plus());
}

// Builds the tables from the bands' counts. A gray picture has none for chroma, which stay empty.
bool buildTables(std::span<EncScanBand> bands, EncOption& option) {
  // The option is written only when all bands were counted, so a failed pass leaves its tables as
  // they were.
  if (!std::ranges::all_of(bands, &EncScanBand::result)) return false;
  for (const bool isDc : {true, false}) {
    for (size_t number = 0; number < kHuffmanTableCount; ++number) {
      // Starts from zero for each table, so that counts of one class or number do not leak into
      // the next.
      SymbolCounts sum{};
      for (EncScanBand& band : bands) addCounts(sum, band.counts.of(isDc)[number]);
      druv_jpeg_gen_optimal_table(nullptr, &option.tables.of(isDc)[number], sum.data());
    }
  }
  return true;
}

}  // namespace

int ruv_get_scanning_huffman_with_ptr(const RawInfo* raw, int32_t quality,
                                      uint64_t* const* dcCounts, uint64_t* const* acCounts) {
  // The copy also takes any error from the set-up, so the caller's record does not show why
  // counting failed.
  RawInfo baseline = *raw;
  baseline.progressive = 0;
  const EncDest nowhere = EncDest::toMemory(nullptr, 0);
  const EncOption option = EncOption::withQuality(quality);
  const OwnedEncoder encoder(__ruv_jpeg_enc_initiaize(&baseline, &nowhere, &option));
  if (!encoder) return kEncodeLog.failPrinting(0, "ruv_encode_jpeg : ruv_EJpgInitiaize Fail!!\n");
  // Has to be set, along with the counters, before any row is processed.
  encoder->gathersStatistics = true;
  encoder->counters = {{dcCounts[0], dcCounts[1]}, {acCounts[0], acCounts[1]}};
  if (processAllRows(*encoder)) return 1;
  return kEncodeLog.failPrinting(0, "ruv_encode_jpeg : __ruv_jpeg_enc_process_image_data Fail!!\n");
}

void* _ruv_thread_scan_huffman(void* band) {
  // The names bind by position, so they must follow the member order of EncScanBand. Binding by
  // reference puts the result and counts into the job itself.
  auto& [raw, quality, result, counts] = *static_cast<EncScanBand*>(band);
  uint64_t* const dc[] = {counts.dc[0].data(), counts.dc[1].data()};
  uint64_t* const ac[] = {counts.ac[0].data(), counts.ac[1].data()};
  result = ruv_get_scanning_huffman_with_ptr(&raw, quality, dc, ac);
  return nullptr;
}

int ruv_get_scanning_huffman(const RawInfo* raw, int32_t quality, EncOption* option) {
  if (raw == nullptr || option == nullptr) return 0;
  EncScanBand whole = {*raw, quality, 0, {}};
  _ruv_thread_scan_huffman(&whole);
  return buildTables({&whole, 1}, *option);
}

int ruv_multi_scanning_huffman(const RawInfo* raw, int32_t quality, EncOption* option) {
  if (raw == nullptr || option == nullptr) return 0;
  if (raw->height < kLeastParallelHeight) return ruv_get_scanning_huffman(raw, quality, option);
  const InputLayout* layout = findLayout(raw->colorType);
  // These checks come before the cutting, which derives each band from the picture's layout and
  // pixels. NV12 and NV21 pictures that reach this point get no tables.
  if (layout == nullptr || layout->type == ColorType::Nv12 || layout->type == ColorType::Nv21 ||
      !isEncodableSize(raw->width, raw->height) || !hasPixels(*raw)) {
    return 0;
  }
  const auto bands =
      makeBandJobs<EncScanBand>(*raw, *layout, BandPlan::ofCount(raw->height, kScanThreads));
  if (!bands) return 0;
  for (EncScanBand& band : bands) band.quality = quality;
  runOnThreads<kScanThreads>(bands.span(), _ruv_thread_scan_huffman);
  return buildTables(bands.span(), *option);
}

}  // namespace nalvo::encode
