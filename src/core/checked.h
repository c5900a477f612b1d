// Arithmetic for sizes that come from a file or a caller.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace nalvo {

// A size that remembers whether it ever overflowed or went negative:
//
//   if (!pixels.allocate(CheckedSize(width) * height * 4)) return ...;
class CheckedSize {
 public:
  template <std::integral T>
  constexpr CheckedSize(T value) : value_(static_cast<size_t>(value)) {
    if constexpr (std::signed_integral<T>) valid_ = value >= 0;
  }

  constexpr bool valid() const { return valid_; }
  constexpr bool atMost(size_t limit) const { return valid_ && value_ <= limit; }

  // The size, unless it is invalid or too large for T.
  template <std::integral T = size_t>
  constexpr std::optional<T> as() const {
    if (!atMost(static_cast<size_t>(std::numeric_limits<T>::max()))) return std::nullopt;
    return static_cast<T>(value_);
  }

  friend constexpr CheckedSize operator+(CheckedSize a, CheckedSize b) {
    return a.joined(b, __builtin_add_overflow(a.value_, b.value_, &a.value_));
  }
  friend constexpr CheckedSize operator-(CheckedSize a, CheckedSize b) {
    return a.joined(b, __builtin_sub_overflow(a.value_, b.value_, &a.value_));
  }
  friend constexpr CheckedSize operator*(CheckedSize a, CheckedSize b) {
    return a.joined(b, __builtin_mul_overflow(a.value_, b.value_, &a.value_));
  }

 private:
  constexpr CheckedSize joined(CheckedSize other, bool overflowed) {
    valid_ = valid_ && other.valid_ && !overflowed;
    return *this;
  }

  size_t value_;
  bool valid_ = true;
};

// For a value that is not negative and a positive divisor; cannot overflow.
template <std::integral T>
constexpr T ceilDiv(T value, std::type_identity_t<T> divisor) {
  return static_cast<T>(value / divisor + (value % divisor != 0));
}

template <std::integral T>
constexpr T roundUp(T value, std::type_identity_t<T> multiple) {
  return static_cast<T>(ceilDiv(value, multiple) * multiple);
}

}  // namespace nalvo
