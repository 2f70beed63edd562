// IMAGE::scale: target sizes (keep, aspect, limits, refused sizes),
// nearest-neighbour and bilinear pixels on small known images, and the
// resampler's contribution tables.
#include "image_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "image.h"
#include "image_test_support.h"

using image_test_support::pixels_of;
using image_test_support::reset_dirty;

namespace {

uint32_t at(const IMAGE& image, int i, int j) {
  return image.pixels[static_cast<size_t>(j) * image.stride + i];
}

void set_pixels(IMAGE& image, const std::vector<uint32_t>& values) {
  for (int j = 0; j < image.height; ++j)
    for (int i = 0; i < image.width; ++i)
      image.pixels[static_cast<size_t>(j) * image.stride + i] = values[j * image.width + i];
}

std::vector<uint32_t> pattern(int w, int h) {
  std::vector<uint32_t> out;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      out.push_back(0xFF000000u | static_cast<uint32_t>((i * 37 + j * 11) & 255) << 16 |
                    static_cast<uint32_t>((i * 5 + j * 53) & 255) << 8 |
                    static_cast<uint32_t>((i * j * 7 + 3) & 255));
  return out;
}

// Bilinear weights for one destination index, straight from the
// definition: a tent of width 1 (widened by 1 / scale when shrinking),
// centred on i / scale, normalised to sum 1.
struct TAPS {
  int left;
  std::vector<double> weights;
};
TAPS reference_taps(int i, int n, int m) {
  double scale = static_cast<double>(n) / m;
  double width = scale < 1 ? 1.0 / scale : 1.0;
  double fscale = scale < 1 ? scale : 1.0;
  int window = 2 * static_cast<int>(std::ceil(width)) + 2;
  double center = i / scale;
  int left = std::max(0, static_cast<int>(std::floor(center - width)));
  int right = std::min(m - 1, static_cast<int>(std::ceil(center + width)));
  if (right - left >= window) {
    if (left < (m - 1) / 2)
      ++left;
    else
      --right;
  }
  TAPS taps{left, {}};
  double sum = 0;
  for (int j = left; j <= right; ++j) {
    double d = std::fabs((center - j) * fscale);
    double w = fscale * (d < 1.0 ? 1.0 - d : 0.0);
    taps.weights.push_back(w);
    sum += w;
  }
  if (sum > 0) for (double& w : taps.weights) w /= sum;
  return taps;
}

// Applies taps to a line of pixels, each channel product truncated.
uint32_t apply_taps(const TAPS& taps, const std::vector<uint32_t>& line) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    int sum = 0;
    for (size_t k = 0; k < taps.weights.size(); ++k)
      sum += static_cast<int>(((line[taps.left + k] >> shift) & 255) * taps.weights[k]);
    out |= static_cast<uint32_t>(std::clamp(sum, 0, 255)) << shift;
  }
  return out;
}

std::vector<uint32_t> reference_bilinear(const std::vector<uint32_t>& src, int sw, int sh, int dw,
                                         int dh) {
  std::vector<uint32_t> across(static_cast<size_t>(dw) * sh);
  for (int j = 0; j < sh; ++j) {
    std::vector<uint32_t> line(src.begin() + j * sw, src.begin() + (j + 1) * sw);
    for (int i = 0; i < dw; ++i) across[j * dw + i] = apply_taps(reference_taps(i, dw, sw), line);
  }
  std::vector<uint32_t> out(static_cast<size_t>(dw) * dh);
  for (int i = 0; i < dw; ++i) {
    std::vector<uint32_t> column;
    for (int j = 0; j < sh; ++j) column.push_back(across[j * dw + i]);
    for (int j = 0; j < dh; ++j) out[j * dw + i] = apply_taps(reference_taps(j, dh, sh), column);
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Target sizes

TEST(ImageScale, KeepingBothSizesChangesNothingButMarksDirty) {
  IMAGE image(4, 3);
  set_pixels(image, pattern(4, 3));
  uint32_t* buffer = image.pixels;
  reset_dirty(image);
  image.scale(65535, 65535, false);
  EXPECT_EQ(image.pixels, buffer);
  EXPECT_EQ(pixels_of(image), pattern(4, 3));
  EXPECT_EQ(image_test_support::dirty(image), (std::vector<int>{0, 0, 3, 2}));

  image.keep_aspect = 1;
  image.scale(65535, 65535, true);
  EXPECT_EQ(image.pixels, buffer);
}

TEST(ImageScale, KeepAspectChoosesTheDrivingSide) {
  const struct {
    int16_t w, h;
    uint16_t to_w, to_h;
    bool smooth;
    int16_t width, height;
  } rows[] = {
      {200, 100, 50, 50, false, 50, 25},    // 200 / 50 > 100 / 50: the width drives
      {195, 80, 65535, 60, true, 146, 60},  // 195 x 60 / 80 = 146.25
      {100, 200, 30, 65535, false, 30, 60},
      {101, 50, 50, 25, false, 50, 24},     // the comparison is by true ratios: 101 / 50 is above 50 / 25
      {200, 1, 50, 65535, false, 50, 1},    // a very flat picture keeps at least one row
      {40, 80, 1, 65535, false, 1, 2}, {80, 40, 65535, 1, false, 2, 1},  // one column or one row keeps the aspect too
      {100, 1, 65535, 400, false, 100, 1},  // 40000 x 400 is no image size: the picture stays
      {16383, 1, 65535, 2, false, 32766, 2},  // the widest image size is reached
  };
  for (const auto& row : rows) {
    IMAGE image(row.w, row.h);
    image.keep_aspect = 1;
    image.scale(row.to_w, row.to_h, row.smooth);
    EXPECT_EQ(image.width, row.width) << row.w << " x " << row.h;
    EXPECT_EQ(image.height, row.height) << row.w << " x " << row.h;
  }
}

TEST(ImageScale, SizeLimitsClampAndSurviveTheResize) {
  IMAGE image(50, 40);
  image.max_width = 100;
  image.scale(300, 65535, false);
  EXPECT_EQ(std::tuple(image.width, image.height, image.max_width), std::tuple(100, 40, 100));
  image.max_height = 1;  // a limit of a single row holds too
  image.scale(65535, 80, false);
  EXPECT_EQ(std::tuple(image.height, image.max_height), std::tuple(1, 1));
}

TEST(ImageScale, AspectResultOverALimitIsScaledAgainWithTheSameFlag) {
  // 2 x 1 to width 8 keeping the aspect wants 8 x 4; the height limit 2
  // makes it 4 x 2, still smooth.
  IMAGE image(2, 1);
  set_pixels(image, {0xFF000000, 0xFFFFFFFF});
  image.keep_aspect = 1;
  image.max_height = 2;
  bool saved = fast_image_scaling;
  fast_image_scaling = true;  // the global default must not take over
  image.scale(8, 65535, true);
  fast_image_scaling = saved;
  ASSERT_EQ(std::tuple(image.width, image.height), std::tuple(4, 2));
  const std::vector<uint32_t> row = {0xFF000000, 0xFE7F7F7F, 0xFFFFFFFF, 0xFFFFFFFF};
  EXPECT_EQ(pixels_of(image), (std::vector<uint32_t>{row[0], row[1], row[2], row[3], row[0], row[1],
                                                     row[2], row[3]}));
}

TEST(ImageScale, AspectResultOverALimitSettlesWhenTheRatiosTie) {
  const struct {
    int16_t w, h;
    uint16_t max_width, max_height, to_w, to_h;
    bool smooth;
    int want_w, want_h;
  } rows[] = {
      // 200 x 100 to height 80 wants 160 x 80; asked again for 160 x 80 the
      // ratios tie, the height drives again and the width is still over 100.
      // The limit must hold all the same.
      {200, 100, 100, 0, 65535, 80, false, 100, 50},
      {100, 100, 50, 0, 80, 80, true, 50, 50},
      // The aspect size found is too large for an image at all: the limit
      // still decides.
      {1000, 1, 500, 0, 65535, 100, false, 500, 1},
      {1, 1000, 0, 1, 100, 65535, false, 1, 1},  // a limit of one row holds too
      {1000, 1, 1, 0, 65535, 100, false, 1, 1},  // and one of one column
      {3, 2, 5, 3, 6, 4, false, 4, 3},  // both limits apply and the ratios tie: the height drives
      {3, 7, 2, 0, 2, 65535, false, 2, 4},      // a width exactly at its limit is kept
      {3, 1, 2, 1, 65535, 65535, false, 2, 1},  // a height at its limit keeps the width limit found
  };
  for (const auto& row : rows) {
    IMAGE image(row.w, row.h);
    image.keep_aspect = 1;
    image.max_width = row.max_width;
    image.max_height = row.max_height;
    image.scale(row.to_w, row.to_h, row.smooth);
    EXPECT_EQ(image.width, row.want_w) << row.w << " x " << row.h;
    EXPECT_EQ(image.height, row.want_h) << row.w << " x " << row.h;
  }
}

TEST(ImageScale, RefusedAndDegenerateSizes) {
  IMAGE image(4, 4);
  set_pixels(image, pattern(4, 4));
  for (uint16_t w : {uint16_t{32767}, uint16_t{40000}, uint16_t{65534}}) {
    image.scale(w, 2, false);
    EXPECT_EQ(image.width, 4) << w;
    image.scale(2, w, true);
    EXPECT_EQ(image.height, 4) << w;
  }
  // scale_default with -2 is 65534: ends the call too.
  image.scale_default(-2, 2);
  EXPECT_EQ(image.width, 4);

  // A zero size empties the image, keep_aspect or not.
  image.keep_aspect = 1;
  image.scale(0, 3, false);
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(image.width, 0);
  // Scaling an empty image does no aspect maths and makes no pixels.
  image.scale(10, 65535, true);
  EXPECT_EQ(image.pixels, nullptr);

  IMAGE fixed(3, 3), widest(1, 1);
  fixed.fixed = 1;
  fixed.scale(6, 6, false);
  widest.scale(32766, 2, false);  // the largest size an image can have is allowed
  EXPECT_EQ(std::tuple(fixed.width, widest.width), std::tuple(3, 32766));
}

TEST(ImageScale, ScaleDefaultFollowsTheGlobalFlag) {
  EXPECT_TRUE(fast_image_scaling);
  IMAGE fast(2, 1);
  set_pixels(fast, {0xFF000000, 0xFFFFFFFF});
  fast.scale_default(4, -1);
  EXPECT_EQ(pixels_of(fast),
            (std::vector<uint32_t>{0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}));

  fast_image_scaling = false;
  IMAGE smooth(2, 1);
  set_pixels(smooth, {0xFF000000, 0xFFFFFFFF});
  smooth.scale_default(4, -1);
  fast_image_scaling = true;
  EXPECT_EQ(pixels_of(smooth),
            (std::vector<uint32_t>{0xFF000000, 0xFE7F7F7F, 0xFFFFFFFF, 0xFFFFFFFF}));
}

// ---------------------------------------------------------------------------
// Nearest neighbour

TEST(ImageScale, NearestNeighbourPicksSourceColumnsAndRows) {
  IMAGE shrink(4, 1);
  set_pixels(shrink, {1, 2, 3, 4});
  shrink.scale(2, 65535, false);
  EXPECT_EQ(pixels_of(shrink), (std::vector<uint32_t>{1, 3}));
  IMAGE grow(2, 1);
  set_pixels(grow, {1, 2});
  grow.scale(4, 65535, false);
  EXPECT_EQ(pixels_of(grow), (std::vector<uint32_t>{1, 1, 2, 2}));

  // A 2-D case against the 16.16 rule worked out here.
  const int sw = 5, sh = 3, dw = 7, dh = 8;
  IMAGE image(sw, sh);
  set_pixels(image, pattern(sw, sh));
  image.scale(dw, dh, false);
  ASSERT_EQ(std::tuple(image.width, image.height), std::tuple(dw, dh));
  std::vector<uint32_t> src = pattern(sw, sh);
  for (int j = 0; j < dh; ++j) {
    for (int i = 0; i < dw; ++i) {
      int si = static_cast<int>((static_cast<uint64_t>(i) * ((sw << 16) / dw)) >> 16);
      int sj = static_cast<int>((static_cast<uint64_t>(j) * ((sh << 16) / dh)) >> 16);
      EXPECT_EQ(at(image, i, j), src[sj * sw + si]) << i << "," << j;
    }
  }
}

TEST(ImageScale, OnePixelImages) {
  for (bool smooth : {false, true}) {
    IMAGE dot(1, 1);
    set_pixels(dot, {0xFF336699});
    dot.scale(5, 3, smooth);
    ASSERT_EQ(std::tuple(dot.width, dot.height), std::tuple(5, 3));
    for (uint32_t p : pixels_of(dot)) EXPECT_EQ(p, 0xFF336699u) << smooth;

    IMAGE line(6, 1);
    set_pixels(line, pattern(6, 1));
    line.scale(1, 1, smooth);
    ASSERT_EQ(line.width, 1);
    EXPECT_EQ(at(line, 0, 0),
              smooth ? reference_bilinear(pattern(6, 1), 6, 1, 1, 1)[0] : pattern(6, 1)[0]);
  }
}

// ---------------------------------------------------------------------------
// Bilinear

TEST(ImageScale, BilinearEnlargementTruncatesEachProduct) {
  IMAGE image(2, 1);
  set_pixels(image, {0xFF000000, 0xFFFFFFFF});
  image.scale(4, 65535, true);
  EXPECT_EQ(pixels_of(image),
            (std::vector<uint32_t>{0xFF000000, 0xFE7F7F7F, 0xFFFFFFFF, 0xFFFFFFFF}));
}

TEST(ImageScale, BilinearMatchesTheDefinitionGrowingAndShrinking) {
  struct CASE {
    int sw, sh, dw, dh;
  } cases[] = {{5, 3, 3, 2}, {3, 2, 7, 4}, {8, 8, 3, 5}, {4, 6, 9, 2}, {7, 1, 2, 1}};
  for (const CASE& c : cases) {
    IMAGE image(static_cast<int16_t>(c.sw), static_cast<int16_t>(c.sh));
    set_pixels(image, pattern(c.sw, c.sh));
    image.scale(static_cast<uint16_t>(c.dw), static_cast<uint16_t>(c.dh), true);
    ASSERT_EQ(std::tuple(image.width, image.height), std::tuple(c.dw, c.dh));
    EXPECT_EQ(pixels_of(image), reference_bilinear(pattern(c.sw, c.sh), c.sw, c.sh, c.dw, c.dh))
        << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
  }
}

TEST(ImageScale, ContributionTables) {
  C2PassScale<CBilinearFilter> scaler;
  CONTRIBUTION_TABLE table;
  // Enlarging: window 2 * ceil(1) + 2.
  scaler.build_contributions(table, 4, 2);
  EXPECT_EQ(std::tuple(table.window_size, table.line_length), std::tuple(4, 4));
  ASSERT_EQ(table.records.size(), 4u);
  EXPECT_EQ(std::tuple(table.records[1].left, table.records[1].right), std::tuple(0, 1));
  EXPECT_DOUBLE_EQ(table.records[1].weights[0], 0.5);
  EXPECT_DOUBLE_EQ(table.records[1].weights[1], 0.5);

  // Shrinking 10 to 3: the filter widens to 10 / 3, window 2 * 4 + 2.
  scaler.build_contributions(table, 3, 10);
  EXPECT_EQ(table.window_size, 10);
  for (int i = 0; i < 3; ++i) {
    const CONTRIBUTION& c = table.records[i];
    EXPECT_LE(c.right - c.left + 1, table.window_size);
    double sum = 0;
    for (int j = c.left; j <= c.right; ++j) sum += c.weights[j - c.left];
    EXPECT_NEAR(sum, 1.0, 1e-12);
    TAPS expected = reference_taps(i, 3, 10);
    EXPECT_EQ(c.left, expected.left);
    ASSERT_EQ(static_cast<size_t>(c.right - c.left + 1), expected.weights.size());
  }
}

namespace {
std::vector<int> percents;
size_t stop_after = 2;
bool note_percent(uint8_t percent) {
  percents.push_back(percent);
  return percents.size() < stop_after;
}
}  // namespace

TEST(ImageScale, ProgressCallbackCanCancel) {
  std::vector<uint32_t> src = pattern(4, 4);
  std::vector<uint32_t> dest(8 * 8, 0);
  C2PassScale<CBilinearFilter> scaler(note_percent);
  EXPECT_EQ(scaler.scale(src.data(), 4, 4, 4, dest.data(), 8, 8, 8), nullptr);
  EXPECT_TRUE(scaler.cancelled);
  EXPECT_EQ(percents, (std::vector<int>{0, 12}));
  // Uncancelled, the 4 source rows fill the first half and the 8 destination rows the second.
  percents.clear();
  stop_after = 100;
  EXPECT_EQ(scaler.scale(src.data(), 4, 4, 4, dest.data(), 8, 8, 8), dest.data());
  EXPECT_EQ(percents, (std::vector<int>{0, 12, 25, 37, 50, 56, 62, 68, 75, 81, 87, 93}));
  percents.clear();  // an empty target is left at once, with no report
  EXPECT_EQ(scaler.scale(src.data(), 4, 4, 4, dest.data(), 0, 8, 8), dest.data());
  EXPECT_TRUE(percents.empty());

  C2PassScale<CBilinearFilter> plain;
  EXPECT_EQ(plain.scale(src.data(), 4, 4, 4, dest.data(), 8, 8, 8), dest.data());
  EXPECT_EQ(plain.scale(src.data(), 4, 4, 4, nullptr, 8, 8, 8), nullptr);  // nothing to write into
  EXPECT_FALSE(plain.cancelled);
}
