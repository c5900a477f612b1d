// The restart step, and the rule that decides what an unexpected marker means.
#include "jpeg/entropy/restart.h"

#include "core/marker_walker.h"
#include "jpeg/entropy/bit_reader.h"

namespace nalvo::jpeg {
namespace {

constexpr uint32_t kRestartNumbers = 8;

enum class Resync { Take, LeavePending, SearchOn };

// A marker up to two ahead means that intervals were lost, and one up to two behind that data was
// repeated. Any further off is more likely the right one, damaged.
Resync judge(Marker marker, uint32_t expected) {
  if (marker < Marker::Sof0) return Resync::SearchOn;
  if (marker < Marker::Rst0 || marker > Marker::Rst7) return Resync::LeavePending;
  const uint32_t ahead = (static_cast<uint32_t>(marker) - expected) % kRestartNumbers;
  if (ahead == 1 || ahead == 2) return Resync::LeavePending;
  return ahead >= kRestartNumbers - 2 ? Resync::SearchOn : Resync::Take;
}

}  // namespace

int DRUVJ_NextRestartMarker(JpegInfo* jpeg) { return readToMarker(*jpeg); }

int DRUVJ_ResyncToRST(JpegInfo* jpeg, uint32_t expected) {
  uint8_t& pending = jpeg->entropy.coding.pendingMarker;
  Resync verdict = Resync::SearchOn;
  while ((verdict = judge(static_cast<Marker>(pending), expected)) == Resync::SearchOn) {
    if (!readToMarker(*jpeg)) return 0;
  }
  if (verdict == Resync::Take) pending = 0;
  return 1;
}

int DRUVJ_ProcessRestartMarker(JpegInfo* jpeg) {
  CodingState& coding = jpeg->entropy.coding;
  dropBits(jpeg->entropy);
  if (!DRUVJ_ResyncToRST(jpeg, coding.nextRestart)) return 0;
  coding.nextRestart = (coding.nextRestart + 1) % kRestartNumbers;
  coding.dc = {};
  coding.restartCountdown = jpeg->restartInterval;
  if (coding.pendingMarker == 0) coding.outOfData = false;
  return 1;
}

RestartSkip DRUVJ_SkipMcuUsingRST(JpegInfo* jpeg) {
  const uint32_t index = jpeg->mcu.row * jpeg->scan.mcusPerRow + jpeg->mcu.column;
  if (index >= jpeg->entropy.firstMcuToRead) return RestartSkip::NotSkipped;
  const bool due = restartIsDue(*jpeg);
  if (!restartIfDue(*jpeg)) return RestartSkip::NotSkipped;
  countMcus(*jpeg, 1);
  // A decoder would have read this MCU as zero bits before the marker and so run out of data.
  if (jpeg->entropy.coding.pendingMarker != 0) jpeg->entropy.coding.outOfData = true;
  return due ? RestartSkip::SkippedAfterMarker : RestartSkip::Skipped;
}

}  // namespace nalvo::jpeg
