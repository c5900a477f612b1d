// Matrix and vector arithmetic, and the three ways to an inverse.
#include "dng/base/matrix.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "dng/base/errors.h"
#include "dng/base/rounding.h"

namespace nalvo::dng {
namespace {

// A determinant or pivot below this magnitude makes a matrix singular.
constexpr double kNearZero = 1e-10;

// Returns the side so that it can run inside member initialisers, before a matrix or vector with a
// bad side exists.
uint32_t checkedSide(uint32_t side) {
  if (side < 1 || side > kMaxMatrixSide) Throw_dng_error(DngErrorCode::Unknown);
  return side;
}

void requireMath(bool holds) {
  if (!holds) Throw_dng_error(DngErrorCode::MatrixMath);
}

// With factor 10000, 0.12347 becomes 1234.7, then 1235, then 0.1235. The step count passes through
// an int32, so value * factor has to fit that range.
double roundToStep(double value, double factor) {
  return roundToInt32(value * factor) * (1.0 / factor);
}

// Visits row by row, left to right. The constructor that takes a list of entries relies on this
// order. An empty matrix gets no visits.
template <typename Visit>
void forEachCell(const NalvoDngMatrix& matrix, Visit visit) {
  for (uint32_t row = 0; row < matrix.rows(); ++row) {
    for (uint32_t col = 0; col < matrix.cols(); ++col) visit(row, col);
  }
}

// After the first failure the test is no longer called, though the walk goes on. An empty matrix
// passes, which is why isDiagonal and isIdentity ask isEmpty first.
template <typename Test>
bool allCells(const NalvoDngMatrix& matrix, Test test) {
  bool all = true;
  forEachCell(matrix, [&](uint32_t row, uint32_t col) { all = all && test(row, col); });
  return all;
}

NalvoDngMatrix identityMatrix(uint32_t side) {
  NalvoDngMatrix identity;
  identity.setIdentity(side);
  return identity;
}

NalvoDngMatrix invert3x3(const NalvoDngMatrix& a) {
  // With indices taken cyclically, a 2 x 2 minor comes out with the cofactor's sign.
  const auto cofactor = [&a](uint32_t row, uint32_t col) {
    // For row 0 and column 1 this gives a[1][2] * a[2][0] - a[1][0] * a[2][2], which is the minor
    // already negated, so no separate sign is needed.
    const auto& next = a[(row + 1) % 3];
    const auto& last = a[(row + 2) % 3];
    return next[(col + 1) % 3] * last[(col + 2) % 3] - next[(col + 2) % 3] * last[(col + 1) % 3];
  };
  const double determinant =
      a[0][2] * cofactor(0, 2) + (a[0][0] * cofactor(0, 0) + a[0][1] * cofactor(0, 1));
  // The comparison is negated, so a NaN determinant passes and yields an inverse of NaN entries
  // instead of an exception.
  requireMath(!(std::abs(determinant) < kNearZero));

  NalvoDngMatrix inverse(3, 3);
  // The indices of the cofactor are swapped on purpose: the inverse is the transposed cofactor
  // matrix over the determinant.
  forEachCell(a, [&](uint32_t i, uint32_t j) { inverse[i][j] = cofactor(j, i) / determinant; });
  return inverse;
}

// Gauss-Jordan elimination with partial pivoting: what turns `work` into the identity turns the
// identity into the inverse.
NalvoDngMatrix invertByElimination(NalvoDngMatrix work) {
  const uint32_t side = work.rows();
  NalvoDngMatrix inverse = identityMatrix(side);
  // Trace for rows {0, 2} and {4, 0}: step 0 picks row 1 with pivot 4, leaving work as {1, 0}, {0,
  // 2} and inverse as {0, 0.25}, {1, 0}. Step 1 divides by 2, and the inverse ends as {0, 0.25},
  // {0.5, 0}.
  for (uint32_t step = 0; step < side; ++step) {
    uint32_t pivotRow = step;
    for (uint32_t row = step + 1; row < side; ++row) {
      // Taking the largest magnitude in the column limits rounding error and gets past a zero on
      // the diagonal while a usable row remains below.
      if (std::abs(work[row][step]) > std::abs(work[pivotRow][step])) pivotRow = row;
    }
    // Held by value, since the division below turns this very entry into 1 while the rest of the
    // row still needs the old pivot.
    const double pivot = work[pivotRow][step];
    requireMath(!(std::abs(pivot) < kNearZero));

    // Both halves must get the same swap and division, or inverse no longer records what was done
    // to work.
    for (NalvoDngMatrix* half : {&work, &inverse}) {
      std::swap((*half)[step], (*half)[pivotRow]);
      for (double& entry : (*half)[step]) entry /= pivot;
    }
    for (uint32_t row = 0; row < side; ++row) {
      if (row == step) continue;
      // Copied before the loop, which zeroes work[row][step] at col == step and still needs the
      // factor for the later columns.
      const double share = work[row][step];
      for (uint32_t col = 0; col < side; ++col) {
        work[row][col] -= share * work[step][col];
        inverse[row][col] -= share * inverse[step][col];
      }
    }
  }
  return inverse;
}

NalvoDngMatrix invertSquare(const NalvoDngMatrix& matrix) {
  // The matrix must be square, which both Invert functions see to. A side of 1 is refused; 3 takes
  // the closed form, and 2 and 4 go through elimination.
  requireMath(matrix.rows() >= 2);
  return matrix.rows() == 3 ? invert3x3(matrix) : invertByElimination(matrix);
}

}  // namespace

// The entries start at zero through their member initialiser, and the products below add onto
// that.
NalvoDngMatrix::NalvoDngMatrix(uint32_t rows, uint32_t cols)
    : rows_(checkedSide(rows)), cols_(checkedSide(cols)) {}

NalvoDngMatrix::NalvoDngMatrix(uint32_t rows, uint32_t cols,
                               std::initializer_list<double> entriesByRow)
    : NalvoDngMatrix(rows, cols) {
  // The list needs rows * cols entries, as nothing here checks its length; the constructors in the
  // header pass 9, 12 or 16.
  const double* next = entriesByRow.begin();
  forEachCell(*this, [&](uint32_t row, uint32_t col) { entries_[row][col] = *next++; });
}

void NalvoDngMatrix::setIdentity(uint32_t side) {
  *this = NalvoDngMatrix(side, side);
  for (uint32_t i = 0; i < side; ++i) entries_[i][i] = 1.0;
}

// The shape test comes first, so entries outside the shape, such as those left after clear(), play
// no part. A NaN entry makes a matrix unequal even to itself.
bool NalvoDngMatrix::operator==(const NalvoDngMatrix& other) const {
  return other.hasShape(rows_, cols_) && allCells(*this, [&](uint32_t row, uint32_t col) {
           return entries_[row][col] == other[row][col];
         });
}

bool NalvoDngMatrix::isDiagonal() const {
  return !isEmpty() && rows_ == cols_ && allCells(*this, [this](uint32_t row, uint32_t col) {
    return row == col || entries_[row][col] == 0.0;
  });
}

// The isEmpty test has to come first, because identityMatrix throws on a side of 0.
bool NalvoDngMatrix::isIdentity() const { return !isEmpty() && *this == identityMatrix(rows_); }

bool NalvoDngMatrix::isAlmostEqual(const NalvoDngMatrix& other, double slop) const {
  return other.hasShape(rows_, cols_) && allCells(*this, [&](uint32_t row, uint32_t col) {
           return std::abs(entries_[row][col] - other[row][col]) <= slop;
         });
}

// Needs a matrix that is not empty, since identityMatrix(0) throws. One that is not square differs
// in shape from the identity and gives false.
bool NalvoDngMatrix::isAlmostIdentity(double slop) const {
  return isAlmostEqual(identityMatrix(rows_), slop);
}

bool NalvoDngMatrix::isFinite() const {
  return allCells(*this,
                  [this](uint32_t row, uint32_t col) { return std::isfinite(entries_[row][col]); });
}

double NalvoDngMatrix::getMaxEntry() const {
  // Starting from a real entry rather than 0 lets an all-negative matrix report its true maximum.
  double most = isEmpty() ? 0.0 : entries_[0][0];
  forEachCell(*this, [&](uint32_t i, uint32_t j) { most = std::max(most, entries_[i][j]); });
  return most;
}

double NalvoDngMatrix::getMinEntry() const {
  double least = isEmpty() ? 0.0 : entries_[0][0];
  forEachCell(*this, [&](uint32_t i, uint32_t j) { least = std::min(least, entries_[i][j]); });
  return least;
}

NalvoDngMatrix& NalvoDngMatrix::doScale(double factor) {
  forEachCell(*this, [&](uint32_t row, uint32_t col) { entries_[row][col] *= factor; });
  return *this;
}

NalvoDngMatrix& NalvoDngMatrix::doRound(double factor) {
  forEachCell(*this, [&](uint32_t row, uint32_t col) {
    entries_[row][col] = roundToStep(entries_[row][col], factor);
  });
  return *this;
}

// With factor 100, the row 0.333, 0.333, 0.334 becomes 0.33, 0.34, 0.33 and still sums to 1;
// rounding the entries separately would give 0.99. The debt starts afresh with each row.
NalvoDngMatrix& NalvoDngMatrix::doSafeRound(double factor) {
  for (uint32_t row = 0; row < rows_; ++row) {
    double owed = 0.0;
    for (uint32_t col = 0; col < cols_; ++col) {
      owed += entries_[row][col];
      entries_[row][col] = roundToStep(owed, factor);
      owed -= entries_[row][col];
    }
  }
  return *this;
}

NalvoDngMatrix3x3::NalvoDngMatrix3x3(const NalvoDngMatrix& matrix) : NalvoDngMatrix(matrix) {
  requireMath(hasShape(3, 3));
}

NalvoDngMatrix4x3::NalvoDngMatrix4x3(const NalvoDngMatrix& matrix) : NalvoDngMatrix(matrix) {
  requireMath(hasShape(4, 3));
}

NalvoDngMatrix4x4::NalvoDngMatrix4x4(const NalvoDngMatrix& matrix) {
  requireMath(matrix.hasShape(3, 3) || matrix.hasShape(4, 4));
  // The identity goes in before the copy, so a 3 x 3 source leaves the last row and column as 0,
  // 0, 0, 1. A 4 x 4 source overwrites it all.
  setIdentity(4);
  forEachCell(matrix, [&](uint32_t row, uint32_t col) { (*this)[row][col] = matrix[row][col]; });
}

NalvoDngVector::NalvoDngVector(uint32_t count) : count_(checkedSide(count)) {}

void NalvoDngVector::setIdentity(uint32_t count) {
  count_ = checkedSide(count);
  // Fills all four slots whatever the count; begin() and end() keep the surplus out of view.
  entries_.fill(1.0);
}

bool NalvoDngVector::operator==(const NalvoDngVector& other) const {
  // Passing both ends makes vectors of different counts unequal.
  return std::equal(begin(), end(), other.begin(), other.end());
}

bool NalvoDngVector::isFinite() const {
  return std::all_of(begin(), end(), [](double entry) { return std::isfinite(entry); });
}

double NalvoDngVector::getMaxEntry() const {
  return isEmpty() ? 0.0 : *std::max_element(begin(), end());
}

double NalvoDngVector::getMinEntry() const {
  return isEmpty() ? 0.0 : *std::min_element(begin(), end());
}

NalvoDngVector& NalvoDngVector::doScale(double factor) {
  for (double& entry : *this) entry *= factor;
  return *this;
}

NalvoDngVector& NalvoDngVector::doRound(double factor) {
  for (double& entry : *this) entry = roundToStep(entry, factor);
  return *this;
}

NalvoDngMatrix NalvoDngVector::convertDiagonalMatrix() const {
  NalvoDngMatrix diagonal(count_, count_);
  for (uint32_t i = 0; i < count_; ++i) diagonal[i][i] = entries_[i];
  return diagonal;
}

NalvoDngMatrix NalvoDngVector::convertColumnMatrix() const {
  NalvoDngMatrix column(count_, 1);
  for (uint32_t i = 0; i < count_; ++i) column[i][0] = entries_[i];
  return column;
}

NalvoDngVector3::NalvoDngVector3(const NalvoDngVector& vector) : NalvoDngVector(vector) {
  requireMath(count() == 3);
}

NalvoDngVector4::NalvoDngVector4(const NalvoDngVector& vector) : NalvoDngVector(vector) {
  requireMath(count() == 4);
}

NalvoDngMatrix operator*(const NalvoDngMatrix& a, const NalvoDngMatrix& b) {
  requireMath(a.cols() == b.rows());
  NalvoDngMatrix product(a.rows(), b.cols());
  forEachCell(product, [&](uint32_t row, uint32_t col) {
    // Adds onto the zeros of the new matrix. The inner sides must agree: 3 x 4 times 4 x 3 gives 3
    // x 3.
    for (uint32_t k = 0; k < a.cols(); ++k) product[row][col] += a[row][k] * b[k][col];
  });
  return product;
}

NalvoDngVector operator*(const NalvoDngMatrix& matrix, const NalvoDngVector& vector) {
  requireMath(matrix.cols() == vector.count());
  NalvoDngVector product(matrix.rows());
  forEachCell(matrix,
              [&](uint32_t row, uint32_t col) { product[row] += matrix[row][col] * vector[col]; });
  return product;
}

NalvoDngMatrix operator*(double factor, NalvoDngMatrix matrix) { return matrix.doScale(factor); }

NalvoDngVector operator*(double factor, NalvoDngVector vector) { return vector.doScale(factor); }

NalvoDngMatrix operator+(NalvoDngMatrix a, const NalvoDngMatrix& b) {
  requireMath(a.hasShape(b.rows(), b.cols()));
  forEachCell(b, [&](uint32_t row, uint32_t col) { a[row][col] += b[row][col]; });
  return a;
}

NalvoDngVector operator-(NalvoDngVector a, const NalvoDngVector& b) {
  for (uint32_t i = 0; i < a.count(); ++i) a[i] -= b[i];
  return a;
}

NalvoDngMatrix Transpose(const NalvoDngMatrix& matrix) {
  NalvoDngMatrix transposed(matrix.cols(), matrix.rows());
  forEachCell(matrix, [&](uint32_t i, uint32_t j) { transposed[j][i] = matrix[i][j]; });
  return transposed;
}

// For a 4 x 3 matrix M with transpose T, T * M is 3 x 3 and the result is the 3 x 4 matrix
// inverse(T * M) * T. Multiplying it by M from the right gives the identity.
NalvoDngMatrix Invert(const NalvoDngMatrix& matrix) {
  requireMath(matrix.rows() >= 2 && matrix.cols() >= 2);
  if (matrix.rows() == matrix.cols()) return invertSquare(matrix);
  const NalvoDngMatrix transposed = Transpose(matrix);
  return invertSquare(transposed * matrix) * transposed;
}

NalvoDngMatrix Invert(const NalvoDngMatrix& matrix, const NalvoDngMatrix& hint) {
  if (matrix.rows() == matrix.cols() || !hint.hasShape(matrix.cols(), matrix.rows())) {
    return Invert(matrix);
  }
  // The hint H stands where the transpose stood: inverse(H * M) * H is a left inverse of M
  // whenever H * M can be inverted. Passing the transpose itself gives the same result as the
  // version without a hint.
  return invertSquare(hint * matrix) * hint;
}

double doDot(const NalvoDngVector& a, const NalvoDngVector& b) {
  return std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
}

double getDistance(const NalvoDngVector& a, const NalvoDngVector& b) {
  // For (1, 2, 2) and (0, 0, 0) the dot product is 9 and the distance 3.
  const NalvoDngVector difference = a - b;
  return std::sqrt(doDot(difference, difference));
}

}  // namespace nalvo::dng
