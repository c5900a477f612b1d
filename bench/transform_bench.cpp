// The transforms on the 12 MP picture, against libyuv on one thread.
#include <libyuv.h>

#include <memory>

#include "nalvo/transform.h"
#include "support/compare.h"
#include "transform/color/rgb_to_yuv.h"
#include "transform/color/yuv_to_rgb.h"

namespace nalvo::bench {
namespace {

// Times this library's colour conversions, resizes and quarter turn on one photo against libyuv.
// registerComparisons passes pairs of jobs through add, which wraps them for compare. Both sides
// of a pair share one Images, so they read the same buffers and overwrite the same output.
constexpr int kWidth = kPhotoWidth;
constexpr int kHeight = kPhotoHeight;
constexpr int kPixels = kWidth * kHeight;
constexpr int kSmallWidth = 1440;
constexpr int kSmallHeight = 1080;

struct Images {
  test::Bytes rgba = photoRgba();
  // NV21 takes 12 bits a pixel; out has room for four bytes a pixel, the largest result here.
  test::Bytes nv21 = test::Bytes(kPixels * 3 / 2);
  test::Bytes out = test::Bytes(kPixels * 4);

  Images() { rgba8888_to_nv21(kWidth, kHeight, rgba.data(), nv21.data()); }
};

using Job = std::function<void(uint8_t* rgba, uint8_t* nv21, uint8_t* out)>;

void add(const std::string& name, const std::string& referenceName, double floor, const Job& ours,
         const Job& reference) {
  compare("transform/" + name, "libyuv " + referenceName, floor, [=] {
    // Made when the callback runs, not at registration. Both returned jobs copy the pointer, which
    // keeps the buffers alive after this lambda returns.
    const auto images = std::make_shared<Images>();
    const auto side = [&](const Job& job) {
      return [=] {
        job(images->rgba.data(), images->nv21.data(), images->out.data());
        return true;
      };
    };
    return Contest{side(ours), side(reference)};
  });
}

void addConversions() {
  const Job toRgba = [](auto*, auto* nv21, auto* out) {
    // libyuv names layouts by the little-endian word, so its ABGR is R, G, B, A in memory. Chroma
    // starts after kPixels luma bytes and also has stride kWidth: half as many samples, two bytes
    // each.
    libyuv::NV21ToABGR(nv21, kWidth, nv21 + kPixels, kWidth, out, kWidth * 4, kWidth, kHeight);
  };
  add(
      "nv21_to_rgba8888", "NV21ToABGR", 1,
      [](auto*, auto* nv21, auto* out) { nv21_to_rgba8888(kWidth, kHeight, nv21, out); }, toRgba);
  add(
      "nv21_to_rgba8888/one_thread", "NV21ToABGR", 0,
      [](auto*, auto* nv21, auto* out) { _nv21_to_rgba8888_sg(kWidth, kHeight, nv21, out); },
      toRgba);

  const Job toNv21 = [](auto* rgba, auto*, auto* out) {
    libyuv::ABGRToNV21(rgba, kWidth * 4, out, kWidth, out + kPixels, kWidth, kWidth, kHeight);
  };
  add(
      "rgba8888_to_nv21", "ABGRToNV21", 1,
      [](auto* rgba, auto*, auto* out) { rgba8888_to_nv21(kWidth, kHeight, rgba, out); }, toNv21);
  add(
      "rgba8888_to_nv21/one_thread", "ABGRToNV21", 0,
      [](auto* rgba, auto*, auto* out) { _rgba8888_to_nv21_sg(kWidth, kHeight, rgba, out); },
      toNv21);
}

void addResizes() {
  const Job scale = [](auto* rgba, auto*, auto* out) {
    libyuv::ARGBScale(rgba, kWidth * 4, kWidth, kHeight, out, kSmallWidth * 4, kSmallWidth,
                      kSmallHeight, libyuv::kFilterBilinear);
  };
  // The pack holds whatever a resizer takes after the two sizes, so functions with different tails
  // fit one job signature.
  const auto addResize = [&](const char* name, double floor, auto resize, auto... rest) {
    add(
        name, "bilinear ARGBScale", floor,
        [=](auto* rgba, auto*, auto* out) {
          resize(rgba, out, kWidth, kHeight, kSmallWidth, kSmallHeight, rest...);
        },
        scale);
  };
  addResize("area_resize", 1, nalvo_resize_rgba8888);
  addResize("area_resize/one_thread", 0, nalvo_resize_rgba8888_sg);
  addResize("bilinear_resize", 0, nx_bilinear, NALVO_COLOR_RGBA8888, nullptr);
  addResize("lanczos_resize", 0, nalvo_resize_lanczos, 4);
}

}  // namespace

void registerComparisons() {
  addConversions();
  addResizes();
  add(
      "rotate_90_in_place", "ARGBRotate, out of place", 0.5,
      [](auto* rgba, auto*, auto*) {
        // Works on the shared input itself, so each run turns what the previous one left. The byte
        // count stays the same, so the fixed sizes still fit the buffer.
        nalvo_rotate(rgba, kWidth, kHeight, NALVO_COLOR_RGBA8888, 90);
      },
      [](auto* rgba, auto*, auto* out) {
        libyuv::ARGBRotate(rgba, kWidth * 4, out, kHeight * 4, kWidth, kHeight, libyuv::kRotate90);
      });
}

}  // namespace nalvo::bench
