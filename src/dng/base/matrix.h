// The small matrices and vectors of the colour arithmetic. They are values and never allocate.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace nalvo::dng {

inline constexpr uint32_t kMaxMatrixSide = 4;

// Building a matrix or vector with a side outside 1..4 raises DngErrorCode::Unknown. Operands that
// do not fit each other, and singular matrices, raise DngErrorCode::MatrixMath.
class NalvoDngMatrix {
 public:
  using Row = std::array<double, kMaxMatrixSide>;

  NalvoDngMatrix() = default;
  NalvoDngMatrix(uint32_t rows, uint32_t cols);

  uint32_t rows() const { return rows_; }
  uint32_t cols() const { return cols_; }
  bool isEmpty() const { return rows_ == 0 || cols_ == 0; }
  bool hasShape(uint32_t rows, uint32_t cols) const { return rows_ == rows && cols_ == cols; }

  Row& operator[](uint32_t row) { return entries_[row]; }
  const Row& operator[](uint32_t row) const { return entries_[row]; }

  void clear() { rows_ = cols_ = 0; }
  void setIdentity(uint32_t side);

  bool operator==(const NalvoDngMatrix& other) const;
  bool isDiagonal() const;
  bool isIdentity() const;
  bool isAlmostEqual(const NalvoDngMatrix& other, double slop) const;
  bool isAlmostIdentity(double slop) const;
  bool isFinite() const;

  // Both are 0 for an empty matrix.
  double getMaxEntry() const;
  double getMinEntry() const;

  NalvoDngMatrix& doScale(double factor);
  // Rounds every entry to a multiple of 1 / factor.
  NalvoDngMatrix& doRound(double factor);
  // The same, but each entry's error passes to the next of its row, so that rows keep their sums.
  NalvoDngMatrix& doSafeRound(double factor);

 protected:
  NalvoDngMatrix(uint32_t rows, uint32_t cols, std::initializer_list<double> entriesByRow);

 private:
  uint32_t rows_ = 0;
  uint32_t cols_ = 0;
  std::array<Row, kMaxMatrixSide> entries_{};
};

struct NalvoDngMatrix3x3 : NalvoDngMatrix {
  NalvoDngMatrix3x3() : NalvoDngMatrix(3, 3) {}
  explicit NalvoDngMatrix3x3(const NalvoDngMatrix& matrix);
  NalvoDngMatrix3x3(double a00, double a01, double a02, double a10, double a11, double a12,
                    double a20, double a21, double a22)
      : NalvoDngMatrix(3, 3, {a00, a01, a02, a10, a11, a12, a20, a21, a22}) {}
  // A diagonal matrix.
  NalvoDngMatrix3x3(double d0, double d1, double d2)
      : NalvoDngMatrix3x3(d0, 0, 0, 0, d1, 0, 0, 0, d2) {}
};

struct NalvoDngMatrix4x3 : NalvoDngMatrix {
  NalvoDngMatrix4x3() : NalvoDngMatrix(4, 3) {}
  explicit NalvoDngMatrix4x3(const NalvoDngMatrix& matrix);
  NalvoDngMatrix4x3(double a00, double a01, double a02, double a10, double a11, double a12,
                    double a20, double a21, double a22, double a30, double a31, double a32)
      : NalvoDngMatrix(4, 3, {a00, a01, a02, a10, a11, a12, a20, a21, a22, a30, a31, a32}) {}
};

struct NalvoDngMatrix4x4 : NalvoDngMatrix {
  NalvoDngMatrix4x4() : NalvoDngMatrix(4, 4) {}
  // A 3 x 3 matrix becomes the upper left block of an identity.
  explicit NalvoDngMatrix4x4(const NalvoDngMatrix& matrix);
  NalvoDngMatrix4x4(double a00, double a01, double a02, double a03, double a10, double a11,
                    double a12, double a13, double a20, double a21, double a22, double a23,
                    double a30, double a31, double a32, double a33)
      : NalvoDngMatrix(
            4, 4,
            {a00, a01, a02, a03, a10, a11, a12, a13, a20, a21, a22, a23, a30, a31, a32, a33}) {}
  // A diagonal matrix.
  NalvoDngMatrix4x4(double d0, double d1, double d2, double d3)
      : NalvoDngMatrix4x4(d0, 0, 0, 0, 0, d1, 0, 0, 0, 0, d2, 0, 0, 0, 0, d3) {}
};

class NalvoDngVector {
 public:
  NalvoDngVector() = default;
  explicit NalvoDngVector(uint32_t count);

  uint32_t count() const { return count_; }
  bool isEmpty() const { return count_ == 0; }

  double& operator[](uint32_t index) { return entries_[index]; }
  double operator[](uint32_t index) const { return entries_[index]; }
  double* begin() { return entries_.data(); }
  double* end() { return begin() + count_; }
  const double* begin() const { return entries_.data(); }
  const double* end() const { return begin() + count_; }

  void clear() { count_ = 0; }
  // The neutral vector: every entry is 1.
  void setIdentity(uint32_t count);

  bool operator==(const NalvoDngVector& other) const;
  bool isFinite() const;

  // Both are 0 for an empty vector.
  double getMaxEntry() const;
  double getMinEntry() const;

  NalvoDngVector& doScale(double factor);
  NalvoDngVector& doRound(double factor);

  NalvoDngMatrix convertDiagonalMatrix() const;
  NalvoDngMatrix convertColumnMatrix() const;

 protected:
  NalvoDngVector(uint32_t count, const NalvoDngMatrix::Row& entries)
      : count_(count), entries_(entries) {}

 private:
  uint32_t count_ = 0;
  NalvoDngMatrix::Row entries_{};
};

struct NalvoDngVector3 : NalvoDngVector {
  NalvoDngVector3() : NalvoDngVector(3) {}
  explicit NalvoDngVector3(const NalvoDngVector& vector);
  NalvoDngVector3(double a, double b, double c) : NalvoDngVector(3, {a, b, c, 0.0}) {}
};

struct NalvoDngVector4 : NalvoDngVector {
  NalvoDngVector4() : NalvoDngVector(4) {}
  explicit NalvoDngVector4(const NalvoDngVector& vector);
  NalvoDngVector4(double a, double b, double c, double d) : NalvoDngVector(4, {a, b, c, d}) {}
};

NalvoDngMatrix operator*(const NalvoDngMatrix& a, const NalvoDngMatrix& b);
NalvoDngVector operator*(const NalvoDngMatrix& matrix, const NalvoDngVector& vector);
NalvoDngMatrix operator*(double factor, NalvoDngMatrix matrix);
NalvoDngVector operator*(double factor, NalvoDngVector vector);
NalvoDngMatrix operator+(NalvoDngMatrix a, const NalvoDngMatrix& b);
NalvoDngVector operator-(NalvoDngVector a, const NalvoDngVector& b);

NalvoDngMatrix Transpose(const NalvoDngMatrix& matrix);
// The inverse, or the pseudo-inverse of a matrix that is not square.
NalvoDngMatrix Invert(const NalvoDngMatrix& matrix);
// Of the many left inverses of a tall matrix, the one that `hint` leads to. A hint that does not
// have the transposed shape plays no part.
NalvoDngMatrix Invert(const NalvoDngMatrix& matrix, const NalvoDngMatrix& hint);

double doDot(const NalvoDngVector& a, const NalvoDngVector& b);
double getDistance(const NalvoDngVector& a, const NalvoDngVector& b);

}  // namespace nalvo::dng
