// The area resize against a direct evaluation of its four sample points.
#include <functional>

#include "support/simd_targets.h"
#include "transform/resize/area_entries.h"
#include "transform/resize/resize_case.h"

namespace nalvo::test {
namespace {

// The source index at one or three quarters of an output cell, rounded down. From 3 to 2 pixels,
// output 0 reads 0 and 1, and output 1 reads (3 + 0) / 2 = 1 and (3 + 2) / 2 = 2. The 64-bit types
// keep the product from overflowing.
int quarterPoint(int64_t output, int64_t source, int64_t resized, int quarters) {
  return int((output * source + quarters * source / 4) / resized);
}

// Builds the canvas an area resize should leave: black, with the part of the resized image that
// fits drawn over it. Each byte is the mean of four samples. `exact` sums them whole, otherwise
// each loses its low two bits first.
Bytes expectedArea(uint32_t type, const Bytes& source, const ResizeCase& c, bool exact = false) {
  Bytes canvas = blackImage(type, c.canvasWidth, c.canvasHeight);
  const auto from = planesOf(type, c.stride, c.sourceHeight);
  const auto used = planesOf(type, c.sourceWidth, c.sourceHeight);
  // Chroma is scaled as if both sides were rounded up to a multiple of 4. A 6x9 image gets the
  // chroma of 8x12, so its 3 visible columns are the first of 4, not a scaling to 3.
  const auto padded = planesOf(type, (c.width + 3) & ~3, (c.height + 3) & ~3);
  const auto shown = planesOf(type, std::min(c.width, c.canvasWidth - c.x),
                              std::min(c.height, c.canvasHeight - c.y));
  const auto to = planesOf(type, c.canvasWidth, c.canvasHeight);
  for (size_t p = 0; p < to.size(); ++p) {
    // An odd offset rounds up for chroma: x = 3 puts the chroma plane at column 2.
    const int left = p ? (c.x + 1) / 2 : c.x, top = p ? (c.y + 1) / 2 : c.y,
              scale = p ? to[p].unit : 1;
    const int width = p ? padded[p].width : c.width, height = p ? padded[p].height : c.height;
    // The canvas limit is needed besides the visible size, because the chroma offset rounds up. An
    // image 19 wide at x = 1 on a canvas of 20 shows 10 chroma columns from column 1, and the last
    // would land outside.
    for (int y = 0; y < shown[p].height && top + y < to[p].height; ++y) {
      for (int x = 0; x < shown[p].width && left + x < to[p].width; ++x) {
        for (int byte = 0; byte < to[p].unit; ++byte) {
          int sum = 0;
          for (const auto [across, down] : {std::array{1, 1}, {1, 3}, {3, 1}, {3, 3}}) {
            // Without source rows nothing may be read, and the sum stays 0.
            if (c.sourceHeight < 1) break;
            const int sample =
                source[from[p].at(quarterPoint(x, used[p].width * scale, width * scale, across),
                                  quarterPoint(y, used[p].height, height, down), byte)];
            // Four samples of 3 give 12 / 4 = 3 when exact, but 0 with the low bits dropped, the
            // same as quartering each sample before adding.
            sum += exact ? sample : sample & ~3;
          }
          canvas[to[p].at(left + x, top + y, byte)] = sum / 4;
        }
      }
    }
  }
  return canvas;
}

TEST(AreaResize, EveryLayoutTakesItsFourSamples) {
  // Shrinking, enlarging and equal sizes, one pixel, and widths up to 70001, past what a 16-bit
  // index can hold.
  const ResizeCase cases[] = {{1, 1, 3, 3},       {3, 3, 2, 2},        {67, 45, 6, 9},
                              {13, 7, 50, 33},    {64, 48, 64, 48},    {21, 1023, 5, 100},
                              {21, 1024, 5, 100}, {10, 2049, 7, 61},   {3, 1025, 5, 2050},
                              {5, 1100, 2, 1},    {20001, 3, 5003, 2}, {70001, 2, 2, 1}};
  // `type` chooses the plane layout for the reference and also its rounding, since only NV21 is
  // compared exactly. The two lambdas split one buffer into the plane pointers their functions
  // take.
  const struct {
    uint32_t type;
    decltype(&nalvo_resize_nv21) resize;
  } members[] = {
      {NALVO_COLOR_RGBA8888, nalvo_resize_rgba8888},
      {NALVO_COLOR_RGBA8888, nalvo_resize_rgba8888_sg},
      {NALVO_COLOR_RGB888, nalvo_resize_rgb888},
      {NALVO_COLOR_I420, nalvo_resize_yuv420},
      {NALVO_COLOR_I420, nalvo_resize_yuv420_tps},
      {NALVO_COLOR_NV21, nalvo_resize_nv21},
      {NALVO_COLOR_NV21, nalvo_resize_nv21_sg},
      {NALVO_COLOR_I420,
       [](const uint8_t* in, uint8_t* out, int sw, int sh, int dw, int dh) {
         const auto from = planesOf(NALVO_COLOR_I420, sw, sh);
         nalvo_resize_y_u_v(in, &in[from[1].offset], &in[from[2].offset], out, sw, sh, dw, dh);
       }},
      // NV12 marks the semi-planar member that quarters each sample, as the others do.
      {NALVO_COLOR_NV12, [](const uint8_t* in, uint8_t* out, int sw, int sh, int dw, int dh) {
         nalvo_resize_y_nv21(in, &in[planesOf(NALVO_COLOR_NV12, sw, sh)[1].offset], out, sw, sh, dw,
                             dh);
       }}};
  for (const ResizeCase& c : cases) {
    for (const auto& member : members) {
      const Bytes source = c.randomSource(member.type);
      const Bytes expected = expectedArea(member.type, source, c, member.type == NALVO_COLOR_NV21);
      forEachSimdTarget([&] {
        Bytes out = c.unwrittenCanvas(member.type);
        member.resize(source.data(), out.data(), c.sourceWidth, c.sourceHeight, c.width, c.height);
        EXPECT_TRUE(bytesMatch(out, expected)) << c.name(member.type);
      });
    }
  }
}

// No source row adds anything, so each member leaves its resized image at 0.
TEST(AreaResize, ASourceWithoutRowsGivesZeros) {
  const ResizeCase c{5, 0, 6, 5, 9, 8, 2, 1};
  const Bytes none(64, 0xEE);  // a source that is never read
  const ResizeCase plain{5, 0, 6, 5};
  // The lambdas capture `none`, so plain function pointers would not do. `shape` refers to `plain`
  // or `c` above, which outlive the table.
  const struct {
    uint32_t type;
    std::function<void(Bytes&, TransformRequest&)> resize;
    const ResizeCase& shape;
  } members[] = {
      {NALVO_COLOR_RGBA8888,
       [&](Bytes& out, TransformRequest&) {
         nalvo_resize_rgba8888(none.data(), out.data(), 5, 0, 6, 5);
       },
       plain},
      {NALVO_COLOR_RGBA8888,
       [&](Bytes& out, TransformRequest&) {
         // A negative row count has to act like 0.
         nalvo_resize_rgba8888_tps(none.data(), out.data(), 5, -3, 6, 5);
       },
       plain},
      {NALVO_COLOR_RGB888,
       [&](Bytes& out, TransformRequest&) {
         nalvo_resize_rgb888(none.data(), out.data(), 5, 0, 6, 5);
       },
       plain},
      {NALVO_COLOR_I420,
       [&](Bytes& out, TransformRequest&) {
         nalvo_resize_yuv420(none.data(), out.data(), 5, 0, 6, 5);
       },
       plain},
      {NALVO_COLOR_NV21,
       [&](Bytes& out, TransformRequest&) {
         nalvo_resize_nv21(none.data(), out.data(), 5, 0, 6, 5);
       },
       plain},
      {NALVO_COLOR_I420,
       [&](Bytes& out, TransformRequest&) {
         nalvo_resize_y_u_v(none.data(), none.data(), none.data(), out.data(), 5, 0, 6, 5);
       },
       plain},
      {NALVO_COLOR_NV12,
       [&](Bytes& out, TransformRequest&) {
         nalvo_resize_y_nv21(none.data(), none.data(), out.data(), 5, 0, 6, 5);
       },
       plain},
      {NALVO_COLOR_RGBA8888,
       [&](Bytes&, TransformRequest& r) {
         nalvo_resize_rgba8888_keep_ratio(none.data(), 5, 0, &r);
       },
       c},
      {NALVO_COLOR_I420,
       [&](Bytes&, TransformRequest& r) {
         nalvo_resize_y_u_v_keep_ratio(none.data(), none.data(), none.data(), 5, 0, &r);
       },
       c},
      {NALVO_COLOR_NV21,
       [&](Bytes&, TransformRequest& r) {
         nalvo_resize_y_nv21_keep_ratio(none.data(), none.data(), 5, 0, &r);
       },
       c},
  };
  for (const auto& member : members) {
    SCOPED_TRACE(member.shape.name(member.type));
    Bytes out = member.shape.unwrittenCanvas(member.type);
    TransformRequest r = member.shape.request(member.type, none, out);
    member.resize(out, r);
    // The reference reads nothing from `none` either, as its shape has no source rows. Bytes of
    // 0xEE that did get read would show as something other than 0.
    EXPECT_TRUE(bytesMatch(out, expectedArea(member.type, none, member.shape)));
  }

  Bytes out = c.unwrittenCanvas(NALVO_COLOR_RGBA8888);
  Bytes expected(out.size());
  TransformRequest r = c.request(NALVO_COLOR_I420, none, out);
  nalvo_resize_y_u_v_to_rgba_keep_ratio(none.data(), none.data(), none.data(), 5, 0, &r);
  // Zeros in all three planes are not black. They convert to R 0, G 135, B 0, so the expected
  // canvas goes through the real conversion instead of being filled by hand.
  yuv420_to_rgba8888(9, 8, expectedArea(NALVO_COLOR_I420, none, c).data(), expected.data());
  EXPECT_TRUE(bytesMatch(out, expected));
}

TEST(AreaResize, YuvCanvasesCropWhatOverhangs) {
  // The first case has a stride of 47 for 40 pixels. In the second only chroma reaches past the
  // edge, the third overhangs on both sides, and the last starts at the canvas's far corner, so
  // nothing of it shows.
  const ResizeCase cases[] = {{40, 30, 10, 9, 20, 20, 3, 5, 47},
                              {40, 30, 19, 19, 20, 20, 1, 1},
                              {9, 1100, 30, 90, 21, 71, 7, 2},
                              {8, 8, 4, 4, 6, 6, 6, 6}};
  for (const ResizeCase& c : cases) {
    for (const uint32_t type : {NALVO_COLOR_I420, NALVO_COLOR_NV21}) {
      const Bytes source = c.randomSource(type);
      Bytes out = c.unwrittenCanvas(type);
      TransformRequest r = c.request(type, source, out);
      // A stride of 0 has to mean rows packed at the source width.
      if (c.stride == c.sourceWidth) r.sourceStride = 0;
      if (type == NALVO_COLOR_I420) {
        nalvo_resize_y_u_v_keep_ratio(r.source, r.sourceU, r.sourceV, c.sourceWidth, c.sourceHeight,
                                      &r);
      } else {
        nalvo_resize_y_nv21_keep_ratio(r.source, r.sourceUV, c.sourceWidth, c.sourceHeight, &r);
      }
      EXPECT_TRUE(bytesMatch(out, expectedArea(type, source, c))) << c.name(type);
    }
  }
}

TEST(AreaResize, PixelCanvasCutsTheRequestDownToWhatShows) {
  // Each pair holds the request and what is left of it. 20 columns at x = 10 on a canvas of 25
  // leave 15, so the source shrinks to 40 * 15 / 20 = 30, and likewise 1200 * 18 / 20 = 1080 rows.
  // A source side that would reach 0 stays at 1, as 2 * 1 / 20 does. The stride keeps the width
  // first asked for.
  const std::pair<ResizeCase, ResizeCase> askedAndDone[] = {
      {{40, 1200, 20, 20, 25, 25, 10, 7}, {30, 1080, 15, 18, 25, 25, 10, 7, 40}},
      {{2, 2, 20, 20, 25, 25, 24, 24}, {1, 1, 1, 1, 25, 25, 24, 24, 2}},
      {{8, 8, 4, 4, 6, 6, 6, 0}, {1, 8, 0, 4, 6, 6, 6, 0, 8}}};
  for (const auto& [asked, done] : askedAndDone) {
    const Bytes source = asked.randomSource(NALVO_COLOR_RGBA8888);
    Bytes out = asked.unwrittenCanvas(NALVO_COLOR_RGBA8888);
    TransformRequest r = asked.request(NALVO_COLOR_RGBA8888, source, out);
    // A negative stride must also fall back to the full source width, not to the width after the
    // cut.
    r.sourceStride = -1;
    nalvo_resize_rgba8888_keep_ratio(source.data(), asked.sourceWidth, asked.sourceHeight, &r);
    EXPECT_TRUE(bytesMatch(out, expectedArea(NALVO_COLOR_RGBA8888, source, done)));
    // The cut is written back into the caller's request, so anyone who reuses it sees the smaller
    // sizes.
    EXPECT_EQ(std::tie(r.sourceWidth, r.sourceHeight, r.resizedWidth, r.resizedHeight),
              std::tie(done.sourceWidth, done.sourceHeight, done.width, done.height));
  }
}

TEST(AreaResize, RefusedPlacementsWriteNothing) {
  // Offsets beyond the canvas, negative offsets and an empty size. An offset equal to the canvas
  // side is not among them: other tests here place images at 6 on a canvas of 6 and expect black.
  const ResizeCase cases[] = {{8, 8, 4, 4, 6, 6, 7, 0},
                              {8, 8, 4, 4, 6, 6, 0, 7},
                              {8, 8, 4, 4, 6, 6, -1, 0},
                              {8, 8, 4, 4, 6, 6, 0, -1},
                              {8, 8, 4, 0, 6, 6}};
  for (const ResizeCase& c : cases) {
    const Bytes source = c.randomSource(NALVO_COLOR_RGBA8888);
    Bytes out = c.unwrittenCanvas(NALVO_COLOR_RGBA8888);
    // One request serves all the calls, and `out` has room for four bytes a pixel, the most that
    // any of them could write.
    TransformRequest r = c.request(NALVO_COLOR_I420, source, out);
    nalvo_resize_rgba8888_keep_ratio(r.source, 8, 8, &r);
    nalvo_resize_y_u_v_keep_ratio(r.source, r.sourceU, r.sourceV, 8, 8, &r);
    nalvo_resize_y_nv12_to_bgra_keep_ratio(r.source, r.sourceUV, 8, 8, &r);
    nalvo_resize_y_nv12_to_bgra_keep_ratio(r.source, r.sourceUV, 8, 8, nullptr);
    EXPECT_EQ(out, c.unwrittenCanvas(NALVO_COLOR_RGBA8888)) << c.name(0);
  }
}

TEST(AreaResize, ConvertingFormsResizeThenConvert) {
  // The tall pair resizes and converts in bands.
  const std::pair<ResizeCase, ResizeCase> plainAndPlaced[] = {
      {{31, 23, 14, 9}, {31, 23, 14, 9, 18, 13, 3, 1}},
      {{9, 1100, 7, 1250}, {9, 1100, 7, 1250, 8, 1260, 1, 3}}};
  // `chroma` holds pointers to members of the request, sourceU and sourceV or just sourceUV, so
  // one body passes two plane pointers or one. `resize` takes sizes as arguments, `resizePlaced`
  // takes them from the request.
  const auto check = [&](uint32_t type, auto convert, auto resize, auto resizePlaced,
                         auto... chroma) {
    for (const auto& [plain, placed] : plainAndPlaced) {
      // Both shapes of a pair have the same source size, so they can share the bytes.
      const Bytes source = plain.randomSource(type);
      for (const ResizeCase* c : {&plain, &placed}) {
        Bytes out = c->unwrittenCanvas(NALVO_COLOR_RGBA8888), expected = out;
        const TransformRequest r = c->request(type, source, out);
        if (c == &plain) {
          resize(r.source, r.*chroma..., out.data(), c->sourceWidth, c->sourceHeight, c->width,
                 c->height);
        }
        if (c == &placed) resizePlaced(r.source, r.*chroma..., c->sourceWidth, c->sourceHeight, &r);
        // The reference resizes in YUV and then converts the full canvas, so the border has to be
        // converted black as well.
        convert(c->canvasWidth, c->canvasHeight, expectedArea(type, source, *c).data(),
                expected.data());
        EXPECT_TRUE(bytesMatch(out, expected)) << c->name(type);
      }
    }
  };
  const auto u = &TransformRequest::sourceU, v = &TransformRequest::sourceV,
             uv = &TransformRequest::sourceUV;
  check(NALVO_COLOR_I420, yuv420_to_rgba8888, nalvo_resize_y_u_v_to_rgba,
        nalvo_resize_y_u_v_to_rgba_keep_ratio, u, v);
  check(NALVO_COLOR_I420, yuv420_to_bgra8888, nalvo_resize_y_u_v_to_bgra,
        nalvo_resize_y_u_v_to_bgra_keep_ratio, u, v);
  check(NALVO_COLOR_NV21, nv21_to_rgba8888, nalvo_resize_y_nv21_to_rgba,
        nalvo_resize_y_nv21_to_rgba_keep_ratio, uv);
  check(NALVO_COLOR_NV21, nv21_to_bgra8888, nalvo_resize_y_nv21_to_bgra,
        nalvo_resize_y_nv21_to_bgra_keep_ratio, uv);
  check(NALVO_COLOR_NV12, nv12_to_rgba8888, nalvo_resize_y_nv12_to_rgba,
        nalvo_resize_y_nv12_to_rgba_keep_ratio, uv);
  check(NALVO_COLOR_NV12, nv12_to_bgra8888, nalvo_resize_y_nv12_to_bgra,
        nalvo_resize_y_nv12_to_bgra_keep_ratio, uv);
}

TEST(AreaResize, ACallerCanWalkTheBandsItself) {
  const ResizeCase c{9, 100, 7, 31};
  const Bytes source = c.randomSource(NALVO_COLOR_NV21);
  Bytes out = c.unwrittenCanvas(NALVO_COLOR_NV21);
  resize_arg band{};
  band.sourceWidth = band.sourceStride = 9, band.sourceHeight = 100;
  band.resizedWidth = 7, band.resizedHeight = 31;
  // Chroma covers half the luma rows, rounded up: (33 + 1) / 2 = 17.
  band.bandRows = band.lumaRows = 33, band.chromaRows = 17;
  // The interleaved plane goes in through sourceU and starts after 9 * 100 luma bytes.
  band.source = source.data(), band.sourceU = &source[900], band.destination = out.data();
  // The task must run before the position moves on, because it works on the rows that the record
  // describes at that moment. A lumaRows of 0 or less ends the walk.
  while (band.lumaRows > 0) {
    _resize_nv21_tp(&band);
    nalvo_resize_nv21_get_pos(9, 100, 7, 31, &band);
  }
  EXPECT_TRUE(bytesMatch(out, expectedArea(NALVO_COLOR_NV21, source, c, true)));
  // The luma index runs on from band to band and ends at the full output, 7 * 31 = 217 bytes.
  EXPECT_EQ(band.luma.indices[0], 7u * 31);
  EXPECT_EQ(band.done, 1u);
}

TEST(NearestResize, TakesTheMiddleOfEachCell) {
  // Each case gives a source length and the source index expected at each output place: 6 to 3
  // takes 1, 3 and 5, while 2 to 5 repeats pixels as 0, 0, 1, 1, 1.
  const std::pair<int, std::vector<uint32_t>> cases[] = {
      {3, {0, 1, 2}}, {6, {1, 3, 5}}, {9, {2, 5, 8}}, {6, {0, 2, 3, 5}}, {2, {0, 0, 1, 1, 1}}};
  for (const auto& [size, expected] : cases) {
    std::vector<uint32_t> line(size), across(expected.size()), down = across;
    // Each pixel holds its own index as a 4-byte value, so the output names the pixels that were
    // taken.
    for (int i = 0; i < size; ++i) line[i] = i;
    const auto* source = reinterpret_cast<const uint8_t*>(line.data());
    const int count = int(expected.size());
    // The return value is checked too: it has to be the source pointer.
    EXPECT_EQ(nalvo_resize_nearest_rgba8888(source, reinterpret_cast<uint8_t*>(across.data()), size,
                                            1, count, 1),
              source);
    // The same pixels read as one column test the choice of rows apart from that of columns.
    nalvo_resize_nearest_rgba8888(source, reinterpret_cast<uint8_t*>(down.data()), 1, size, 1,
                                  count);
    EXPECT_EQ(across, expected);
    EXPECT_EQ(down, expected);
  }
}

}  // namespace
}  // namespace nalvo::test
