// Fills, gradients, outlines, lines, darkening and the whole-area colour
// operations of IMAGE, checked pixel by pixel against the formulas computed
// here one channel at a time: clip edges, alpha 0, 249, 250 and 255,
// inverted and negative rectangles, one-pixel shapes, dirty rectangles.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "colour.h"
#include "errors.h"
#include "image.h"
#include "image_test_support.h"

using namespace image_test_support;

namespace {

// a_c + (b_c - a_c) x pos / span for every channel, truncating towards 0.
uint32_t expected_gradient(uint32_t a, uint32_t b, int pos, int span) {
  // Builds the result one byte at a time into out, so each channel is interpolated on its own and
  // no carry crosses into the next. For a falling channel the product is negative, and C++
  // division truncates towards zero: red from 255 to 0 at pos 1 of 5 gives 255 + (-255) / 5 = 255
  // - 51 = 204.
  uint32_t out = 0;
  // Shifts 0, 8, 16 and 24 take the four bytes, so the alpha at 24 follows the same formula as the
  // colour channels.
  for (int shift = 0; shift < 32; shift += 8) {
    int ac = channel(a, shift), bc = channel(b, shift);
    // A span of 0 (a single row or column) yields colour a instead of dividing by zero, which the
    // ASingleRowOrColumnTakesColourA test relies on.
    int c = span == 0 ? ac : ac + (bc - ac) * pos / span;
    // With pos between 0 and span, c lies between ac and bc, so the mask only keeps the shifted
    // value inside its byte.
    out |= static_cast<uint32_t>(c & 255) << shift;
  }
  return out;
}

// Which pixels differ from a reference copy.
POINTS changed(IMAGE& image, IMAGE& before) {
  // Walks every pixel in absolute coordinates by adding the origin, so the points compare directly
  // with the coordinates passed to drawing calls. before is read at the same coordinates, so it
  // must share the image's origin and size.
  POINTS out;
  for (int j = 0; j < image.height; ++j)
    for (int i = 0; i < image.width; ++i)
      if (at(image, i + image.x, j + image.y) != at(before, i + image.x, j + image.y))
        out.insert({i + image.x, j + image.y});
  return out;
}

// An image without pixels whose clip fields claim an area: drawing on it
// means the program never made its surface.
void draw_without_pixels(void (*draw)(IMAGE&)) {
  // The death tests below match the fault text on stderr, so the handler must be in place before
  // drawing starts.
  set_message_box_handler(message_box_to_stderr);
  // A default IMAGE has no pixels. Giving it a clip of 0..3 means drawing is not skipped, as it is
  // for the blank and zero-sized images tested below, and reaches the fault instead.
  IMAGE image;
  image.clip_x1 = image.clip_y1 = 0;
  image.clip_x2 = image.clip_y2 = 3;
  draw(image);
}

// Fully opaque, so both storing and blending leave exactly kRed, and the tests can compare pixels
// with it directly.
const COLOUR kRed = 0xFFFF0000u;

}  // namespace

// ---------------------------------------------------------------------------
// fill_rect, fill_rect_solid, clear, blend_pixel

TEST(ImageFill, WithoutBlendStoresTheColourAsItIsEvenInvisible) {
  // Corners are inclusive: (1,1)-(2,2) covers the four middle pixels, and the twelve around them
  // must keep the pattern.
  IMAGE image(4, 4);
  fill_pattern(image, 0xFF102030u);
  const COLOUR invisible = COLOUR_INVISIBLE;
  image.fill_rect(1, 1, 2, 2, &invisible, false);
  // The first image has been overwritten inside, so a second image filled the same way supplies
  // the untouched values for the border.
  IMAGE reference(4, 4);
  fill_pattern(reference, 0xFF102030u);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      bool inside = i >= 1 && i <= 2 && j >= 1 && j <= 2;
      EXPECT_EQ(at(image, i, j), inside ? 0u : at(reference, i, j)) << i << "," << j;
    }

  // A translucent colour is stored too, alpha included, by both names.
  const COLOUR glass = 0x40123456u;
  // Equal corners give the smallest rectangle, one pixel, for each of the two names.
  image.fill_rect(0, 0, 0, 0, &glass, false);
  image.fill_rect_solid(3, 3, 3, 3, &glass);
  EXPECT_EQ(at(image, 0, 0), glass);
  EXPECT_EQ(at(image, 3, 3), glass);
}

TEST(ImageFill, BlendWithAlphaZeroChangesNothingAndMarksNothing) {
  IMAGE image(4, 4);
  fill_pattern(image, 0xFF102030u);
  IMAGE before;
  before.copy(image);
  // Cleared after the pattern fill and the copy, so any marking seen later comes from fill_rect
  // alone.
  reset_dirty(image);
  const COLOUR invisible = 0x00FFFFFFu;
  image.fill_rect(0, 0, 3, 3, &invisible, true);
  EXPECT_TRUE(changed(image, before).empty());
  EXPECT_EQ(dirty(image), kNoDirt);
}

// The alphas lie on both sides of the 250 threshold: 1, 100 and 249 mix with the destination,
// while 250 and 255 replace it.
TEST(ImageFill, BlendMixesBelow250AndReplacesFrom250) {
  for (uint32_t alpha : {1u, 100u, 249u, 250u, 255u}) {
    IMAGE image(3, 1);
    fill_pattern(image, 0x80103050u);
    IMAGE before;
    before.copy(image);
    // Only the alpha byte changes between rounds; the colour channels stay 0xE0A060.
    const COLOUR colour = alpha << 24 | 0x00E0A060u;
    image.fill_rect(0, 0, 2, 0, &colour, true);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(at(image, i, 0), expected_blend(at(before, i, 0), colour)) << alpha;
    }
    if (alpha < 250) {
      EXPECT_EQ(at(image, 1, 0) >> 24, at(before, 1, 0) >> 24);  // keeps its alpha
    } else {
      EXPECT_EQ(at(image, 1, 0), colour);  // alpha included
    }
  }
  // 249 worked out by hand on one pixel: (16 x 6 + 255 x 249) >> 8 = 248.
  IMAGE one(1, 1);
  // Alpha 0x33 is under the threshold and survives the blend, while each channel goes from 0x10 to
  // 0xF8.
  at(one, 0, 0) = 0x33101010u;
  const COLOUR white = 0xF9FFFFFFu;
  one.fill_rect(0, 0, 0, 0, &white, true);
  EXPECT_EQ(at(one, 0, 0), 0x33F8F8F8u);
}

// The fill runs from 1 to 35 of 37 columns, leaving one untouched column on each side. The varied
// pixel values test the blend rule on many different inputs in every channel.
TEST(ImageFill, WideBlendedRowsFollowTheRuleInEveryPixel) {
  IMAGE image(37, 3);
  // A fixed seed makes the pixels, and so any failure, the same on every run.
  uint32_t state = 99;
  for (size_t k = 0; k < image.pixel_count; ++k) {
    // A linear congruential step that wraps modulo 2^32 in uint32_t. Xoring in the value shifted
    // right by 11 mixes high bits into the low channels, whose bits would otherwise repeat with
    // short periods.
    state = state * 1103515245u + 12345u;
    image.pixels[k] = state ^ (state >> 11);
  }
  IMAGE before;
  before.copy(image);
  const COLOUR colour = 0xA7F01080u;
  image.fill_rect(1, 0, 35, 2, &colour, true);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 37; ++i) {
      uint32_t expected =
          i >= 1 && i <= 35 ? expected_blend(at(before, i, j), colour) : at(before, i, j);
      // ASSERT stops at the first wrong pixel instead of reporting up to 111 failures.
      ASSERT_EQ(at(image, i, j), expected) << i << "," << j;
    }
}

TEST(ImageFill, RectanglesAreOrderedAndCutToTheClip) {
  IMAGE image(8, 6);
  image.set_clip_rect(2, 1, 5, 4);
  reset_dirty(image);
  // Inverted corners, reaching past every clip edge and into negatives.
  image.fill_rect(7, 5, -3, -2, &kRed, false);
  // The corners (7,5) and (-3,-2) are ordered into -3..7 by -2..5 and then cut to the clip.
  // Exactly the clip's 4x4 pixels turn red and the rest stay 0.
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 8; ++i) {
      bool inside = i >= 2 && i <= 5 && j >= 1 && j <= 4;
      EXPECT_EQ(at(image, i, j), inside ? kRed : 0u) << i << "," << j;
    }
  // The box reads x1, y1, x2, y2 and equals the cut rectangle, not the requested one.
  EXPECT_EQ(dirty(image), (std::vector<int>{2, 1, 5, 4}));

  // Wholly outside the clip: nothing, and nothing marked.
  reset_dirty(image);
  // Columns 6..7 lie right of clip x2 5 and row 5 lies below clip y2 4, so both fills are cut to
  // nothing.
  const COLOUR blue = 0xFF0000FFu;
  image.fill_rect(6, 0, 7, 5, &blue, false);
  image.fill_rect(0, 5, 7, 5, &blue, false);
  EXPECT_EQ(at(image, 6, 0), 0u);
  EXPECT_EQ(dirty(image), kNoDirt);

  // One pixel exactly on the clip corner.
  image.fill_rect(5, 4, 5, 4, &blue, false);
  // Dirty was not reset after the two empty fills. A box of just this pixel also confirms that
  // they marked nothing.
  EXPECT_EQ(at(image, 5, 4), blue);
  EXPECT_EQ(dirty(image), (std::vector<int>{5, 4, 5, 4}));
}

TEST(ImageFill, ImagesWithAnOriginAreAddressedThroughIt) {
  IMAGE image(4, 4);
  // With the origin at (100,200), every coordinate is absolute, the clip's included. Pixel
  // (102,201) is the third column of the second row.
  image.x = 100;
  image.y = 200;
  image.set_clip_rect(100, 200, 103, 203);
  reset_dirty(image);
  // The right end 110 is cut to clip x2 103, so only columns 102 and 103 of that row are filled
  // and marked.
  image.fill_rect(102, 201, 110, 201, &kRed, false);
  EXPECT_EQ(at(image, 102, 201), kRed);
  EXPECT_EQ(at(image, 103, 201), kRed);
  EXPECT_EQ(at(image, 101, 201), 0u);
  EXPECT_EQ(dirty(image), (std::vector<int>{102, 201, 103, 201}));
}

TEST(ImageFill, ClearFillsTheClipOrTheWholeImageAndRestoresTheClip) {
  IMAGE image(5, 5);
  image.set_clip_rect(1, 1, 2, 3);
  const COLOUR grey = 0x80808080u;
  // This form fills only the clip, 1..2 by 1..3; the other 19 pixels stay 0.
  image.clear(&grey, false);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) {
      bool inside = i >= 1 && i <= 2 && j >= 1 && j <= 3;
      EXPECT_EQ(at(image, i, j), inside ? grey : 0u);
    }

  // The whole-image form fills all 25 pixels despite the clip, and the clip reads as before
  // afterwards.
  image.clear(&kRed, true);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) EXPECT_EQ(at(image, i, j), kRed);
  EXPECT_EQ(image.clip_rect(), (RECT{1, 1, 2, 3}));

  // An empty clip: only the whole-image form draws, and the clip stays empty.
  image.clip_x1 = image.clip_x2 = image.clip_y1 = image.clip_y2 = -1;
  const COLOUR invisible = COLOUR_INVISIBLE;
  // With the clip empty, the clip-bound form leaves kRed in place, while the whole-image form
  // still reaches (4,4).
  image.clear(&invisible, false);
  EXPECT_EQ(at(image, 0, 0), kRed);
  image.clear(&invisible, true);
  EXPECT_EQ(at(image, 4, 4), 0u);
  EXPECT_TRUE(image.clip_is_empty());

  // An image without pixels is left alone by both, even a detached one that keeps its size.
  set_message_box_handler(message_box_to_stderr);  // a fault ends the test rather than waits
  IMAGE blank;
  blank.clear(&kRed, false);
  blank.clear(&kRed, true);
  // A size without pixels must not make the whole-image form draw; pixels stays null.
  blank.width = blank.height = 4;
  blank.clear(&kRed, true);
  EXPECT_EQ(blank.pixels, nullptr);
}

TEST(ImageFill, BlendPixelOnlyInsideTheClip) {
  IMAGE image(3, 3);
  fill_all(image, 0xFF000000u);
  // With a one-pixel clip at (1,1), the blends at (0,1) and (2,2) must neither change their pixels
  // nor widen the dirty box.
  image.set_clip_rect(1, 1, 1, 1);
  reset_dirty(image);
  const COLOUR half = 0x80FF0000u;
  image.blend_pixel(1, 1, &half);
  image.blend_pixel(0, 1, &half);
  image.blend_pixel(2, 2, &half);
  EXPECT_EQ(at(image, 1, 1), expected_blend(0xFF000000u, half));
  EXPECT_EQ(at(image, 0, 1), 0xFF000000u);
  EXPECT_EQ(at(image, 2, 2), 0xFF000000u);
  EXPECT_EQ(dirty(image), (std::vector<int>{1, 1, 1, 1}));
}

TEST(ImageFill, InvalidImagesAndEmptyClipsAreLeftAlone) {
  IMAGE image(3, 3);
  // valid 0 turns fill, line and outline into no-ops, even though pixels exist and the clip covers
  // them.
  image.valid = 0;
  image.fill_rect(0, 0, 2, 2, &kRed, false);
  image.draw_line(0, 0, 2, 2, &kRed, 1, false);
  image.draw_rect(0, 0, 2, 2, &kRed, 1, IMAGE::ALL_SIDES);
  EXPECT_EQ(at(image, 1, 1), 0u);
  EXPECT_EQ(at(image, 0, 0), 0u);

  IMAGE empty(0, 5);  // create with a zero side: empty clip, no pixels
  // Each of these four calls must return without touching pixels and without faulting.
  empty.fill_rect(0, 0, 2, 2, &kRed, false);
  empty.draw_xor_rect(0, 0, 2, 2, &kRed);
  empty.fill_gradient_v(0, 0, 2, 2, &kRed, &kRed, false);
  empty.darken_rect(0, 0, 2, 2, 50);
  EXPECT_EQ(empty.pixels, nullptr);
}

TEST(ImageFillDeathTest, DrawingOnAnImageWithoutPixelsButWithAClipIsFatal) {
  // EXPECT_EXIT runs the call in a child process and checks the exit code 255 and a regular
  // expression on stderr. The parentheses are escaped because they are regex metacharacters.
  EXPECT_EXIT(draw_without_pixels([](IMAGE& i) { i.fill_rect(0, 0, 1, 1, &kRed, false); }),
              ::testing::ExitedWithCode(255), "OpenGraphics\\(\\) not called");
  EXPECT_EXIT(draw_without_pixels([](IMAGE& i) { i.darken_rect(0, 0, 1, 1, 50); }),
              ::testing::ExitedWithCode(255), "OpenGraphics\\(\\) not called");
  // Even an unset colour: the missing surface is the fault.
  EXPECT_EXIT(draw_without_pixels([](IMAGE& i) {
                // Drawing an alpha-zero colour is otherwise a no-op, so this exit shows that the
                // surface is checked before the colour.
                const COLOUR none = COLOUR_INVISIBLE;
                i.draw_line(0, 0, 1, 1, &none, 1, true);
              }),
              ::testing::ExitedWithCode(255), "OpenGraphics\\(\\) not called");
}

// ---------------------------------------------------------------------------
// Gradients

TEST(ImageGradient, VerticalFollowsTheFormulaInEveryChannel) {
  // Six rows give a span of 5 from row 0 to row 5. Each row is a single colour across both
  // columns.
  IMAGE image(2, 6);
  const COLOUR a = 0x10FF0020u, b = 0xF0008090u;
  image.fill_gradient_v(0, 0, 1, 5, &a, &b, false);
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(at(image, 0, j), expected_gradient(a, b, j, 5)) << j;
    EXPECT_EQ(at(image, 1, j), at(image, 0, j));
  }
  // The ends are exact: position 0 yields a, and position 5 of 5 yields b.
  EXPECT_EQ(at(image, 0, 0), a);
  EXPECT_EQ(at(image, 0, 5), b);
  // Row 2 by hand: alpha 16 + 224 x 2 / 5 = 105, red 255 - 510 / 5 = 153,
  // green 256 / 5 = 51, blue 32 + 224 / 5 = 76.
  EXPECT_EQ(at(image, 0, 2), 0x6999334Cu);
}

TEST(ImageGradient, CutRowsKeepTheColoursOfTheUncutGradient) {
  IMAGE image(3, 10);
  image.set_clip_rect(0, 4, 2, 7);
  reset_dirty(image);
  const COLOUR a = 0xFF000000u, b = 0xFFFFFFFFu;
  // Inverted corners: a still belongs to the top.
  image.fill_gradient_v(2, 9, 0, 0, &a, &b, false);
  for (int j = 0; j < 10; ++j) {
    // Positions come from the whole 0..9 span, not the clipped 4..7. Row 4, with channels going
    // from 0 to 255, gets 255 x 4 / 9 = 113, so 0xFF717171 rather than a.
    uint32_t expected = j >= 4 && j <= 7 ? expected_gradient(a, b, j, 9) : 0u;
    EXPECT_EQ(at(image, 1, j), expected) << j;
  }
  // The marked box is the cut rectangle: three columns by rows 4..7.
  EXPECT_EQ(dirty(image), (std::vector<int>{0, 4, 2, 7}));
}

TEST(ImageGradient, HorizontalByColumnsAndCutAtTheLeft) {
  IMAGE image(7, 2);
  image.set_clip_rect(2, 0, 6, 1);
  const COLOUR a = 0xFF204060u, b = 0x00E0C0A0u;
  // Starting at x -1 gives a span of 6 - (-1) = 7, and column i is position i + 1. Column 2, the
  // first inside the clip, has alpha 255 - 765 / 7 = 255 - 109 = 146.
  image.fill_gradient_h(-1, 0, 6, 1, &a, &b, false);
  for (int i = 0; i < 7; ++i) {
    uint32_t expected = i >= 2 ? expected_gradient(a, b, i + 1, 7) : 0u;
    EXPECT_EQ(at(image, i, 0), expected) << i;
    EXPECT_EQ(at(image, i, 1), expected) << i;
  }
}

TEST(ImageGradient, ASingleRowOrColumnTakesColourA) {
  const COLOUR a = 0xFF112233u, b = 0xFF445566u;
  IMAGE image(4, 4);
  // A zero-height vertical gradient and a zero-width horizontal one both have span 0.
  image.fill_gradient_v(0, 2, 3, 2, &a, &b, false);
  image.fill_gradient_h(1, 0, 1, 3, &a, &b, false);
  // (0,0) lies outside both fills, so it shows that neither fill spilled.
  EXPECT_EQ((std::vector<uint32_t>{at(image, 0, 2), at(image, 3, 2), at(image, 1, 0), at(image, 1, 3), at(image, 0, 0)}),
            (std::vector<uint32_t>{a, a, a, a, 0u}));
}

TEST(ImageGradient, BlendedRowsSkipAlphaZeroStoreFrom250AndBlendBetween) {
  // Alpha runs 0, 50, 100 .. 250 over six rows.
  IMAGE image(2, 6);
  fill_pattern(image, 0x77102030u);
  IMAGE before;
  before.copy(image);
  // a has alpha 0 and b has 0xFA, which is 250, so row j's alpha is 250 x j / 5 = 50j. Row 0 is
  // skipped, rows 1..4 blend, and row 5 reaches the store threshold.
  const COLOUR a = 0x00FF8000u, b = 0xFA00FF80u;
  image.fill_gradient_v(0, 0, 1, 5, &a, &b, true);
  for (int j = 0; j < 6; ++j) {
    uint32_t row_colour = expected_gradient(a, b, j, 5);
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(at(image, i, j), expected_blend(at(before, i, j), row_colour)) << i << "," << j;
  }
  // Row 0 shows the alpha-zero row left the pattern alone; row 5 shows the 250 row stored b whole.
  EXPECT_EQ(at(image, 0, 0), at(before, 0, 0));
  EXPECT_EQ(at(image, 0, 5), b);

  IMAGE across(6, 1);
  fill_pattern(across, 0x77102030u);
  IMAGE across_before;
  across_before.copy(across);
  // The horizontal form follows the same per-position rule along the columns.
  across.fill_gradient_h(0, 0, 5, 0, &a, &b, true);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(at(across, i, 0),
              expected_blend(at(across_before, i, 0), expected_gradient(a, b, i, 5)));
}

// ---------------------------------------------------------------------------
// Outlines

TEST(ImageXorRect, DrawnTwiceRestoresColoursAndLeavesTouchedPixelsOpaque) {
  IMAGE image(6, 5);
  fill_pattern(image, 0x40102030u);
  IMAGE before;
  before.copy(image);
  const COLOUR colour = 0x80FF00FFu;
  image.draw_xor_rect(0, 0, 4, 3, &colour);  // its top and left on the image edges
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 6; ++i) {
      // Corners belong to both a row and a column, so they are XORed twice and the colour cancels,
      // leaving only the opaque alpha.
      bool corner = (i == 0 || i == 4) && (j == 0 || j == 3);
      bool edge = (i <= 4 && (j == 0 || j == 3)) || (j <= 3 && (i == 0 || i == 4));
      uint32_t b = at(before, i, j);
      // Every touched pixel ends with alpha 0xFF whatever the XOR produced, while untouched pixels
      // keep the pattern.
      uint32_t expected = corner ? b | 0xFF000000u : edge ? (b ^ colour) | 0xFF000000u : b;
      EXPECT_EQ(at(image, i, j), expected) << i << "," << j;
    }
  // Inverted corners name the same outline. The second pass XORs each edge colour back, but the
  // alpha made opaque by the first pass stays 0xFF.
  image.draw_xor_rect(4, 3, 0, 0, &colour);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 6; ++i) {
      bool edge = (i <= 4 && (j == 0 || j == 3)) || (j <= 3 && (i == 0 || i == 4));
      uint32_t b = at(before, i, j);
      EXPECT_EQ(at(image, i, j), edge ? b | 0xFF000000u : b) << i << "," << j;
    }
}

TEST(ImageXorRect, SidesCutAwayAreNotDrawnAndAlphaZeroDrawsNothing) {
  IMAGE image(6, 6);
  image.set_clip_rect(2, 1, 4, 3);
  reset_dirty(image);
  const COLOUR colour = 0xFF0000FFu;
  // The requested 0..4 by 1..3 meets a clip of 2..4 by 1..3. The left side at x 0 lies outside,
  // and the right side at x 4 lies on the clip edge and is kept.
  image.draw_xor_rect(0, 1, 4, 3, &colour);
  const POINTS drawn = painted(image);
  // Top and bottom rows over the cut width; the left column was cut away; the right column's
  // ends are flipped twice (back to black, opaque). Sides on the clip's edges are drawn.
  POINTS expected = {{2, 1}, {3, 1}, {2, 3}, {3, 3}, {4, 2}, {4, 1}, {4, 3}};
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(at(image, 4, 1), 0xFF000000u);
  // (3,1) lies only in the top row, so it holds 0 ^ colour once.
  EXPECT_EQ(at(image, 3, 1), 0xFF0000FFu);
  EXPECT_EQ(dirty(image), (std::vector<int>{2, 1, 4, 3}));

  IMAGE other(3, 3);
  reset_dirty(other);
  const COLOUR unset = 0x00FFFFFFu;
  // Alpha 0 skips the outline entirely: no XOR, no forced alpha and no dirty mark.
  other.draw_xor_rect(0, 0, 2, 2, &unset);
  EXPECT_EQ(at(other, 0, 0), 0u);
  EXPECT_EQ(dirty(other), kNoDirt);
}

TEST(ImageRect, TopAndBottomOnlyLeaveTheCorners) {
  IMAGE image(6, 5);
  // With only the top and bottom sides, the rows run from x 1 to 4, so the pixels at x 0 and 5 in
  // those rows stay 0.
  image.draw_rect(0, 0, 5, 4, &kRed, 1, IMAGE::SIDE_TOP | IMAGE::SIDE_BOTTOM);
  const POINTS drawn = painted(image);
  POINTS expected;
  for (int i = 1; i <= 4; ++i) {
    expected.insert({i, 0});
    expected.insert({i, 4});
  }
  EXPECT_EQ(drawn, expected);
}

TEST(ImageRect, FullOutlineBlendsEachPixelOnceAndOnePixelRectanglesTwice) {
  IMAGE image(5, 5);
  fill_all(image, 0xFF204060u);
  const COLOUR glass = 0x80FFFFFFu;
  // The corners are given inverted and the width is 0. The result is a single outline over 1..3
  // whose corners are not blended twice.
  image.draw_rect(3, 3, 1, 1, &glass, 0, IMAGE::ALL_SIDES);
  const uint32_t once = expected_blend(0xFF204060u, glass);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) {
      // Each of the eight ring pixels got one blend, and the centre (2,2) got none.
      bool edge = i >= 1 && i <= 3 && j >= 1 && j <= 3 && !(i == 2 && j == 2);
      EXPECT_EQ(at(image, i, j), edge ? once : 0xFF204060u) << i << "," << j;
    }

  // A one-pixel rectangle: the left and right columns are the same pixel, here in the corner
  // of the clip.
  IMAGE dot(3, 3);
  fill_all(dot, 0xFF204060u);
  dot.draw_rect(0, 0, 0, 0, &glass, 1, IMAGE::ALL_SIDES);
  // (0,0) is blended twice, so the expected value blends glass over the once-blended colour.
  EXPECT_EQ(at(dot, 0, 0), expected_blend(once, glass));
  // The neighbours are unchanged, so the one-pixel rectangle does not spread.
  EXPECT_EQ(std::pair(at(dot, 1, 0), at(dot, 0, 1)), std::pair(0xFF204060u, 0xFF204060u));
}

TEST(ImageRect, WidthThreeDrawsOutlinesAtMinusOneZeroAndPlusOne) {
  IMAGE image(10, 10);
  reset_dirty(image);
  image.draw_rect(3, 3, 6, 6, &kRed, 3, IMAGE::ALL_SIDES);
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 10; ++i) {
      // Outlines on 2..7, 3..6 and 4..5 together cover every pixel of 2..7.
      bool ring = i >= 2 && i <= 7 && j >= 2 && j <= 7;
      EXPECT_EQ(at(image, i, j), ring ? kRed : 0u) << i << "," << j;
    }
  // The mark covers the outermost outline's box, one pixel beyond the requested corners on every
  // side.
  EXPECT_EQ(dirty(image), (std::vector<int>{2, 2, 7, 7}));

  // On a larger rectangle the band is three pixels wide around the edge.
  IMAGE big(12, 12);
  // Outlines on 2..9, 3..8 and 4..7 leave 5..6 as a 2x2 hole.
  big.draw_rect(3, 3, 8, 8, &kRed, 3, IMAGE::ALL_SIDES);
  for (int j = 0; j < 12; ++j)
    for (int i = 0; i < 12; ++i) {
      bool outer = i >= 2 && i <= 9 && j >= 2 && j <= 9;
      bool hole = i >= 5 && i <= 6 && j >= 5 && j <= 6;
      EXPECT_EQ(at(big, i, j), outer && !hole ? kRed : 0u) << i << "," << j;
    }
}

TEST(ImageRect, ClippedSidesAreDroppedAndRowsRunToTheClipEdge) {
  IMAGE image(8, 6);
  image.set_clip_rect(2, 1, 5, 4);  // the top, right and bottom sides on its edges are drawn
  reset_dirty(image);
  // The left side at x 0 is outside and dropped. The top and bottom rows then run from the clip's
  // left edge 2 to 4, and the right column x 5 covers rows 1..4, corners included.
  image.draw_rect(0, 1, 5, 4, &kRed, 1, IMAGE::ALL_SIDES);
  const POINTS drawn = painted(image);
  POINTS expected;
  for (int i = 2; i <= 4; ++i) {
    expected.insert({i, 1});
    expected.insert({i, 4});
  }
  for (int j = 1; j <= 4; ++j) expected.insert({5, j});
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(dirty(image), (std::vector<int>{2, 1, 5, 4}));

  // Wholly outside: nothing marked.
  reset_dirty(image);
  // 0..1 by 0..5 lies left of clip x1 2, so even the dirty box stays empty.
  image.draw_rect(0, 0, 1, 5, &kRed, 1, IMAGE::ALL_SIDES);
  EXPECT_EQ(dirty(image), kNoDirt);
}

TEST(ImageRect, AlphaZeroDrawsNothing) {
  IMAGE image(4, 4);
  reset_dirty(image);
  const COLOUR unset = 0x00FF0000u;
  image.draw_rect(0, 0, 3, 3, &unset, 1, IMAGE::ALL_SIDES);
  // The wide form is checked too, since a width over one draws several outlines.
  image.draw_rect(0, 0, 3, 3, &unset, 4, IMAGE::ALL_SIDES);
  for (size_t k = 0; k < image.pixel_count; ++k) EXPECT_EQ(image.pixels[k], 0u);
  EXPECT_EQ(dirty(image), kNoDirt);
}

// ---------------------------------------------------------------------------
// Lines

namespace {
POINTS line_points(int x1, int y1, int x2, int y2, uint16_t width = 1) {
  // A fresh 12x12 image in store mode, with every point used below inside it, so painted gives
  // exactly the points the line touched.
  IMAGE image(12, 12);
  image.draw_line(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                  static_cast<int16_t>(y2), &kRed, width, false);
  return painted(image);
}
}  // namespace

TEST(ImageLine, ErrorSumSteppingInBothDirections) {
  // From (0,0) to (4,2), x advances at every point and y at every second one. Drawing from either
  // end must give the same points.
  const POINTS shallow = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}};
  EXPECT_EQ(line_points(0, 0, 4, 2), shallow);
  EXPECT_EQ(line_points(4, 2, 0, 0), shallow);  // ends ordered first
  const POINTS steep = {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}};
  // Steep case: y is the major axis, and x advances at every second step.
  EXPECT_EQ(line_points(2, 4, 0, 0), steep);
  // Upwards to the right: y steps by -1.
  EXPECT_EQ(line_points(0, 4, 4, 2), (POINTS{{0, 4}, {1, 4}, {2, 3}, {3, 3}, {4, 2}}));
  // A diagonal steps every point; straight lines cover their run.
  EXPECT_EQ(line_points(1, 1, 3, 3), (POINTS{{1, 1}, {2, 2}, {3, 3}}));
  // Reversed horizontal and vertical ends are put in order and every pixel between them is drawn;
  // equal ends draw one pixel.
  EXPECT_EQ(line_points(5, 2, 2, 2), (POINTS{{2, 2}, {3, 2}, {4, 2}, {5, 2}}));
  EXPECT_EQ(line_points(7, 3, 7, 1), (POINTS{{7, 1}, {7, 2}, {7, 3}}));
  EXPECT_EQ(line_points(6, 6, 6, 6), (POINTS{{6, 6}}));
}

TEST(ImageLine, WideLinesAreParallelLinesCentredOnTheLine) {
  // Width 3, x-major: rows shifted by -1, 0, +1.
  EXPECT_EQ(line_points(2, 5, 4, 5, 3),
            (POINTS{{2, 4}, {3, 4}, {4, 4}, {2, 5}, {3, 5}, {4, 5}, {2, 6}, {3, 6}, {4, 6}}));
  // Width 2: shifts -1 and 0.
  EXPECT_EQ(line_points(2, 5, 3, 5, 2), (POINTS{{2, 4}, {3, 4}, {2, 5}, {3, 5}}));
  // y-major: columns shifted.
  EXPECT_EQ(line_points(5, 1, 5, 2, 3), (POINTS{{4, 1}, {4, 2}, {5, 1}, {5, 2}, {6, 1}, {6, 2}}));
}

TEST(ImageLine, PointsOutsideTheClipAreSkippedAndTheBoxIsMarked) {
  IMAGE image(10, 10);
  image.set_clip_rect(0, 0, 2, 9);
  reset_dirty(image);
  // Clip columns 0..2 keep the first three points of this line. Yet the dirty box is the whole
  // line's 0..4 by 0..2, unlike fill_rect, whose box is cut to the clip.
  image.draw_line(0, 0, 4, 2, &kRed, 1, false);
  const POINTS drawn = painted(image);
  EXPECT_EQ(drawn, (POINTS{{0, 0}, {1, 0}, {2, 1}}));
  EXPECT_EQ(dirty(image), (std::vector<int>{0, 0, 4, 2}));

  // A line from far outside comes in along its own path.
  IMAGE wide(10, 10);
  wide.draw_line(-10, -5, 10, 5, &kRed, 1, false);
  // On the slope-1/2 path x = 2y, the pixels (0,0) and (2,1) are hit and (1,1) is not.
  EXPECT_EQ(at(wide, 0, 0), kRed);
  EXPECT_EQ(at(wide, 2, 1), kRed);
  EXPECT_EQ(at(wide, 1, 1), 0u);
}

TEST(ImageLine, BlendOrStoreAndAlphaZeroDrawsNothing) {
  IMAGE image(4, 2);
  fill_all(image, 0xFF336699u);
  const COLOUR glass = 0x7F00FF00u;
  image.draw_line(0, 0, 3, 0, &glass, 1, true);
  image.draw_line(0, 1, 3, 1, &glass, 1, false);
  // Row 0 blended the half-transparent green, while row 1 stored it as it is, with alpha 0x7F.
  EXPECT_EQ(at(image, 2, 0), expected_blend(0xFF336699u, glass));
  EXPECT_EQ(at(image, 2, 1), glass);

  reset_dirty(image);
  const COLOUR unset = 0x0000FF00u;
  // Alpha zero draws nothing in store or blend mode and at width 5, so (0,0) keeps the earlier
  // blend and nothing is marked.
  image.draw_line(0, 0, 3, 1, &unset, 1, false);
  image.draw_line(0, 0, 3, 1, &unset, 5, true);
  EXPECT_EQ(at(image, 0, 0), expected_blend(0xFF336699u, glass));
  EXPECT_EQ(dirty(image), kNoDirt);
}

// ---------------------------------------------------------------------------
// Darkening and whole-area operations

TEST(ImageDarken, ChannelsScaleByPercentAndAlphaStays) {
  IMAGE image(3, 1);
  at(image, 0, 0) = 0x80FF7F01u;
  at(image, 1, 0) = 0x11C8640Au;
  at(image, 2, 0) = 0xFFFFFFFFu;
  image.set_clip_rect(0, 0, 1, 0);
  reset_dirty(image);
  // The rectangle reaches x 2 but the clip ends at 1. A percent of 50 halves each colour channel
  // with truncation and keeps the alpha.
  image.darken_rect(0, 0, 2, 0, 50);
  EXPECT_EQ(at(image, 0, 0), 0x807F3F00u);  // 255/2 = 127, 127/2 = 63, 1/2 = 0
  // 0xC8, 0x64 and 0x0A are 200, 100 and 10, halved to 100, 50 and 5.
  EXPECT_EQ(at(image, 1, 0), 0x11643205u);
  EXPECT_EQ(at(image, 2, 0), 0xFFFFFFFFu);  // outside the clip
  EXPECT_EQ(dirty(image), (std::vector<int>{0, 0, 1, 0}));

  // Zero and negative percentages change nothing.
  image.darken_rect(0, 0, 0, 0, 0);
  image.darken_rect(0, 0, 0, 0, -30);
  EXPECT_EQ(at(image, 0, 0), 0x807F3F00u);
  image.darken_rect(0, 0, 0, 0, 101);  // taken as 100
  // At 100, every colour channel goes to 0 while the alpha 0x80 stays.
  EXPECT_EQ(at(image, 0, 0), 0x80000000u);
  image.darken_rect(1, 0, 1, 0, 33);  // 100 x 67 / 100 = 67, 50 -> 33, 5 -> 3
  EXPECT_EQ(at(image, 1, 0), 0x11432103u);
}

TEST(ImageWholeArea, OnlyTheClipRectangleChangesAndIsMarked) {
  IMAGE image(4, 3);
  fill_pattern(image, 0x80402010u);
  IMAGE before;
  before.copy(image);
  image.set_clip_rect(1, 1, 2, 2);
  reset_dirty(image);
  image.make_grey();
  POINTS expected = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
  // changed lists exactly the clip's four pixels: make_grey altered each of them and nothing
  // outside.
  EXPECT_EQ(changed(image, before), expected);
  EXPECT_EQ(dirty(image), (std::vector<int>{1, 1, 2, 2}));
}

TEST(ImageWholeArea, AnEmptyClipLeavesTheImageAlone) {
  IMAGE image(3, 3);
  fill_pattern(image, 0x80402010u);
  IMAGE before;
  before.copy(image);
  image.clip_x1 = image.clip_x2 = image.clip_y1 = image.clip_y2 = -1;
  reset_dirty(image);
  const COLOUR c = 0xFF112233u, invisible = COLOUR_INVISIBLE;
  // from matches pixel (0,0) exactly, so replace_colour would change at least that pixel if the
  // empty clip did not stop it.
  const COLOUR from = at(image, 0, 0);
  image.recolour3(&c, &c, &c, true);
  image.replace_colour(&from, &c, false);
  image.set_alpha(10, false, false);
  image.make_grey();
  image.tint(&c);
  image.recolour3(&c, &invisible, &invisible, false);
  EXPECT_TRUE(changed(image, before).empty());
  EXPECT_EQ(dirty(image), kNoDirt);

  IMAGE blank;
  // A default image without pixels is also left alone by these calls, without faulting.
  blank.make_grey();
  blank.set_alpha(0, false, false);
  EXPECT_EQ(blank.pixels, nullptr);
}

TEST(ImageWholeArea, Recolour3MixesAndMultipliesAlpha) {
  IMAGE image(3, 1);
  at(image, 0, 0) = 0xFFFF0000u;  // pure red mask pixel
  at(image, 1, 0) = 0x80FF0000u;
  at(image, 2, 0) = 0xFF000000u;  // no channel: becomes 0
  const COLOUR c1 = 0x80112233u, none = COLOUR_INVISIBLE;
  // With false as the last argument, the mixed colour replaces the pixel, alpha included, so the
  // half-alpha pixel also becomes 0x80112233.
  image.recolour3(&c1, &none, &none, false);
  EXPECT_EQ(pixels_of(image), (std::vector<uint32_t>{0x80112233u, 0x80112233u, 0u}));

  at(image, 0, 0) = 0xFFFF0000u;
  at(image, 1, 0) = 0x80FF0000u;
  // A clip of 0..1 keeps pixel 2, already 0, out of the second pass.
  image.set_clip_rect(0, 0, 1, 0);
  image.recolour3(&c1, &none, &none, true);
  EXPECT_EQ(at(image, 0, 0), 0x80112233u);  // an opaque pixel keeps the mixed alpha whole
  EXPECT_EQ(at(image, 1, 0), 0x40112233u);  // 128 x 128 / 255 = 64
}

TEST(ImageWholeArea, ReplaceColourWholeOrRgbOnly) {
  IMAGE image(3, 1);
  at(image, 0, 0) = 0xFF102030u;
  at(image, 1, 0) = 0x40102030u;
  at(image, 2, 0) = 0xFF102031u;
  const COLOUR from = 0xFF102030u, to = 0x80A0B0C0u;
  // false compares the full word. 0x40102030 differs in alpha and 0xFF102031 in blue, so only the
  // exact match becomes to, with its alpha 0x80.
  image.replace_colour(&from, &to, false);
  EXPECT_EQ(at(image, 0, 0), to);
  EXPECT_EQ(at(image, 1, 0), 0x40102030u);
  EXPECT_EQ(at(image, 2, 0), 0xFF102031u);

  at(image, 0, 0) = 0xFF102030u;
  // true compares RGB only and writes to's RGB under the pixel's own alpha: 0xFF stays 0xFF and
  // 0x40 stays 0x40.
  image.replace_colour(&from, &to, true);
  EXPECT_EQ(at(image, 0, 0), 0xFFA0B0C0u);
  EXPECT_EQ(at(image, 1, 0), 0x40A0B0C0u);
  EXPECT_EQ(at(image, 2, 0), 0xFF102031u);
}

TEST(ImageWholeArea, SetAlphaScalesSetsOrSetsOnlyVisiblePixels) {
  IMAGE image(3, 1);
  auto reset = [&] {
    at(image, 0, 0) = 0xFF102030u;
    at(image, 1, 0) = 0x80102030u;
    at(image, 2, 0) = 0x00102030u;
  };
  reset();
  // (128, true, false) multiplies the alpha: 255 x 128 / 255 = 128, and 0 stays 0.
  image.set_alpha(128, true, false);
  EXPECT_EQ(at(image, 0, 0), 0x80102030u);
  EXPECT_EQ(at(image, 1, 0), 0x40102030u);  // 128 x 128 / 255 = 64
  EXPECT_EQ(at(image, 2, 0), 0x00102030u);
  reset();
  // (7, false, false) writes 7 into every pixel's alpha, including the alpha-0 pixel.
  image.set_alpha(7, false, false);
  EXPECT_EQ(at(image, 1, 0), 0x07102030u);
  EXPECT_EQ(at(image, 2, 0), 0x07102030u);
  reset();
  // (7, false, true) writes 7 only where the alpha is non-zero, so the alpha-0 pixel stays
  // invisible.
  image.set_alpha(7, false, true);
  EXPECT_EQ(at(image, 0, 0), 0x07102030u);
  EXPECT_EQ(at(image, 2, 0), 0x00102030u);
}

TEST(ImageWholeArea, MakeGreyAndTint) {
  IMAGE image(2, 1);
  at(image, 0, 0) = 0x7FFF8040u;
  at(image, 1, 0) = 0xFF010203u;
  // Grey takes 30, 59 and 11 hundredths of red, green and blue, truncated, and keeps the alpha.
  image.make_grey();
  // (30 x 255 + 59 x 128 + 11 x 64) / 100 = 159; (30 + 118 + 33) / 100 = 1.
  EXPECT_EQ(at(image, 0, 0), 0x7F9F9F9Fu);
  EXPECT_EQ(at(image, 1, 0), 0xFF010101u);

  // Equal brightness (mean 80) gives the tint with the pixel's alpha; a
  // darker pixel scales the tint down, a lighter one moves it towards white.
  IMAGE tinted(3, 1);
  at(tinted, 0, 0) = 0x40505050u;
  at(tinted, 1, 0) = 0x40282828u;
  at(tinted, 2, 0) = 0x40A0A0A0u;
  const COLOUR tint = 0xFF705030u;
  // The tint's own mean is (112 + 80 + 48) / 3 = 80, and its alpha 0xFF is not used.
  tinted.tint(&tint);
  EXPECT_EQ(at(tinted, 0, 0), 0x40705030u);
  // Red: 112 x 40 / 80 = 56, which is 0x38.
  EXPECT_EQ(at(tinted, 1, 0), 0x40382818u);  // c x 40 / 80
  // Red for a mean of 160: 112 + 143 x (160 - 80) / (255 - 80) = 112 + 11440 / 175 = 112 + 65 =
  // 177, which is 0xB1.
  EXPECT_EQ(at(tinted, 2, 0), 0x40B1A08Eu);  // c + (255 - c) x 80 / 175
}

TEST(ImageDrawing, DefaultCornerRadiusIsAThirdOfTheSmallerSide) {
  // Corners may come inverted, so (20,9,0,0) matches (0,0,9,20). Integer division by three
  // truncates, so a side of one or two pixels and a single point give 0.
  EXPECT_EQ((std::vector<int>{IMAGE::default_corner_radius(0, 0, 9, 20), IMAGE::default_corner_radius(20, 9, 0, 0),
                              IMAGE::default_corner_radius(0, 0, 1, 30), IMAGE::default_corner_radius(5, 5, 5, 5)}),
            (std::vector<int>{3, 3, 0, 0}));
}
