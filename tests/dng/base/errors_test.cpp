// What raising and reporting write to the log.
#include "dng/base/errors.h"

#include <gmock/gmock.h>

#include "support/dng_errors.h"
#include "support/log_capture.h"

namespace nalvo::dng {
namespace {

using test::errorOf;

TEST(Errors, LogTheirTextUnlessThereIsNoneOrTheyAreSilent) {
  test::LogCapture log;
  EXPECT_EQ(errorOf([] { Throw_dng_error(DngErrorCode{-12345}); }), DngErrorCode{-12345});
  EXPECT_EQ(errorOf([] { Throw_dng_error(DngErrorCode::Silent); }), DngErrorCode::Silent);
  errorOf([] { Throw_dng_error(DngErrorCode::Memory, nullptr, "unseen", true); });
  errorOf([] { Throw_dng_error(DngErrorCode::Silent, "Own text", "why"); });
  ReportWarning("Odd", nullptr);
  EXPECT_THAT(log.take(), testing::ElementsAre("6 NALVODNG_N: *** Error: Unknown error ***\n",
                                               "6 NALVODNG_N: *** Error: Own text (why) ***\n",
                                               "5 NALVODNG_N: *** Warning: Odd ***\n"));
}

}  // namespace
}  // namespace nalvo::dng
