// Fractions from reals, and their reduction.
#include "dng/base/rational.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nalvo::dng {
namespace {

using U = NalvoDngUrational;
using S = NalvoDngSrational;

// Checks how reals become fractions and how fractions are reduced. Conversion scales by the given
// denominator, rounds halves away from zero (12.5 becomes 13, -12.5 becomes -13) and clamps the
// numerator to its type's range.
TEST(Rational, RoundsAndSaturatesReals) {
  EXPECT_EQ(U::fromReal64(-2.0, 100), (U{0, 1}));
  EXPECT_EQ(U::fromReal64(0.333333, 0), (U{0, 0}));
  EXPECT_EQ(U::fromReal64(0.125, 100), (U{13, 100}));
  EXPECT_EQ(U::fromReal64(1e20, 100), (U{UINT32_MAX, 100}));
  EXPECT_EQ(U::fromReal64(NAN, 100), (U{0, 100}));
  EXPECT_EQ(S::fromReal64(-0.125, 100), (S{-13, 100}));
  EXPECT_EQ(S::fromReal64(-INFINITY, 100), (S{INT32_MIN, 100}));
}

TEST(Rational, ReductionEndsForEveryFactor) {
  // -5000/1000000 sheds three tens and stops because 5 is not a multiple of 10. A zero numerator
  // divides without end, so the denominator must end that loop. Factors 1, 0 and -1 make no
  // progress; -1 flips both signs once, and INT32_MIN, which has no positive counterpart,
  // saturates.
  const struct {
    S value;
    int32_t factor;
    S reduced;
  } cases[] = {
      {{-5000, 1000000}, 10, {-5, 1000}},
      {{0, 100}, 10, {0, 1}},
      {{4, 8}, 1, {4, 8}},
      {{4, 8}, 0, {4, 8}},
      {{0, 0}, -2, {0, 0}},
      {{4, 8}, -1, {-4, -8}},
      {{INT32_MIN, 1}, -1, {INT32_MAX, -1}},
  };
  for (auto [value, factor, reduced] : cases) {
    value.reduceByFactor(factor);
    EXPECT_EQ(value, reduced) << factor;
  }
}

}  // namespace
}  // namespace nalvo::dng
