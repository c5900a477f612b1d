// Every colour type and depth of PNG, by a table or channel by channel.
#include "formats/png/pixel_expander.h"

#include "core/bytes.h"
#include "formats/common/packed_samples.h"
#include "formats/common/pixel_store.h"

namespace nalvo::formats::png {
namespace {

// Turns stored pixels into 4-byte ones in two ways: pixels of at most 8 bits are looked up in a
// table filled beforehand from the palette or a gray ramp, and wider ones are put together from
// their channels. prepare() has to run before expand(), which only reads the layout and table left
// there. Both ways hand a functor to the same loop, which calls it with a pixel's index and swaps
// red and blue where asked.
struct Run {
  const uint8_t* row;
  size_t first, end;
  uint8_t* out;
  size_t step;
  bool bgr;

  template <typename PixelAt>
  void write(PixelAt pixelAt) const {
    uint8_t* next = out;
    // `out` is the place of pixel `first`, not of pixel 0. Bytes between two steps are left alone,
    // so the passes of an interlaced image can fill in each other's gaps.
    for (size_t x = first; x < end; ++x, next += step) {
      const uint32_t pixel = pixelAt(x);
      storeUnaligned(next, bgr ? swapRedAndBlue(pixel) : pixel);
    }
  }
};

// A 16-bit sample keeps its high byte, but the key is compared with all of it.
template <size_t kChannels, size_t kSampleBytes>
void expandChannels(const Layout& layout, Run run) {
  constexpr bool kHasAlpha = kChannels % 2 == 0;
  // With a step of 0 for gray, red, green and blue all point at the one sample.
  constexpr size_t kColorStep = kChannels >= 3 ? kSampleBytes : 0;
  const bool hasKey = layout.hasKey();
  const auto key = layout.keyChannels();
  const auto equals = [](const uint8_t* sample, uint16_t value) {
    // An 8-bit sample is compared with the key's low byte alone: a key of 0x0180 matches 0x80.
    return kSampleBytes == 2 ? loadBe16(sample) == value : *sample == (value & 0xFF);
  };
  run.write([&](size_t x) {
    const uint8_t* red = run.row + x * kChannels * kSampleBytes;
    const uint8_t* green = red + kColorStep;
    const uint8_t* blue = green + kColorStep;
    // Alpha is the sample after blue. For gray with alpha, blue is the gray sample itself, so this
    // still finds it.
    if constexpr (kHasAlpha) return packBytes(*red, *green, *blue, blue[kSampleBytes]);
    const bool isKey =
        hasKey && equals(red, key[0]) && equals(green, key[1]) && equals(blue, key[2]);
    return packBytes(*red, *green, *blue, isKey ? 0 : kOpaque);
  });
}

template <size_t kSampleBytes>
constexpr std::array kByChannelCount{
    expandChannels<1, kSampleBytes>, expandChannels<2, kSampleBytes>,
    expandChannels<3, kSampleBytes>, expandChannels<4, kSampleBytes>};

}  // namespace

void PixelExpander::prepare(png_struct* png, png_info* info, const Layout& layout) {
  layout_ = layout;
  if (layout.isPalette()) {
    loadPalette(png, info);
  } else if (usesTable()) {
    loadGrayRamp();
  }
}

// An index past the palette is opaque black.
void PixelExpander::loadPalette(png_struct* png, png_info* info) {
  png_color* colors = nullptr;
  png_byte* alphas = nullptr;
  int colorCount = 0;
  // Stays 0 without a tRNS chunk, which makes every entry opaque.
  int alphaCount = 0;
  png_get_PLTE(png, info, &colors, &colorCount);
  png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
  for (int i = 0; i < std::ssize(table_); ++i) {
    const png_color color = i < colorCount ? colors[i] : png_color{};
    table_[i] = packBytes(color.red, color.green, color.blue, i < alphaCount ? alphas[i] : kOpaque);
  }
}

void PixelExpander::loadGrayRamp() {
  const uint32_t white = (1u << layout_.bitDepth) - 1;
  for (uint32_t value = 0; value <= white; ++value) {
    // The division is exact for depths 1, 2, 4 and 8. At depth 2, white is 3 and the factor 85,
    // which gives 0, 85, 170 and 255.
    const uint32_t gray = value * (255 / white);
    const bool isKey = layout_.hasKey() && value == (layout_.key.gray & white);
    table_[value] = packBytes(gray, gray, gray, isKey ? 0 : kOpaque);
  }
}

void PixelExpander::expand(const uint8_t* row, size_t first, size_t end, uint8_t* out, size_t step,
                           bool bgr) const {
  const Run run{row, first, end, out, step, bgr};
  const uint32_t depth = layout_.bitDepth;
  if (usesTable()) {
    run.write([&](size_t x) { return table_[packedSample(row, x, depth)]; });
  } else {
    (depth == 16 ? kByChannelCount<2> : kByChannelCount<1>)[layout_.channels - 1](layout_, run);
  }
}

}  // namespace nalvo::formats::png
