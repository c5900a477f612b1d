// Tables that send each tag to its field of a model, and the reader for each type of field.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <type_traits>

#include "dng/base/fingerprint.h"
#include "dng/base/geometry.h"
#include "dng/base/stream.h"
#include "dng/container/tag_entry.h"

namespace nalvo::dng {

// An entry, with a stream that stands at its value. The reads convert from any numeric type, and
// give false, storing nothing, when the entry has not the shape of the value.
struct Field {
  NalvoDngStream& stream;
  const TagEntry& entry;

  uint32_t nextUnsigned() const { return stream.getTagValue_NMUINT32(entry.type); }
  int32_t nextSigned() const { return stream.getTagValue_NMINT32(entry.type); }
  double nextReal() const { return stream.getTagValue_NMDOUBLE(entry.type); }
  NalvoDngUrational nextUrational() const { return stream.getTagValue_urational(entry.type); }
  NalvoDngSrational nextSrational() const { return stream.getTagValue_srational(entry.type); }
  // Top, left, bottom, right.
  NalvoDngRect nextRect() const { return {nextSigned(), nextSigned(), nextSigned(), nextSigned()}; }

  // Raises unless all of the values lie inside the source.
  void requireValues() const { stream.requireBytes(entry.byteSize()); }

  // The first value, whatever the count.
  bool read(uint32_t& value) const;
  bool read(double& value) const;
  bool read(NalvoDngUrational& value) const;
  bool read(NalvoDngSrational& value) const;
  template <typename Enum>
  requires std::is_enum_v<Enum>
  bool read(Enum& value) const {
    value = static_cast<Enum>(nextUnsigned());
    return true;
  }

  // Exactly as many values as the type holds. Pairs come horizontal first.
  bool read(UrationalPair& value) const;
  bool read(NalvoDngPoint& value) const;
  bool read(NalvoDngRect& value) const;
  bool read(NalvoDngFingerPrint& value) const;
  template <typename Value, size_t kCount>
  bool read(std::array<Value, kCount>& values) const {
    return CheckTagCount(entry, kCount) && readFirst(values);
  }

  // As many values as both the entry and the array have.
  template <typename Value, size_t kCount>
  bool readFirst(std::array<Value, kCount>& values) const {
    for (size_t i = 0; i < std::min<size_t>(entry.count, kCount); ++i) read(values[i]);
    return true;
  }

  bool read(std::string& text) const;
  // Only notes where the values are.
  bool read(FieldLocation& location) const;
};

// Four bytes such as a version, whatever the entry's type; the first is the most significant.
bool readPackedBytes(const Field& field, uint32_t& value);

// What an entry must be like to be taken; a member that is left out asks for nothing.
struct Expect {
  TagType type = TagType::None;
  uint32_t count = 0;

  constexpr bool isMetBy(const TagEntry& entry) const {
    return (type == TagType::None || CheckTagType(entry, type)) &&
           (count == 0 || CheckTagCount(entry, count));
  }
};

template <typename Model>
struct FieldRule {
  Tag tag;
  bool (*read)(const Field& field, Model& model);
  Expect expect = {};
};

// A rule's reader that fills one member: by the member's type, or through `kReader` where given.
template <auto kMember, auto kReader = nullptr, typename Model>
bool into(const Field& field, Model& model) {
  if constexpr (std::is_null_pointer_v<decltype(kReader)>) {
    return field.read(model.*kMember);
  } else {
    return kReader(field, model.*kMember);
  }
}

// True when the entry has a rule and the rule takes it.
template <typename Model>
bool takeField(std::span<const FieldRule<std::type_identity_t<Model>>> rules, const Field& field,
               Model& model) {
  const auto rule = std::find_if(rules.begin(), rules.end(),
                                 [&](const auto& r) { return r.tag == field.entry.tag; });
  return rule != rules.end() && rule->expect.isMetBy(field.entry) && rule->read(field, model);
}

}  // namespace nalvo::dng
