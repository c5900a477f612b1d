// Profiling records and their report.
#include <gmock/gmock.h>

#include <memory>
#include <string>

#include "nalvo/jpeg_statistics.h"
#include "support/log_capture.h"

namespace nalvo::test {
namespace {

using testing::ElementsAre;

// Builds small records of named counters and checks what the query, sort, merge and print
// functions give back. recordOf looks a name up with jpeg_get_index and adds the counter's time
// and calls to that entry, so entries stand in the order in which their names first appear. Times
// go in as thousandths of the unit that the queries and the report give out.
struct Counter {
  const char* name;
  uint32_t time;
  uint32_t calls;
};

// A name given twice adds up in one entry. The list must stay within NALVO_STAT_MAX_ENTRIES
// different names, because a full record answers -1, which is no index.
std::unique_ptr<JpegStatInfo> recordOf(std::initializer_list<Counter> counters) {
  auto record = std::make_unique<JpegStatInfo>();
  for (const Counter& counter : counters) {
    JpegStatEntry& entry = record->entries[jpeg_get_index(record.get(), counter.name)];
    entry.time += counter.time;
    entry.calls += counter.calls;
  }
  return record;
}

TEST(Statistics, QueriesByNamePrefixAndPostfix) {
  const auto record = recordOf(
      {{"row_resize", 1999, 1}, {"row", 5000, 2}, {"mcu_resize", 7000, 3}, {"row", 1000, 2}});
  // Both "row" counters share one entry: (5000 + 1000) / 1000 = 6, with 2 + 2 calls.
  EXPECT_EQ(get_method_time(record.get(), "row"), 6);
  EXPECT_EQ(get_method_call_times(record.get(), "row"), 4);
  EXPECT_EQ(get_method_time(record.get(), "ro"), -1);
  EXPECT_EQ(get_method_num_of_prefix(record.get(), "row"), 2);
  // Match 0 is row_resize, the first name added; 1999 / 1000 is cut to 1, not rounded to 2.
  EXPECT_EQ(get_method_time_prefix(record.get(), "row", 0), 1);
  EXPECT_EQ(get_method_name_prefix(record.get(), "row", 2), nullptr);
  EXPECT_EQ(get_method_num_of_postfix(record.get(), "_resize"), 2);
  EXPECT_EQ(get_method_time_postfix(record.get(), "_resize", 1), 7);

  // Larger times come first after the sort, so mcu_resize (7000) moves ahead of row_resize (1999).
  jpeg_stat_sort(record.get());
  EXPECT_STREQ(get_method_name_postfix(record.get(), "_resize", 0), "mcu_resize");
}

TEST(Statistics, MergesOnlyRecordsWithTheSameNamesInOrder) {
  const auto sum = recordOf({});
  const auto part = recordOf({{"a", 1000, 1}, {"b", 2000, 2}});
  EXPECT_EQ(accumulate_stat_info(sum.get(), part.get()), 0);
  EXPECT_EQ(accumulate_stat_info(sum.get(), part.get()), 1);
  // The same names in another order are refused before anything is added: "b" keeps its 2 + 2
  // calls.
  EXPECT_EQ(accumulate_stat_info(sum.get(), recordOf({{"b", 1, 1}, {"a", 1, 1}}).get()), -1);
  EXPECT_EQ(get_method_call_times(sum.get(), "b"), 4);
}

TEST(Statistics, CutsLongNamesAndRefusesAFullRecord) {
  const auto record = recordOf({});
  const std::string longName(600, 'x');
  jpeg_set_argument(record.get(), longName.c_str(), 1, 2, 3, 4, 5);
  EXPECT_EQ(record->fileName, longName.substr(0, 511));
  // The second lookup below must find this entry again, so names are compared in their cut form.
  EXPECT_EQ(jpeg_get_index(record.get(), longName.c_str()), 0);
  for (int i = 1; i < NALVO_STAT_MAX_ENTRIES; ++i) {
    ASSERT_EQ(jpeg_get_index(record.get(), std::to_string(i).c_str()), i);
  }
  EXPECT_EQ(jpeg_get_index(record.get(), "one more"), -1);
  EXPECT_EQ(jpeg_get_index(record.get(), longName.c_str()), 0);
}

TEST(Statistics, ReportsTheCallTree) {
  LogCapture log;
  jpeg_print_druv_info(recordOf({}).get());
  EXPECT_THAT(log.take(), ElementsAre());

  // The children are added before their root, yet the root is printed first. DRUVJ_DecodeFrame has
  // no calls and gets no row. DRUVJ_DecodeImage shows 50 / 4 = 12.5 per call and 50 / 200 = 25
  // percent.
  jpeg_print_druv_info(recordOf({{"DRUVJ_DecodeImage", 50'000, 4},
                                 {"DRUVJ_DecodeFrame", 9, 0},
                                 {"NALVODRUV_DecodeJPEG", 200'000, 1}})
                           .get());
  const std::string tag = "4 NJPEG_STAT: ";
  const std::string rule = tag + std::string(114, '=') + "\n";
  EXPECT_THAT(log.take(), ElementsAre(rule, testing::EndsWith("|  Time/Call | Percent(%) |\n"),
                                      tag + std::string(114, '-') + "\n",
                                      tag + "NALVODRUV_DecodeJPEG" + std::string(41, ' ') +
                                          "|          1 |        200 |    200.000 |     100.00 |\n",
                                      tag + "------DRUVJ_DecodeImage" + std::string(38, ' ') +
                                          "|          4 |         50 |     12.500 |      25.00 |\n",
                                      rule));
}

}  // namespace
}  // namespace nalvo::test
