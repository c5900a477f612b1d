// The MCU geometry and the tables of a scan, and the iMCU decoders that suit the output plan.
#include "jpeg/setup/scan_setup.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "core/log.h"
#include "jpeg/entropy/huffman.h"
#include "jpeg/entropy/imcu_decoders.h"
#include "jpeg/entropy/imcu_geometry.h"
#include "jpeg/entropy/scan_info.h"
#include "jpeg/entropy/stream_state.h"

namespace nalvo::jpeg {
namespace {

constexpr uint32_t kSampleRowAlignment = 64;
constexpr uint8_t kMidGray = 128;

bool isProgressiveSingle(const JpegInfo& jpeg) {
  return jpeg.frame.isProgressive() && !jpeg.scan.isInterleaved();
}

// In a scan of one component an MCU is a single block, so MCUs are counted in that component's own
// blocks, and one iMCU row spans v rows of them. Luma with v 2 that is scanned alone has
// mcuRowsPerImcu 2; an interleaved scan has 1, with h x v blocks from each component.
void deriveMcuGeometry(const Frame& frame, Scan& scan) {
  const bool interleaved = scan.isInterleaved();
  const ComponentInfo& first = frame.components[scan.components[0].index];
  scan.mcusPerRow = interleaved ? frame.mcuColumns() : first.widthInBlocks;
  scan.mcuRows = interleaved ? frame.imcuRows() : first.heightInBlocks;
  scan.mcuRowsPerImcu = interleaved ? 1 : first.v;
  for (ScanComponent& component : std::span(scan.components).first(scan.componentCount)) {
    component.blocksAcross = interleaved ? frame.components[component.index].h : 1;
    component.blocksDown = interleaved ? frame.components[component.index].v : 1;
  }
}

// Some writers number their tables from 1 but refer to them from 0.
void fillLowQuantSlots(CodingTables& tables) {
  auto* lowest = std::ranges::find_if(tables.quant, [](auto& table) { return table.has_value(); });
  // Slots above the lowest table are left alone: with tables in 1 and 3, slot 0 gets the table of
  // 1 and slot 2 stays empty. Without any table nothing changes.
  if (lowest != tables.quant.end()) std::fill(tables.quant.begin(), lowest, *lowest);
}

// The first scan that holds a component settles its quantizers; a table that is redefined later
// does not replace them. A failure here leaves no log line.
bool latchQuantizers(JpegInfo& jpeg, ComponentInfo& component) {
  if (component.quantizers) return true;
  if (component.quantTableNumber >= kTableSlots) return false;
  // A reference to the slot, not a copy, so the lines below see what fillLowQuantSlots puts there.
  const auto& table = jpeg.tables.quant[component.quantTableNumber];
  if (!table && !isProgressiveSingle(jpeg)) fillLowQuantSlots(jpeg.tables);
  component.quantizers = table;
  return table.has_value();
}

bool deriveTable(JpegInfo& jpeg, TableClass tableClass, uint32_t number) {
  DerivedTables& tables = jpeg.entropy.tables;
  auto& slots = tableClass == TableClass::Dc ? tables.dc : tables.ac;
  const auto prepare =
      isProgressiveSingle(jpeg) ? DRUVJ_P_PrepareDerivedTbl : DRUVJ_PrepareDerivedTbl;
  // The range test has to come first, because the call indexes the slots with a number read from
  // the file.
  return number < kTableSlots && prepare(&jpeg, tableClass, number, &slots[number], &jpeg.entropy);
}

// Both tables must be derived before the block entries are filled, as the entries take their
// values from the derived ones.
Status addComponent(JpegInfo& jpeg, uint32_t place, const char* logName) {
  Scan& scan = jpeg.scan;
  const ScanComponent& component = scan.components[place];
  if (!latchQuantizers(jpeg, jpeg.frame.components[component.index])) return Status::Error;
  if (!deriveTable(jpeg, TableClass::Dc, component.dcTableNumber)) {
    return kJpegLog.fail(Status::Error, logName, scan.isInterleaved() ? 17269 : 17153);
  }
  if (!deriveTable(jpeg, TableClass::Ac, component.acTableNumber)) {
    return kJpegLog.fail(Status::Error, logName, scan.isInterleaved() ? 17275 : 17158);
  }

  const uint32_t count = component.blocksAcross * component.blocksDown;
  // Checked before the fill, which would otherwise write past the blocks of the largest MCU.
  if (scan.blocksInMcu + count > kMaxBlocksInMcu) {
    return kJpegLog.fail(Status::Error, logName, 17280);
  }
  const DerivedTables& tables = jpeg.entropy.tables;
  // One equal entry for each block of the component, in decoding order. With 2 by 2 luma and two 1
  // by 1 chroma components, luma takes entries 0 to 3 and chroma 4 and 5. The last member is the
  // place in the scan, not the index in the frame.
  std::fill_n(&jpeg.entropy.blocks[scan.blocksInMcu], count,
              BlockCoding{tables.dc[component.dcTableNumber], tables.ac[component.acTableNumber],
                          tables.acSkip[component.acTableNumber], place});
  scan.blocksInMcu += count;
  return Status::Ok;
}

// Entropy decoding can start afresh only at a restart, so the first MCU needed is moved back to
// the start of its interval. With iMCU row 3, one MCU row in each, 10 MCUs per row and an interval
// of 8, MCU 30 becomes 24.
uint32_t firstMcuToRead(const JpegInfo& jpeg) {
  if (jpeg.restartInterval == 0 || !decodesBand(jpeg)) return 0;
  const uint32_t first = firstNeededImcuRow(jpeg) * jpeg.scan.mcuRowsPerImcu * jpeg.scan.mcusPerRow;
  return first - first % jpeg.restartInterval;
}

Status setUpScan(JpegInfo& jpeg, const char* logName) {
  Scan& scan = jpeg.scan;
  if (!jpeg.reader || scan.componentCount == 0 || scan.componentCount > kMaxComponents) {
    return Status::Error;
  }
  deriveMcuGeometry(jpeg.frame, scan);
  // addComponent adds to this count, so a value left from the previous scan would shift the
  // entries and soon exceed the limit.
  scan.blocksInMcu = 0;
  for (uint32_t place = 0; place < scan.componentCount; ++place) {
    if (addComponent(jpeg, place, logName) != Status::Ok) return Status::Error;
  }
  // Needs the MCU geometry derived above.
  jpeg.entropy.firstMcuToRead = firstMcuToRead(jpeg);
  startStream(jpeg);
  return Status::Ok;
}

DecodeSingleiMcuFunc chooseImcuDecoder(const JpegInfo& jpeg) {
  static constexpr std::array<DecodeSingleiMcuFunc, 4> kWhole = {
      DRUVJ_DecodeSingleiMcu, DRUVJ_DecodeSingleiMcuResize2to1, DRUVJ_DecodeSingleiMcuResize4to1,
      DRUVJ_DecodeSingleiMcuResize8to1};
  const Scale scale = jpeg.output.plan.scale;
  const bool onePass = jpeg.output.plan.onePass;
  if (!jpeg.startsFromSnapshots()) {
    // Reductions beyond an eighth use the last entry, and so does three eighths, whose index is
    // kEighth too.
    return onePass ? DRUVJ_DecompressOnepass : kWhole[std::min(scale.index, Scale::kEighth)];
  }
  if (onePass) return DRUVJ_RegionDecompressOnepass;
  if (scale.index == Scale::kFull) return DRUVJ_RegionDecodeSingleiMcu;
  // Unlike above, three eighths goes by the entry of one half here.
  return pRegionDecodingResize[scale.isThreeEighths() ? Scale::kHalf : scale.index];
}

Status initBeforeScan(JpegInfo& jpeg, Status (*setUp)(JpegInfo*), const char* logName) {
  // Comes first because it latches the quantizers and derives the tables of the scan.
  if (setUp(&jpeg) != Status::Ok) return kJpegLog.fail(Status::Error, logName, 15991);
  loadMultipliers(jpeg);

  CoefController& coef = jpeg.coef;
  // Allocated once, then kept for the scans that follow.
  if (!coef.batch && !coef.batch.allocate(CoefController::kBatchBlocks)) {
    return kJpegLog.fail(Status::Error, logName, 16307);
  }
  coef.decodeImcu = chooseImcuDecoder(jpeg);
  coef.decodePartial = jpeg.output.plan.onePass ? DRUVJ_PartialDecompressOnepass
                                                : DRUVJ_PartialDecodeSingleiMcuResizeNto1;
  jpeg.imcuRow = 0;
  DRUVJ_SetupiMcu(&jpeg);
  return Status::Ok;
}

}  // namespace

// Differs from the mid-point variant below only in the name that its log lines carry.
Status DRUVJ_SetupScan(JpegInfo* jpeg) { return setUpScan(*jpeg, __func__); }

Status DRUVJ_SetupScanForMidPoint(JpegInfo* jpeg) { return setUpScan(*jpeg, __func__); }

Status DRUVJ_InitDecBeforeScan(JpegInfo* jpeg) {
  return initBeforeScan(*jpeg, DRUVJ_SetupScan, __func__);
}

Status DRUVJ_InitDecBeforeScanForMidPoint(JpegInfo* jpeg) {
  return initBeforeScan(*jpeg, DRUVJ_SetupScanForMidPoint, __func__);
}

// Returns a list of row pointers into one block of samples, with rows padded to 64 bytes: a width
// of 100 and 3 rows give a stride of 128 and 384 bytes. A size that does not fit 32 bits fails
// like an allocation. `flag` may be null and is cleared only when there are samples.
uint8_t** DRUVJ_AllocSampleArry(void* owner, uint32_t width, uint32_t rows, uint32_t* flag) {
  const auto allocate = [owner](CheckedSize size) {
    const auto bytes = size.as<uint32_t>();
    return bytes ? DRUV_FakeMalloc(owner, *bytes) : nullptr;
  };
  auto* list = static_cast<uint8_t**>(allocate(CheckedSize(rows) * sizeof(uint8_t*)));
  if (!list) return kJpegLog.fail(nullptr, __func__, 17752);
  // A list without rows has no sample block, so its entries must not be read.
  if (rows == 0) return list;

  const size_t stride = roundUp<size_t>(width, kSampleRowAlignment);
  auto* samples = static_cast<uint8_t*>(allocate(CheckedSize(stride) * rows));
  if (!samples) {
    DRUV_FakeFree(list);
    return nullptr;
  }
  // Rows that are never decoded then show as mid gray, or as neutral chroma, instead of stale
  // memory.
  std::memset(samples, kMidGray, stride * rows);
  if (flag) *flag = 0;
  for (uint32_t row = 0; row < rows; ++row) list[row] = samples + row * stride;
  return list;
}

uint32_t DRUVJ_GetMcuSampleWidth(const JpegInfo* jpeg) {
  const Frame& frame = jpeg->frame;
  const uint32_t mcuWidth = frame.mcuWidth();
  if (!jpeg->startsFromSnapshots() || frame.componentCount != 3 || frame.maxH != 2 ||
      frame.maxV == 1 || jpeg->scan.blocksInMcu != 1) {
    return mcuWidth;
  }
  const uint32_t columns = jpeg->scan.mcusPerRow;
  // A scan without columns gives 0 instead of a division by zero.
  return columns > 0 ? (frame.width / mcuWidth + 1) * mcuWidth / columns : 0;
}

// Adds up the MCU rows per iMCU row of the first `scanCount` scans and stops early at an empty
// record. An interleaved scan, luma alone with v 2 and one chroma scan with v 1 give 1 + 2 + 1 =
// 4; a count of 0 or less gives 0.
int32_t DRUVJ_GetSnapshotNumber(const JpegInfo* jpeg, int32_t scanCount) {
  uint32_t slots = 0;
  for (const auto& record : jpeg->progressive.scans) {
    if (scanCount <= 0 || !record) break;
    slots += record->scan.mcuRowsPerImcu;
    --scanCount;
  }
  return static_cast<int32_t>(slots);
}

int32_t DRUVJ_GetCurrentSnapshotNumber(const JpegInfo* jpeg) {
  return DRUVJ_GetSnapshotNumber(jpeg, static_cast<int32_t>(jpeg->progressive.scanCount));
}

int32_t DRUVJ_GetGCD(int32_t a, int32_t b) {
  // Widened because std::gcd needs the absolute values to fit its type, and that of INT32_MIN does
  // not fit 32 bits. Two zeros give 0.
  return static_cast<int32_t>(std::gcd(int64_t{a}, int64_t{b}));
}

}  // namespace nalvo::jpeg
