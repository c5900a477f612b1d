// The call-tree report of a profiling record.
#include <array>

#include "core/log.h"
#include "nalvo/jpeg_statistics.h"

namespace nalvo::jpeg {
namespace {

// Prints a profiling record as a fixed-width table in call-tree order. jpeg_print_druv_info writes
// the heading, takes the root's time as 100 percent and passes each row of kCallTree to printRow,
// which looks up the row's name in the record and skips it if it has no calls. The tree is fixed
// and the record supplies nothing but numbers, so entries whose names the tree lacks do not
// appear. The stat_ printers without a parameter that have a body read the global jsInfo.
struct ReportRow {
  // The root has depth 0. Depth affects the indentation and not the figures.
  int depth;
  // Has to equal the name stored in the record, since the lookup compares whole names.
  const char* name;
};

// The labels that profiling tools store; some name stages that the decoder has since merged.
constexpr ReportRow kCallTree[] = {
    {0, "NALVODRUV_DecodeJPEG"},
    {1, "DRUVJ_CreateRegionMap"},
    {1, "DRUVJ_CreatExifInfo"},
    {1, "DRUVJ_ParseFileHeader"},
    {1, "DRUVJ_DecodeFrame"},
    {2, "DRUVJ_DecodeImage"},
    {3, "DRUVJ_GetJpegRegionInfo"},
    {3, "DRUVJ_Initialize"},
    {4, "DRUVJ_PreInitialize"},
    {4, "DRUVJ_PostInitialize"},
    {5, "DRUVJ_StartDecompression"},
    {6, "DRUVJ_InitUpsampler"},
    {6, "DRUVJ_InitDecBeforeScan"},
    {7, "DRUVJ_SetupScan"},
    {8, "DRUVJ_PrepareDerivedTbl"},
    {8, "DRUVJ_P_PrepareDerivedTbl"},
    {7, "DRUVJ_SetupiMcu"},
    {3, "DRUVJ_ProcessData"},
    {4, "DRUVJ_DecodeSingleiMcu"},
    {5, "DRUVJ_DecodeMcu"},
    {6, "DRUVJ_ProcessRestartMarker"},
    {5, "DRUVJ_DoIdct8By8"},
    {5, "DRUVJ_DoIdct1By1"},
    {5, "DRUVJ_DoIdct2By1"},
    {5, "DRUVJ_DoIdct2By2"},
    {6, "DRUVJ_DoIdct1By2"},
    {6, "DRUVJ_DoIdct2By2All"},
    {5, "DRUVJ_DoIdct3By3"},
    {5, "DRUVJ_DoIdct4By4"},
    {5, "DRUVJ_SetupiMcu"},
    {3, "DRUVJ_ProcessData_resize"},
    {4, "DRUVJ_DecodeSingleiMcu_resize"},
    {5, "DRUVJ_DecodeMcu_8to3"},
    {5, "DRUVJ_DecodeMcu_8to1"},
    {5, "DRUVJ_DecodeMcu_4to1"},
    {5, "DRUVJ_DecodeMcu_2to1"},
    {5, "DRUVJ_DoIdct_8to3"},
    {5, "DRUVJ_DoIdct_4to1"},
    {5, "DRUVJ_DoIdct4x4For4x4"},
    {5, "DRUVJ_DoIdct1x1For4x4"},
    {5, "DRUVJ_DoIdct2x1For4x4"},
    {5, "DRUVJ_DoIdct2x2For4x4"},
    {5, "DRUVJ_DoIdct1x2For4x4"},
    {5, "DRUVJ_DoIdct2x2AllFor4x4"},
    {5, "DRUVJ_DoIdct3x3For4x4"},
    {4, "DRUVJ_SetupUpsample"},
    {5, "DRUVJ_DoFullsizeUpsample"},
    {5, "DRUVJ_DoH2V1Upsample"},
    {5, "DRUVJ_DoH2V2Upsample"},
    {5, "DRUVJ_YcbcrWriteOutput1to1_YUV420"},
    {5, "DRUVJ_YcbcrWriteOutput1to1_YUV422"},
    {5, "DRUVJ_YcbcrWriteOutput1to1_YUV444"},
    {5, "DRUVJ_YcbcrWriteOutput1to1_YUV420_odd"},
    {5, "DRUVJ_YcbcrWriteOutput1to1_YUV422_odd"},
    {5, "DRUVJ_YcbcrWriteOutput1to1_YUV444_odd"},
    {5, "DRUVJ_DoYcbcrToRgb"},
    {5, "DRUVJ_DoYcbcrToUpscaleRgb"},
    {5, "DRUVJ_DoYcbcrToRgb_Partial"},
    {5, "DRUVJ_DoFastYcbcrToRgb"},
    {5, "DRUVJ_DoFastYcbcrToUpscaleRgb"},
    {5, "DRUVJ_DoFastYcbcrToRgb_Partial"},
    {6, "DRUVJ_YcbcrWriteOutput1to1"},
    {6, "DRUVJ_YcbcrWriteOutput"},
    {6, "DRUVJ_FastYcbcrWriteOutput"},
    {6, "DRUVJ_FastYcbcrUpscaleWriteOutput"},
    {5, "DRUVJ_DoGrayConvert"},
    {5, "DRUVJ_DoGrayUpscaleConvert"},
    {5, "DRUVJ_DoGrayConvert_Partial"},
    {6, "DRUVJ_GrayWriteOutput1to1"},
    {6, "DRUVJ_GrayWriteOutput"},
    {5, "DRUVJ_DoRgbConvert"},
    {5, "DRUVJ_DoRgbUpscaleConvert"},
    {5, "DRUVJ_DoRgbConvert_Partial"},
    {6, "DRUVJ_RGBWriteOutput1to1"},
    {6, "DRUVJ_RGBWriteOutput"},
};

// The name column, four cells of 13 characters and the closing bar: 61 + 4 * 13 + 1 = 114.
// Changing a width in printRow's format means changing this too.
constexpr int kTableWidth = 114;
// Holds the indentation and the name together. The deepest rows, at depth 8, spend 24 characters
// on indentation and leave 37 for the name.
constexpr int kNameColumnWidth = 61;
constexpr int kIndentPerLevel = 3;

// The array has one element more than there are strokes. It stays zero and ends the text, so
// data() can be printed with %s.
constexpr std::array<char, kTableWidth + 1> rule(char stroke) {
  std::array<char, kTableWidth + 1> line{};
  for (int i = 0; i < kTableWidth; ++i) line[i] = stroke;
  return line;
}

constexpr auto kDoubleRule = rule('=');
// Also supplies the dashes that indent the rows in printRow.
constexpr auto kSingleRule = rule('-');

void printRow(const JpegStatInfo& record, const ReportRow& row, int32_t totalTime) {
  const int32_t calls = get_method_call_times(&record, row.name);
  // Drops absent entries, which report -1, as well as those with 0 calls, so the division below
  // has a positive divisor.
  if (calls < 1) return;
  const int32_t time = get_method_time(&record, row.name);
  const float timePerCall = static_cast<float>(time) / static_cast<float>(calls);
  // The share is of the root's time, not of the parent row's. With a total of 120, a row with time
  // 30 and 4 calls shows 7.500 per call and 25.00 percent.
  const float percent = static_cast<float>(time) / static_cast<float>(totalTime) * 100;
  const int indent = kIndentPerLevel * row.depth;
  // The first precision cuts the dash rule to the indentation, and the name is padded to the rest
  // of the column. Depth 2 gives 6 dashes and 55 characters, so the bars line up at every depth.
  kJpegStatLog.print("%.*s%-*s| %10d | %10d | %10.3f | %10.2f |\n", indent, kSingleRule.data(),
                     kNameColumnWidth - indent, row.name, calls, time, double{timePerCall},
                     double{percent});
}

}  // namespace
}  // namespace nalvo::jpeg

using namespace nalvo;
using namespace nalvo::jpeg;

void jpeg_print_druv_info(const JpegStatInfo* record) {
  if (!record || record->entryCount < 1) return;
  kJpegStatLog.print("%s\n", kDoubleRule.data());
  // This text is itself a format, so the doubled percent sign prints as one.
  kJpegStatLog.print(
      "                         Fucntion Name                       |    Calls   |    Time    |"
      "  Time/Call | Percent(%%) |\n");
  kJpegStatLog.print("%s\n", kSingleRule.data());
  // The root has to stay the first row of kCallTree. Its time is already divided and truncated by
  // get_method_time, as are the rows' times, so the ratio needs no conversion.
  const int32_t totalTime = get_method_time(record, kCallTree[0].name);
  // Lookup is by name alone: DRUVJ_SetupiMcu stands in the tree at depths 7 and 5, and both rows
  // show the same totals.
  for (const ReportRow& row : kCallTree) printRow(*record, row, totalTime);
  kJpegStatLog.print("%s\n", kDoubleRule.data());
}

void stat_acc_print_druv_info(const JpegStatInfo* record) { jpeg_print_druv_info(record); }

void stat_print_druv_info() { jpeg_print_druv_info(&jsInfo); }

// Shows what stat_set_argument stored last. Unlike the table, it prints even when the record has
// no entries.
void stat_print_argument() {
  kJpegStatLog.print("file : %s\n", jsInfo.fileName);
  kJpegStatLog.print("resolution  : %d x %d\n", jsInfo.width, jsInfo.height);
  kJpegStatLog.print("decoding size  : %d x %d, sample size : %d\n", jsInfo.decodedWidth,
                     jsInfo.decodedHeight, jsInfo.sampleSize);
}

// This function and those after it have empty bodies: calling them logs nothing and changes no
// record.
void stat_acc_print_simple_druv_info() {}
void jpeg_print_stat_simple_druv_info() {}
void stat_print_simple_druv_info() {}
void stat_acc_print_simple_info() {}
void jpeg_print_stat_simple_info() {}
void stat_acc_print_all_info() {}
void jpeg_print_stat_all_info() {}
void stat_print_simple_info() {}
void stat_print_all_info() {}
