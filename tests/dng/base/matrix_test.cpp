// Inverses are checked by their products; shapes and roundings by examples.
#include "dng/base/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/dng_errors.h"
#include "support/dng_images.h"

namespace nalvo::dng {
namespace {

using test::errorOf;

NalvoDngMatrix arbitrary(uint32_t rows, uint32_t cols) {
  NalvoDngMatrix matrix(rows, cols);
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t col = 0; col < cols; ++col) {
      matrix[row][col] = test::noiseAt(row, col, rows) - 0.4;
    }
  }
  matrix[0][0] = 0.0;  // so that elimination has to exchange rows
  return matrix;
}

TEST(Matrix, AnInverseUndoesItsMatrix) {
  for (const auto& [rows, cols] : {std::pair{2, 2}, {3, 3}, {4, 4}, {4, 3}, {3, 2}}) {
    const NalvoDngMatrix matrix = arbitrary(rows, cols);
    EXPECT_TRUE((Invert(matrix) * matrix).isAlmostIdentity(1e-12)) << rows << " x " << cols;
  }
  const NalvoDngMatrix tall = arbitrary(4, 3);
  const NalvoDngMatrix hinted = Invert(tall, arbitrary(3, 4));
  EXPECT_TRUE((hinted * tall).isAlmostIdentity(1e-12));
  EXPECT_FALSE(hinted.isAlmostEqual(Invert(tall), 1e-3));
  EXPECT_EQ(Invert(tall, arbitrary(3, 3)), Invert(tall));
}

TEST(Matrix, WrongSizesAndSingularMatricesHaveTheirCodes) {
  EXPECT_EQ(errorOf([] { NalvoDngMatrix(0, 3); }), DngErrorCode::Unknown);
  EXPECT_EQ(errorOf([] { NalvoDngVector{5}; }), DngErrorCode::Unknown);
  EXPECT_EQ(errorOf([] { NalvoDngMatrix().isAlmostIdentity(1); }), DngErrorCode::Unknown);
  EXPECT_EQ(errorOf([] { arbitrary(3, 2) * arbitrary(3, 3); }), DngErrorCode::MatrixMath);
  EXPECT_EQ(errorOf([] { NalvoDngMatrix4x4{arbitrary(4, 3)}; }), DngErrorCode::MatrixMath);
  EXPECT_EQ(errorOf([] { Invert(NalvoDngMatrix(1, 1)); }), DngErrorCode::MatrixMath);
  EXPECT_EQ(errorOf([] { Invert(NalvoDngMatrix3x3(1, 1, 1e-11)); }), DngErrorCode::MatrixMath);
  EXPECT_EQ(errorOf([] { Invert(NalvoDngMatrix4x4(1, 1, 0, 1)); }), DngErrorCode::MatrixMath);
  EXPECT_EQ(NalvoDngMatrix4x4(NalvoDngMatrix3x3(2, 3, 4)), NalvoDngMatrix4x4(2, 3, 4, 1));
}

TEST(Matrix, RoundingSaturatesAndTheSafeFormKeepsRowSums) {
  EXPECT_TRUE(NalvoDngMatrix3x3(-0.12346, 1e30, NAN)
                  .doRound(10000)
                  .isAlmostEqual(NalvoDngMatrix3x3(-0.1235, 214748.3647, 0), 1e-9));
  const auto row = [](double a, double b, double c) {
    return Transpose(NalvoDngVector3(a, b, c).convertColumnMatrix());
  };
  EXPECT_TRUE(row(0.44, 0.44, 0.12).doSafeRound(10).isAlmostEqual(row(0.4, 0.5, 0.1), 1e-12));
  EXPECT_EQ(getDistance(NalvoDngVector3(1, 2, 3), NalvoDngVector3(4, 6, 3)), 5.0);
}

}  // namespace
}  // namespace nalvo::dng
