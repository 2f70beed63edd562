// Text measured and drawn into in-memory images with DejaVu Sans: the
// measurer and the glyph pixels against FreeType opened directly, the
// effect passes, the printf-style helpers and the block layout.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "colour.h"
#include "data_file.h"
#include "folder.h"
#include "font.h"
#include "image.h"
#include "picture_compare.h"
#include "image_test_support.h"
#include "test_support.h"

namespace {

// Opaque colours, with alpha in the top byte, which is where Reference::draw reads it through ink
// >> 24; kAll passed as a character limit measures the whole text, as the first measuring test
// checks.
constexpr COLOUR kWhite = 0xFFFFFFFF;
constexpr COLOUR kBlack = 0xFF000000;
constexpr COLOUR kGrey = 0xFF808080;
constexpr uint32_t kAll = 0xFFFFFFFFu;

// Subtracts the image origin (image.x, image.y) before indexing, so a test can address an image
// whose origin is not zero: with image.x = 1000, pixel(image, 1003, y) reads buffer column 3.
// There is no bounds check, so callers must stay inside the image.
COLOUR& pixel(IMAGE& image, int x, int y) {
  return image.pixels[static_cast<size_t>(y - image.y) * image.stride + (x - image.x)];
}

// Writes the buffer directly rather than through a drawing call, so no dirty area is marked by the
// fill itself.
void paint(IMAGE& image, COLOUR colour) {
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) image.pixels[static_cast<size_t>(y) * image.stride + x] = colour;
  // Sets all four dirty bounds to 65535; the clipped draw test later expects dirty_is_empty()
  // after paint, so later dirty checks see only what the call under test marked.
  image.dirty_x1 = image.dirty_x2 = image.dirty_y1 = image.dirty_y2 = 65535;
}

// Reports the first differing pixel, so that a mismatch is readable.
::testing::AssertionResult same_pixels(const IMAGE& a, const IMAGE& b) {
  // The size check comes first so the loop never reads past the smaller image; each image's own
  // stride is used because the two buffers may be laid out differently.
  if (a.width != b.width || a.height != b.height)
    return ::testing::AssertionFailure() << "sizes differ";
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      COLOUR pa = a.pixels[static_cast<size_t>(y) * a.stride + x];
      COLOUR pb = b.pixels[static_cast<size_t>(y) * b.stride + x];
      if (pa != pb)
        return ::testing::AssertionFailure()
               << "first difference at (" << x << ", " << y << "): " << std::hex << pa << " vs "
               << pb;
    }
  return ::testing::AssertionSuccess();
}

// True only if every pixel still equals colour; used to show that a call drew nothing or, negated,
// that it drew something, so a comparison between two blank images cannot pass by accident.
bool untouched(const IMAGE& image, COLOUR colour) {
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.pixels[static_cast<size_t>(y) * image.stride + x] != colour) return false;
  return true;
}

// FreeType opened directly: the reference for advances, bearings and
// coverage. Glyphs render one pixel below the text size.
class Reference {
public:
  // Opens the same DejaVuSans.ttf that TextTest loads into its slot, so both sides of every
  // comparison read the same outlines and metrics.
  Reference() {
    FT_Init_FreeType(&library);
    const std::string path = std::string(get_system_font_folder()) + "/DejaVuSans.ttf";
    FT_New_Face(library, path.c_str(), 0, &face);
  }
  ~Reference() { FT_Done_Face(face); FT_Done_FreeType(library); }
  // Sets the face to size - 1 pixels before each load, matching the one-pixel-smaller rendering
  // stated above; FreeType reuses face->glyph, so a returned slot is only valid until the next
  // render call.
  FT_GlyphSlot render(uint32_t code, int size) {
    FT_Set_Pixel_Sizes(face, size - 1, size - 1);
    FT_Load_Char(face, code, FT_LOAD_RENDER);
    return face->glyph;
  }
  // advance.x is in 26.6 fixed point, so >> 6 drops the fraction: an advance of 832 becomes 13
  // pixels.
  int advance(uint32_t code, int size) { return static_cast<int>(render(code, size)->advance.x >> 6); }
  // Sums whole-pixel advances with no kerning between pairs; this is the width the image measurer
  // must reproduce exactly.
  int width(const std::vector<uint32_t>& codes, int size) {
    int total = 0;
    for (uint32_t code : codes) total += advance(code, size);
    return total;
  }
  // Top y plus size - 1, moved by the descender scaled to the size; FreeType's descender is
  // negative. With hypothetical metrics descender -240 and height 1000, y = 0 and size 20 give 0 +
  // 19 + (20 * -240) / 1000 = 19 - 4 = 15, with the integer division truncating toward zero.
  int baseline(int y, int size) { return y + size - 1 + size * face->descender / face->height; }
  // The line as it must appear: each glyph's coverage at (pen + left,
  // baseline - top), the ink blended by coverage x alpha / 255.
  void draw(IMAGE& image, int x, int y, int size, const std::vector<uint32_t>& codes,
            COLOUR ink) {
    // Each glyph's bitmap is placed at (pen + bitmap_left, base - bitmap_top) and walked row by
    // row; pixels that fall outside the image are skipped rather than clamped.
    const int base = baseline(y, size);
    int pen = x;
    for (uint32_t code : codes) {
      FT_GlyphSlot slot = render(code, size);
      for (unsigned r = 0; r < slot->bitmap.rows; ++r)
        for (unsigned c = 0; c < slot->bitmap.width; ++c) {
          int px = pen + slot->bitmap_left + static_cast<int>(c);
          int py = base - slot->bitmap_top + static_cast<int>(r);
          if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
          // Rows are indexed by pitch, the byte length of one bitmap row, which may exceed the
          // glyph width.
          uint32_t byte = slot->bitmap.buffer[r * static_cast<unsigned>(slot->bitmap.pitch) + c];
          // The blend weight is coverage times ink alpha over 255: full coverage with ink alpha
          // 0x80 gives 255 * 128 / 255 = 128, and coverage 128 gives 128 * 128 / 255 = 64.
          blend_colour(&pixel(image, px, py), &ink, static_cast<uint8_t>(byte * (ink >> 24) / 255));
        }
      // The pen moves by the glyph's whole-pixel advance, so draw and width() agree on every glyph
      // position.
      pen += static_cast<int>(slot->advance.x >> 6);
    }
  }
  // Coverage of one line at the pixel (0 where no glyph covers it).
  uint8_t coverage(int x, int y, int size, const std::vector<uint32_t>& codes, int px, int py) {
    const int base = baseline(y, size);
    int pen = x;
    uint8_t most = 0;
    for (uint32_t code : codes) {
      FT_GlyphSlot slot = render(code, size);
      // c and r are the pixel's column and row inside the current glyph's bitmap; a negative value
      // means the pixel lies left of or above that glyph.
      int c = px - (pen + slot->bitmap_left), r = py - (base - slot->bitmap_top);
      if (c >= 0 && r >= 0 && c < static_cast<int>(slot->bitmap.width) &&
          r < static_cast<int>(slot->bitmap.rows))
        most = std::max(most, slot->bitmap.buffer[r * slot->bitmap.pitch + c]);
      pen += static_cast<int>(slot->advance.x >> 6);
    }
    return most;
  }

  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

// Each byte becomes one code, read as unsigned and not decoded as UTF-8, so "\xC9" becomes code
// 0xC9 rather than a negative value.
std::vector<uint32_t> codes_of(const std::string& text) {
  std::vector<uint32_t> codes;
  for (unsigned char c : text) codes.push_back(c);
  return codes;
}

// Each test starts from a fresh font table. SetUp clears the built-in fonts, initialises FONT and
// loads DejaVu Sans into any free slot. TearDown shuts FONT down, so slots do not carry over
// between tests.
class TextTest : public ::testing::Test {
protected:
  void SetUp() override {
    clear_load_builtin_fonts();
    FONT::init();
    FOLDER fonts;
    ASSERT_TRUE(fonts.set_absolute(get_system_font_folder()));
    slot = FONT::load("DejaVuSans.ttf", "Sans", FONT_ANY_SLOT, &fonts);
    // Pins the slot number the tests depend on; other tests use slots 5, 7 and 12 as ones holding
    // no font, which relies on this same layout.
    ASSERT_EQ(slot, 23);
  }
  void TearDown() override { FONT::shutdown(); }

  // Uses one size for both width and height. limit counts characters, not bytes, as the code-run
  // test shows. run is the starting run state, so 1 means the text begins inside a code run with
  // no opening byte.
  int32_t measure(IMAGE& image, const char* text, int size, uint32_t limit = kAll, uint8_t run = 0) {
    return image.get_text_width(static_cast<uint8_t>(slot), static_cast<uint16_t>(size),
                                static_cast<int16_t>(size), text, limit, run);
  }

  int16_t slot = -1;
  // Drawing calls take the font as int8_t while measuring takes uint8_t; slot 23 has the same
  // value in both.
  int8_t font() const { return static_cast<int8_t>(slot); }
  // Constructed with the fixture, before SetUp runs, and it keeps its own FreeType library apart
  // from FONT.
  Reference reference;
};

// ---- Measuring ----------------------------------------------------------

TEST_F(TextTest, WidthIsTheSumOfFreeTypeAdvancesAtSeveralSizes) {
  // The size only matters to get_text_width, so a 10x10 image is enough. The three sizes check
  // that the sum of advances holds at more than one scale, and a limit of 3 must give exactly the
  // width of "Hel".
  IMAGE image(10, 10);
  for (int size : {12, 22, 40}) {
    EXPECT_EQ(measure(image, "Hello, World", size), reference.width(codes_of("Hello, World"), size))
        << size;
    EXPECT_EQ(measure(image, "Hello, World", size, 3), reference.width(codes_of("Hel"), size));
  }
  EXPECT_EQ(measure(image, "", 20), 0);
  EXPECT_EQ(measure(image, "abc", 20, 0), 0);
  // An empty text, a limit of zero and a null text all measure 0 rather than failing.
  EXPECT_EQ(image.get_text_width(static_cast<uint8_t>(slot), 20, 20, nullptr, kAll, 0), 0);
}

TEST_F(TextTest, DefaultsAreTheImagesFontAndSizes) {
  IMAGE image(10, 10);
  image.font = font();
  image.font_width = 30;
  image.font_height = 30;
  // Font 255, width 65535 and height -1 each select the image's own font, font_width and
  // font_height. The second check shows each default resolves on its own: font_width 14 is taken
  // while the explicit height of 30 is kept.
  EXPECT_EQ(image.get_text_width(255, 65535, -1, "Default", kAll, 0), measure(image, "Default", 30));
  image.font_width = 14;
  EXPECT_EQ(image.get_text_width(255, 65535, 30, "Default", kAll, 0),
            image.get_text_width(static_cast<uint8_t>(slot), 14, 30, "Default", kAll, 0));
}

TEST_F(TextTest, UnusableFontsMeasureTheByteLength) {
  IMAGE image(10, 10);
  // A free slot, one negative as a signed byte, one beyond the table; a
  // loaded font at a zero width or height.
  const int fonts[][3] = {{5, 20, 20}, {200, 20, 20}, {90, 20, 20}, {slot, 0, 20}, {slot, 20, 0}};
  // Each unusable font falls back to the byte length, so "abcdef" measures 6. The value 200
  // reaches the call as a uint8_t, whose signed-byte reading is -56.
  for (const auto& [f, w, h] : fonts) EXPECT_EQ(image.get_text_width(f, w, h, "abcdef", kAll, 0), 6) << f;
  image.font = 12;  // the default points at a free built-in slot
  EXPECT_EQ(image.get_text_width(255, 65535, -1, "abc", kAll, 0), 3);
}

TEST_F(TextTest, CodeRunsMeasureOneCharacterPerCode) {
  IMAGE image(10, 10);
  const int size = 24;
  const std::vector<uint32_t> four = {'A', 0xE9, 0x416, 'B'};
  const int32_t expected = reference.width(four, size);
  // Inside \x01 markers every four hex digits form one code, and commas are optional separators.
  // Expected is the advances of 'A', 0xE9, 0x416 and 'B'. A limit of 3 stops after 'A' and the two
  // run codes, so the limit counts characters and not bytes.
  EXPECT_EQ(measure(image, "A\x01,00E9,0416\x01" "B", size), expected);
  EXPECT_EQ(measure(image, "A\x01" "00e90416\x01" "B", size), expected);  // lower case, no commas
  EXPECT_EQ(measure(image, "A\x01,00E9,0416\x01" "B", size, 3), reference.width({'A', 0xE9, 0x416}, size));
  // A text that starts inside a run, and one whose run is never closed.
  EXPECT_EQ(measure(image, "0416,00E9", size, kAll, 1), reference.width({0x416, 0xE9}, size));
  // A run that is never closed still yields its code, so "\x01" "0416" measures one advance.
  EXPECT_EQ(measure(image, "\x01" "0416", size), reference.advance(0x416, size));
  // Nothing to draw: a lone run byte, a run without digits.
  EXPECT_EQ(measure(image, "\x01", size), 0);
  EXPECT_EQ(measure(image, "\x01zz,\x01", size), 0);
  // Invalid positions are skipped up to the first non-digit.
  EXPECT_EQ(measure(image, "\x01" "12x0416\x01", size), reference.advance(0x416, size));
  // A surrogate pair is one character above U+FFFF.
  EXPECT_EQ(measure(image, "\x01" "D835,DC00\x01" "X", size, 1), reference.advance(0x1D400, size));
  // A high surrogate followed by a low one combines as in UTF-16: (0xD835 - 0xD800) << 10 plus
  // (0xDC00 - 0xDC00) plus 0x10000 gives 0x1D400. With a limit of 1 that single character is all
  // that is measured; without a limit, 'X' follows it.
  EXPECT_EQ(measure(image, "\x01" "D835,DC00\x01" "X", size),
            reference.width({0x1D400, 'X'}, size));
}

// ---- One line ----------------------------------------------------------

TEST_F(TextTest, GlyphsLandWhereFreeTypesMetricsPutThem) {
  // Odd and even sizes, a cap, two descenders and a run code. Exact pixel equality means both the
  // placement and the blend must match FreeType byte for byte.
  for (int size : {13, 24, 41}) {
    IMAGE drawn(220, 70), expected(220, 70);
    paint(drawn, kWhite);
    paint(expected, kWhite);
    drawn.draw_text_line(5, 4, &kBlack, nullptr, nullptr, 0.0, font(), static_cast<int16_t>(size),
                         static_cast<int16_t>(size), "Hg\x01" "0416\x01" "y", -1, 0);
    reference.draw(expected, 5, 4, size, {'H', 'g', 0x416, 'y'}, kBlack);
    EXPECT_TRUE(same_pixels(drawn, expected)) << "size " << size;
    EXPECT_FALSE(untouched(drawn, kWhite));
  }
}

TEST_F(TextTest, TranslucentInkBlendsByCoverageTimesAlpha) {
  // Ink alpha 0x80 on grey: a fully covered pixel blends at weight 128, so any error in how
  // coverage and alpha are combined changes the bytes.
  const COLOUR ink = 0x80204060;
  IMAGE drawn(120, 40), expected(120, 40);
  paint(drawn, kGrey);
  paint(expected, kGrey);
  drawn.draw_text_line(2, 2, &ink, nullptr, nullptr, 0.0, font(), 28, 28, "Wo", -1, 0);
  reference.draw(expected, 2, 2, 28, codes_of("Wo"), ink);
  EXPECT_TRUE(same_pixels(drawn, expected));
}

TEST_F(TextTest, MaxCharsDrawsOnlyTheFirstCharacters) {
  // A character limit of 0 draws nothing, while the -1 used elsewhere draws the whole text.
  for (const auto& [max, shown] : {std::pair{1, "W"}, std::pair{2, "Wo"}, std::pair{0, ""}}) {
    IMAGE drawn(120, 40), expected(120, 40);
    paint(drawn, kWhite);
    paint(expected, kWhite);
    drawn.draw_text_line(2, 2, &kBlack, nullptr, nullptr, 0.0, font(), 28, 28, "Wor", max, 0);
    reference.draw(expected, 2, 2, 28, codes_of(shown), kBlack);
    EXPECT_TRUE(same_pixels(drawn, expected)) << max;
  }
}

TEST_F(TextTest, ImageOriginIsHonoured) {
  IMAGE drawn(100, 40), expected(100, 40);
  // The origin moves to (1000, -50) and the clip is given in image coordinates covering exactly
  // the 100x40 buffer: x 1000..1099, y -50..-11. Drawing at (1003, -48) must land at buffer (3,
  // 2), where the reference draws.
  drawn.x = 1000;
  drawn.y = -50;
  drawn.set_clip_rect(1000, -50, 1099, -11);
  paint(drawn, kWhite);
  paint(expected, kWhite);
  drawn.draw_text_line(1003, -48, &kBlack, nullptr, nullptr, 0.0, font(), 24, 24, "Ok", -1, 0);
  reference.draw(expected, 3, 2, 24, codes_of("Ok"), kBlack);
  EXPECT_TRUE(same_pixels(drawn, expected));
}

TEST_F(TextTest, ClipRectangleKeepsEveryPixelInside) {
  IMAGE drawn(160, 50), expected(160, 50);
  paint(drawn, kWhite);
  paint(expected, kWhite);
  // Clip bounds are inclusive at both ends, as the x <= 70 and y <= 30 tests below require.
  drawn.set_clip_rect(20, 10, 70, 30);
  drawn.draw_text_line(4, 4, &kBlack, nullptr, nullptr, 0.0, font(), 32, 32, "MMMMMM", -1, 0);
  reference.draw(expected, 4, 4, 32, codes_of("MMMMMM"), kBlack);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 160; ++x) {
      const bool inside = x >= 20 && x <= 70 && y >= 10 && y <= 30;
      ASSERT_EQ(pixel(drawn, x, y), inside ? pixel(expected, x, y) : kWhite) << x << "," << y;
    }

  // A glyph wholly outside the clip draws nothing and dirties nothing.
  IMAGE far(160, 50);
  // The clip starts at x 120, well right of two narrow glyphs drawn from x 2.
  paint(far, kWhite);
  far.set_clip_rect(120, 0, 159, 49);
  far.draw_text_line(2, 2, &kBlack, nullptr, nullptr, 0.0, font(), 20, 20, "ii", -1, 0);
  EXPECT_TRUE(untouched(far, kWhite));
  // The dirty bounds stay as paint left them, so glyphs that are clipped away mark nothing.
  EXPECT_TRUE(far.dirty_is_empty());
}

TEST_F(TextTest, DirtyRectangleCoversTheDrawnCells) {
  IMAGE image(200, 60);
  paint(image, kWhite);
  image.draw_text_line(10, 5, &kBlack, nullptr, nullptr, 0.0, font(), 30, 30, "Tq", -1, 0);
  const int width = reference.width(codes_of("Tq"), 30);
  // The dirty box runs from the text origin to origin plus total advance across and plus the size
  // down: (10, 5) to (10 + width, 35).
  EXPECT_EQ(image_test_support::dirty(image), (std::vector<int>{10, 5, 10 + width, 35}));
}

// The background covers x..x+width and y..y+size inclusive, one pixel more each way than the
// advance and size. The underline lies one row below the baseline and spans only x..x+width-1.
TEST_F(TextTest, BackgroundFillsInclusiveCellsAndUnderlineSitsBelowTheBaseline) {
  const COLOUR red = 0xFFFF0000, blue = 0xFF0000FF;
  const int size = 24, x = 6, y = 5;
  IMAGE image(120, 50);
  paint(image, kWhite);
  image.draw_text_line(x, y, &kBlack, &red, &blue, 0.0, font(), size, size, "II", -1, 0);
  const int width = reference.width(codes_of("II"), size);
  // The underline row is derived from the reference baseline, so it follows the font's descender
  // at this size.
  const int under = reference.baseline(y, size) + 1;
  // The background's corners, and one pixel beyond its edges.
  EXPECT_EQ((std::vector<COLOUR>{pixel(image, x, y), pixel(image, x, y + size), pixel(image, x + width, y),
                                 pixel(image, x, y + size + 1), pixel(image, x + width + 1, y), pixel(image, x - 1, y)}),
            (std::vector<COLOUR>{red, red, red, kWhite, kWhite, kWhite}));
  for (int px = x; px < x + width; ++px) EXPECT_EQ(pixel(image, px, under), blue) << px;
  // The last background column is not underlined, so the underline is one pixel narrower than the
  // background.
  EXPECT_EQ(pixel(image, x + width, under), red);
}

TEST_F(TextTest, LightnessModeMovesOnlyCoveredPixels) {
  const int size = 30, x = 3, y = 3;
  IMAGE image(80, 40);
  paint(image, kGrey);
  // Null ink with a lightness of 0.3: the glyph shifts the lightness of the pixels it covers
  // instead of painting a colour.
  image.draw_text_line(x, y, nullptr, nullptr, nullptr, 0.3, font(), size, size, "H", -1, 0);
  double a, h, s, l;
  COLOUR grey = kGrey;
  colour_to_ahsl(&grey, &a, &h, &s, &l);
  COLOUR full;
  // The expected colour for full coverage is the grey converted to AHSL, with 0.3 added to its
  // lightness and converted back.
  ahsl_to_colour(&full, a, h, s, l + 0.3);
  int full_pixels = 0;
  for (int py = 0; py < 40; ++py)
    for (int px = 0; px < 80; ++px) {
      // Pixels with partial coverage are not asserted; only untouched pixels (coverage 0) and
      // fully covered pixels (coverage 255) have one exact expected value.
      const uint8_t c = reference.coverage(x, y, size, {'H'}, px, py);
      if (c == 0) {
        ASSERT_EQ(pixel(image, px, py), kGrey);
      }
      if (c == 255) {
        ASSERT_EQ(pixel(image, px, py), full);
        ++full_pixels;
      }
    }
  // The 'H' at size 30 must have more than 20 fully covered pixels, so the loop cannot pass with
  // nothing checked.
  EXPECT_GT(full_pixels, 20);
}

TEST_F(TextTest, LineEndsAtTheImagesRightEdge) {
  // 2000 'W's at size 20 reach far past a 30-pixel image, so the drawing must stop at the edge.
  IMAGE image(30, 30);
  paint(image, kWhite);
  // Many characters past the edge: the walk stops, nothing is written out of bounds.
  const std::string text(2000, 'W');
  image.draw_text_line(0, 0, &kBlack, &kBlack, &kBlack, 0.0, font(), 20, 20, text.c_str(), -1, 0);
  // The background is also black, so pixel (29, 5) shows that the line still fills the last column
  // inside the image before it stops.
  EXPECT_EQ(pixel(image, 29, 5), kBlack);
}

// ---- Effects -----------------------------------------------------------

TEST_F(TextTest, ShadowGoesTwoPixelsDownRightUnderTheText) {
  // The shadow pass draws at (x + 2, y + 2) in text_effects.shadow_colour, with the background
  // cell of each glyph. The text pass then draws at (x, y) in red with no background.
  const int size = 26, x = 4, y = 4;
  const COLOUR red = 0xFFFF0000, yellow = 0xFFFFFF00;
  IMAGE drawn(120, 45), expected(120, 45);
  paint(drawn, kWhite);
  paint(expected, kWhite);
  drawn.draw_text(x, y, &red, &yellow, nullptr, font(), size, size, "Ab", TEXT_SHADOW);
  // The background belongs to the shadow pass, cell by cell; the text pass
  // has none.
  int pen = x + 2;
  // Each cell is filled inclusively from pen to pen + advance, so neighbouring cells share one
  // column, and the later cell's fill wins there.
  for (uint32_t code : {uint32_t{'A'}, uint32_t{'b'}}) {
    const int advance = reference.advance(code, size);
    expected.fill_rect(pen, y + 2, pen + advance, y + 2 + size, &yellow, true);
    reference.draw(expected, pen, y + 2, size, {code}, text_effects.shadow_colour);
    pen += advance;
  }
  reference.draw(expected, x, y, size, codes_of("Ab"), red);
  EXPECT_TRUE(same_pixels(drawn, expected));
  // The shadow's background starts at (x + 2, y + 2), so the pixel diagonally inside the text
  // origin stays white.
  EXPECT_EQ(pixel(drawn, x + 1, y + 1), kWhite);
}

TEST_F(TextTest, InsetIsLightBelowRightForDarkTextAndDarkAboveLeftForLightText) {
  const int size = 26, x = 5, y = 5;
  // Both copies are white or black at alpha 0x64. Black text gets a light copy one pixel down and
  // right; white text gets a dark copy one pixel up and left. The copy is drawn first so the text
  // sits over it.
  const COLOUR light_copy = 0x64FFFFFF, dark_copy = 0x64000000;
  IMAGE drawn(120, 45), expected(120, 45);
  paint(drawn, kGrey);
  paint(expected, kGrey);
  drawn.draw_text(x, y, &kBlack, nullptr, nullptr, font(), size, size, "Ab", TEXT_INSET);
  reference.draw(expected, x + 1, y + 1, size, codes_of("Ab"), light_copy);
  reference.draw(expected, x, y, size, codes_of("Ab"), kBlack);
  EXPECT_TRUE(same_pixels(drawn, expected));

  paint(drawn, kGrey);
  paint(expected, kGrey);
  drawn.draw_text(x, y, &kWhite, nullptr, nullptr, font(), size, size, "Ab", TEXT_INSET);
  reference.draw(expected, x - 1, y - 1, size, codes_of("Ab"), dark_copy);
  reference.draw(expected, x, y, size, codes_of("Ab"), kWhite);
  EXPECT_TRUE(same_pixels(drawn, expected));
}

// Chiselled text uses lightness shifts rather than colours: the copy at (x + 1, y + 1) raises the
// grey by 0.3 and the text itself lowers it by 0.1.
TEST_F(TextTest, ChiselledLightensTheOffsetCopyAndDarkensTheText) {
  const int size = 30, x = 4, y = 4;
  IMAGE image(80, 45);
  paint(image, kGrey);
  image.draw_text(x, y, &kBlack, nullptr, nullptr, font(), size, size, "H", TEXT_CHISELED);
  double a, h, s, l;
  COLOUR grey = kGrey;
  colour_to_ahsl(&grey, &a, &h, &s, &l);
  COLOUR lighter, darker, both;
  ahsl_to_colour(&lighter, a, h, s, l + 0.3);
  ahsl_to_colour(&darker, a, h, s, l - 0.1);
  ahsl_to_colour(&both, a, h, s, l + 0.3 - 0.1);
  int seen_light = 0, seen_dark = 0;
  for (int py = 0; py < 45; ++py)
    for (int px = 0; px < 80; ++px) {
      // Only pixels where one pass fully covers and the other covers nothing are asserted, because
      // each of them has one exact expected colour.
      const uint8_t text = reference.coverage(x, y, size, {'H'}, px, py);
      const uint8_t offset = reference.coverage(x + 1, y + 1, size, {'H'}, px, py);
      if (text == 0 && offset == 0) {
        ASSERT_EQ(pixel(image, px, py), kGrey);
      }
      if (text == 0 && offset == 255) {
        ASSERT_EQ(pixel(image, px, py), lighter);
        ++seen_light;
      }
      if (text == 255 && offset == 0) {
        ASSERT_EQ(pixel(image, px, py), darker);
        ++seen_dark;
      }
    }
  // Both counts must exceed 10, so each of the two passes was really seen and the loop did not
  // pass vacuously.
  EXPECT_GT(seen_light, 10);
  EXPECT_GT(seen_dark, 10);
}

TEST_F(TextTest, EffectFlagsTakePrecedenceInOrder) {
  // Returns each image on the heap so that both renders stay alive while same_pixels compares
  // them.
  auto render = [&](uint16_t flags) {
    auto image = std::make_unique<IMAGE>(90, 40);
    paint(*image, kGrey);
    image->draw_text(4, 4, &kBlack, nullptr, nullptr, font(), 24, 24, "Ab", flags);
    return image;
  };
  // Precedence is shadow, then inset, then chiselled: with several effect flags set, the image
  // equals the one drawn with the first of them alone, and chiselled alone must still differ from
  // plain text.
  EXPECT_TRUE(same_pixels(*render(TEXT_SHADOW | TEXT_INSET | TEXT_CHISELED), *render(TEXT_SHADOW)));
  EXPECT_TRUE(same_pixels(*render(TEXT_INSET | TEXT_CHISELED), *render(TEXT_INSET)));
  EXPECT_FALSE(same_pixels(*render(TEXT_CHISELED), *render(0)));
  // Layout flags do not change a single line.
  EXPECT_TRUE(same_pixels(*render(TEXT_RIGHT | TEXT_BOTTOM), *render(0)));
}

// ---- Defaults, null colours and the helpers ------------------------------

TEST_F(TextTest, DrawingResolvesTheImagesDefaults) {
  // Both images get the same font and sizes. Passing -1 for font, width and height must draw
  // exactly what passing those values explicitly draws, for draw_text, for draw_char as a
  // one-character draw_text, and for draw_text_block.
  IMAGE a(100, 40), b(100, 40);
  for (IMAGE* image : {&a, &b}) {
    paint(*image, kWhite);
    image->font = font();
    image->font_width = 22;
    image->font_height = 26;
  }
  a.draw_text(2, 2, &kBlack, nullptr, nullptr, -1, -1, -1, "Def");
  b.draw_text(2, 2, &kBlack, nullptr, nullptr, font(), 22, 26, "Def");
  EXPECT_TRUE(same_pixels(a, b));
  EXPECT_FALSE(untouched(a, kWhite));

  paint(a, kWhite);
  paint(b, kWhite);
  a.draw_char(2, 2, &kBlack, nullptr, nullptr, -1, -1, -1, 'W', TEXT_SHADOW);
  b.draw_text(2, 2, &kBlack, nullptr, nullptr, font(), 22, 26, "W", TEXT_SHADOW);
  EXPECT_TRUE(same_pixels(a, b));

  paint(a, kWhite);
  paint(b, kWhite);
  a.draw_text_block(0, 0, 99, 39, &kBlack, nullptr, nullptr, -1, -1, -1, "Blk", 0);
  b.draw_text_block(0, 0, 99, 39, &kBlack, nullptr, nullptr, font(), 22, 26, "Blk", 0);
  EXPECT_TRUE(same_pixels(a, b));
  EXPECT_FALSE(untouched(a, kWhite));
}

TEST_F(TextTest, UnusableFontsSizesAndNullTextColoursDrawNothing) {
  IMAGE image(60, 40);
  paint(image, kWhite);
  const COLOUR red = 0xFFFF0000;
  // Each call meets one reason to draw nothing: a negative font, free slot 7, a zero width, a
  // negative height, null ink with an effect, in a block, in draw_char and in draw_textf, a null
  // text, and a character limit of 0. Even the red background and underline must stay undrawn.
  image.draw_text(2, 2, &kBlack, &red, &red, -3, 20, 20, "Hi");
  image.draw_text(2, 2, &kBlack, &red, &red, 7, 20, 20, "Hi");  // free slot
  image.draw_text(2, 2, &kBlack, &red, &red, font(), 0, 20, "Hi");
  image.draw_text(2, 2, &kBlack, &red, &red, font(), 20, -4, "Hi");
  image.draw_text(2, 2, nullptr, &red, &red, font(), 20, 20, "Hi", TEXT_SHADOW);
  image.draw_text_block(0, 0, 59, 39, nullptr, &red, &red, font(), 20, 20, "Hi", 0);
  image.draw_char(2, 2, nullptr, &red, &red, font(), 20, 20, 'H', 0);
  image.draw_textf(2, 2, nullptr, &red, font(), 20, 20, "%s", "Hi");
  image.draw_text(2, 2, &kBlack, &red, &red, font(), 20, 20, nullptr);
  image.draw_text(2, 2, &kBlack, &red, &red, font(), 20, 20, "Hi", 0, 0);
  EXPECT_TRUE(untouched(image, kWhite));

  // Null background and underline are simply not drawn.
  IMAGE a(60, 40), b(60, 40);
  // A COLOUR_INVISIBLE background and underline must give the same pixels as passing null for
  // both.
  paint(a, kWhite);
  paint(b, kWhite);
  const COLOUR invisible = COLOUR_INVISIBLE;
  a.draw_text(2, 2, &kBlack, nullptr, nullptr, font(), 20, 20, "Hi");
  b.draw_text(2, 2, &kBlack, &invisible, &invisible, font(), 20, 20, "Hi");
  EXPECT_TRUE(same_pixels(a, b));

  // An image without pixels, or with an empty clip, is left alone.
  IMAGE empty;
  // An image without pixels has nothing to compare; the call must only return without writing.
  empty.draw_text(0, 0, &kBlack, &red, &red, font(), 20, 20, "Hi");
  IMAGE unclipped(60, 40);
  paint(unclipped, kWhite);
  // Clip bounds of -1 lie outside the buffer, so nothing may be drawn.
  unclipped.clip_x1 = unclipped.clip_x2 = unclipped.clip_y1 = unclipped.clip_y2 = -1;
  unclipped.draw_text(2, 2, &kBlack, &red, &red, font(), 20, 20, "Hi");
  EXPECT_TRUE(untouched(unclipped, kWhite));
}

TEST_F(TextTest, PrintfHelpersFormatBoundedAndDrawLikeDrawText) {
  const COLOUR blue = 0xFF0000FF;
  IMAGE a(160, 40), b(160, 40);
  paint(a, kWhite);
  paint(b, kWhite);
  // draw_textf takes only a background after the ink, while draw_underlined_textf also takes an
  // underline. Each must match draw_text on the formatted string.
  a.draw_textf(2, 2, &kBlack, nullptr, font(), 20, 20, "%d-%s", 42, "x");
  b.draw_text(2, 2, &kBlack, nullptr, nullptr, font(), 20, 20, "42-x");
  EXPECT_TRUE(same_pixels(a, b));

  paint(a, kWhite);
  paint(b, kWhite);
  // "%05.1f" pads to five characters with zeros; the expected text for 3.25 is "003.2".
  a.draw_underlined_textf(2, 2, &kBlack, nullptr, &blue, font(), 20, 20, "%05.1f", 3.25);
  b.draw_text(2, 2, &kBlack, nullptr, &blue, font(), 20, 20, "003.2");
  EXPECT_TRUE(same_pixels(a, b));

  paint(a, kWhite);
  paint(b, kWhite);
  a.font = font();
  a.font_width = a.font_height = 18;
  // draw_default_textf takes its font and sizes from the image, which is set to 18 here to match
  // the explicit call.
  a.draw_default_textf(2, 2, &kBlack, nullptr, "%c%c", 'o', 'k');
  b.draw_text(2, 2, &kBlack, nullptr, nullptr, font(), 18, 18, "ok");
  EXPECT_TRUE(same_pixels(a, b));

  // Text from data passes through "%s"; far more than the buffer is cut,
  // not written past it.
  const std::string huge(20000, 'M');
  paint(a, kWhite);
  paint(b, kWhite);
  // 20000 'M's formatted through "%s" must be drawn as only their first 5119 characters, exactly
  // as draw_text draws that prefix.
  a.draw_textf(2, 2, &kBlack, nullptr, font(), 20, 20, "%s", huge.c_str());
  b.draw_text(2, 2, &kBlack, nullptr, nullptr, font(), 20, 20, huge.substr(0, 5119).c_str());
  EXPECT_TRUE(same_pixels(a, b));
}

// ---- Block layout -------------------------------------------------------

// One expected line of a block, drawn by hand with draw_text.
struct ExpectedLine {
  // One hand-drawn line: tail is drawn right after the text, at x plus the text's measured width,
  // and run is the run state the line starts in.
  int x, y;
  std::string text;
  const char* tail;  // "-", "..." or null
  uint8_t run;
};

class BlockTest : public TextTest {
protected:
  static constexpr int kSize = 20;
  // Draws the block into one image and each expected line with draw_text into the other, passing
  // the block's flags to every line so that effects match. Each tail is measured with the line's
  // own run state so that it lands where the block puts it.
  void check(int x1, int y1, int x2, int y2, const char* text, uint16_t flags,
             const std::vector<ExpectedLine>& lines) {
    IMAGE drawn(300, 160), expected(300, 160);
    paint(drawn, kWhite);
    paint(expected, kWhite);
    drawn.draw_text_block(x1, y1, x2, y2, &kBlack, nullptr, nullptr, font(), kSize, kSize, text,
                          flags);
    for (const ExpectedLine& line : lines) {
      expected.draw_text(line.x, line.y, &kBlack, nullptr, nullptr, font(), kSize, kSize,
                         line.text.c_str(), flags, -1, line.run);
      if (line.tail)
        expected.draw_text(line.x + measure(expected, line.text.c_str(), kSize, kAll, line.run),
                           line.y, &kBlack, nullptr, nullptr, font(), kSize, kSize, line.tail,
                           flags);
    }
    EXPECT_TRUE(same_pixels(drawn, expected)) << text;
    EXPECT_FALSE(untouched(drawn, kWhite));
  }
  // Measuring needs no pixels, so a throwaway 1x1 image serves.
  int w(const char* text) {
    IMAGE image(1, 1);
    return measure(image, text, kSize);
  }
};

TEST_F(BlockTest, WrapsAtTheLastBlankThatFits) {
  // The box is one pixel wider than "aaa bbb c", so "aaa bbb" fits and the whole text does not;
  // the assertion makes sure "ccc" fits on the second line.
  const int box = w("aaa bbb c") + 1;
  ASSERT_LT(w("ccc"), box);
  check(10, 10, static_cast<int16_t>(10 + box - 1), 10 + 3 * kSize - 1, "aaa bbb ccc",
        TEXT_LEFT | TEXT_TOP, {{10, 10, "aaa bbb", nullptr, 0}, {10, 10 + kSize, "ccc", nullptr, 0}});
  // A line stays narrower than its box: one just as wide as "ab" holds "a". A box one pixel wide
  // still counts the empty lines its text breaks into; a box of no width holds none.
  IMAGE image(1, 1);
  // A line must be narrower than its box: at exactly w("ab"), "ab" splits into two lines. "\n\n"
  // counts 2 lines at width 1 and none at width 0.
  for (const auto& [wide, text, n] : {std::tuple{w("ab"), "ab", 2}, {1, "\n\n", 2}, {0, "\n\n", 0}})
    EXPECT_EQ(image.count_text_block_lines(wide, font(), kSize, kSize, text), n);
}

TEST_F(BlockTest, BreaksAfterADash) {
  // {what the box holds, first line, second line}, also with the dash second.
  for (const auto& [fits, first, rest] : {std::tuple{"abc-defg", "abc-", "defghij"}, {"a-bcdefg", "a-", "bcdefgh"}}) {
    // The box holds exactly the fits string plus one pixel. The dash stays on the first line and
    // the break falls right after it.
    const int box = w(fits) + 1;
    ASSERT_LT(w(rest), box);
    check(0, 0, box - 1, 2 * kSize - 1, (std::string(first) + rest).c_str(), TEXT_LEFT | TEXT_TOP,
          {{0, 0, first, nullptr, 0}, {0, kSize, rest, nullptr, 0}});
  }
}

TEST_F(BlockTest, HyphenatesALongWordWhereTheLineAndADashFit) {
  const char* word = "abcdefghijkl";
  // The loop below starts at 7 and shrinks until the kept prefix plus "-" is narrower than the
  // box, the same rule the block uses to pick a hyphenation point.
  const int box = w("abcdefgh") + 1;
  // The rightmost break whose shortened line plus "-" still fits.
  int keep = 7;
  while (keep > 0 && w(std::string(word, keep).c_str()) + w("-") >= box) --keep;
  ASSERT_GT(keep, 0);
  ASSERT_LT(w(word + keep), box);
  check(0, 0, box - 1, 2 * kSize - 1, word, TEXT_LEFT | TEXT_TOP,
        {{0, 0, std::string(word, keep), "-", 0}, {0, kSize, word + keep, nullptr, 0}});
}

TEST_F(BlockTest, TailsOfAlignedLinesStayInsideTheBox) {
  // "..." and "-" count into an aligned line's width. A one-line box keeps the characters that
  // still fit with "...": centred, right-aligned, or at the left edge with the tail after them.
  const char* text = "The quick brown fox";
  const int box = w("The quick") + 1, ellipsis = w("...");
  // count grows while the next longer prefix plus "..." still fits within the box (<=). Below, a
  // centred line sits at 20 + (box - prefix) / 2 - ellipsis / 2 with integer halves: a box of 101,
  // a prefix of 60 and an ellipsis of 12 give 20 + 20 - 6 = 34.
  int count = 0;
  while (ellipsis + w(std::string(text, count + 1).c_str()) <= box) ++count;
  const std::string prefix(text, count);
  const int x2 = 20 + box - 1;
  for (const auto& [flags, x] : {std::pair{0, 20 + (box - w(prefix.c_str())) / 2 - ellipsis / 2},
                                 {TEXT_RIGHT | TEXT_TOP, x2 - w(prefix.c_str()) - ellipsis},
                                 {TEXT_LEFT | TEXT_TOP, 20}})
    check(20, 30, static_cast<int16_t>(x2), 30 + kSize - 1, text, static_cast<uint16_t>(flags), {{x, 30, prefix, "...", 0}});

  const char* word = "abcdefghijkl";
  const int word_box = w("abcdefgh") + 1;
  int keep = 7;
  while (keep > 0 && w(std::string(word, keep).c_str()) + w("-") >= word_box) --keep;
  ASSERT_GT(keep, 0);
  // Right-aligned hyphenation counts the dash in the line width, so the first line ends with the
  // dash at the right edge.
  const int right = word_box - 1;
  check(0, 0, static_cast<int16_t>(right), 2 * kSize - 1, word, TEXT_RIGHT | TEXT_TOP,
        {{right - w(std::string(word, keep).c_str()) - w("-"), 0, std::string(word, keep), "-", 0},
         {right - w(word + keep), kSize, word + keep, nullptr, 0}});
}

TEST_F(BlockTest, LastLineTakesTheWholeRestWhenItFits) {
  // A box exactly as wide as "bbb ccc" still takes the rest: the last line may equal the box
  // width, while earlier lines must be narrower. The assertions pin the first break after "www".
  for (const int box : {w("bbb ccc"), w("bbb ccc") + 1}) {  // a rest just as wide as the box fits it
    ASSERT_LT(w("www b"), box);
    ASSERT_GT(w("www bbb"), box);
    check(0, 0, box - 1, 2 * kSize - 1, "www bbb ccc", TEXT_LEFT | TEXT_TOP,
          {{0, 0, "www", nullptr, 0}, {0, kSize, "bbb ccc", nullptr, 0}});
  }
}

TEST_F(BlockTest, TrailingNewlineAndLeadingBlanksChangeNothing) {
  IMAGE a(200, 100), b(200, 100);
  // Compares a trailing newline with none, centred, and leading blanks and tabs with none,
  // left-aligned; each pair must give identical pixels.
  for (const auto& [with, without, flags] : {std::tuple{"Hello\n", "Hello", 0}, {" \t  Hi", "Hi", TEXT_LEFT}}) {
    paint(a, kWhite);
    paint(b, kWhite);
    a.draw_text_block(0, 0, 199, 99, &kBlack, nullptr, nullptr, font(), kSize, kSize, with, static_cast<uint16_t>(flags));
    b.draw_text_block(0, 0, 199, 99, &kBlack, nullptr, nullptr, font(), kSize, kSize, without, static_cast<uint16_t>(flags));
    EXPECT_TRUE(same_pixels(a, b)) << with;
  }
  // A text of blanks only draws nothing.
  paint(a, kWhite);
  // A text of blanks and a newline must leave every pixel untouched.
  a.draw_text_block(0, 0, 199, 99, &kBlack, nullptr, nullptr, font(), kSize, kSize, "   \n", 0);
  EXPECT_TRUE(untouched(a, kWhite));
}

TEST_F(BlockTest, NewlinesOpenLinesUpToTheBoxHeight) {
  // Two lines allowed: the second newline would open a third, and the
  // empty second line is the last one, so it does not count.
  check(5, 5, 200, 5 + 2 * kSize - 1 + 7, "one\n\nthree", TEXT_LEFT | TEXT_TOP,
        {{5, 5, "one", nullptr, 0}});
  // With room for three lines, the empty middle line still takes up its row, so "three" starts at
  // 5 + 2 * kSize.
  check(5, 5, 200, 5 + 3 * kSize - 1, "one\n\nthree", TEXT_LEFT | TEXT_TOP,
        {{5, 5, "one", nullptr, 0}, {5, 5 + 2 * kSize, "three", nullptr, 0}});
}

TEST_F(BlockTest, AlignmentFlagsPlaceEachLine) {
  const int x1 = 10, y1 = 10, x2 = 209, y2 = 109;
  const int box_w = x2 - x1 + 1, box_h = y2 - y1 + 1;
  const char* text = "ab\nlonger line";
  const int wa = w("ab"), wl = w("longer line");
  // Bottom-right stacks the lines up from the bottom edge: with y2 = 109 and kSize 20 they start
  // at 69 and 89, and each ends at x2.
  check(x1, y1, x2, y2, text, TEXT_RIGHT | TEXT_BOTTOM,
        {{x2 - wa, y2 - 2 * kSize, "ab", nullptr, 0}, {x2 - wl, y2 - kSize, "longer line", nullptr, 0}});
  // Centring both ways: top = 10 + (100 - 40) / 2 = 40, and each line starts at x1 + (200 - width)
  // / 2.
  const int top = y1 + (box_h - 2 * kSize) / 2;
  check(x1, y1, x2, y2, text, 0,
        {{x1 + (box_w - wa) / 2, top, "ab", nullptr, 0},
         {x1 + (box_w - wl) / 2, top + kSize, "longer line", nullptr, 0}});
  // Left wins over right, top over bottom; effects pass through to each line.
  check(x1, y1, x2, y2, text, TEXT_LEFT | TEXT_RIGHT | TEXT_TOP | TEXT_BOTTOM | TEXT_SHADOW,
        {{x1, y1, "ab", nullptr, 0}, {x1, y1 + kSize, "longer line", nullptr, 0}});
}

TEST_F(BlockTest, LinesMayStartInsideACodeRun) {
  const char* text = "\x01" "0416,0416,0020,0416,0416\x01";
  const int box = w("\x01" "0416,0416,0020,0416\x01") + 1;
  // The block breaks at code 0020 inside the run. The first line is expected with a closing \x01,
  // and the second begins inside the run with no opening byte, drawn with run = 1.
  check(0, 0, box - 1, 2 * kSize - 1, text, TEXT_LEFT | TEXT_TOP,
        {{0, 0, "\x01" "0416,0416\x01", nullptr, 0}, {0, kSize, "0416,0416\x01", nullptr, 1}});
}

TEST_F(BlockTest, MarksItsRectangleDirtyAndIgnoresEmptyText) {
  IMAGE image(100, 50);
  paint(image, kWhite);
  // The box runs past the 100x50 image. The dirty rectangle is the whole box cut to the image,
  // (90, 40) to (99, 49), and not only the glyphs.
  image.draw_text_block(90, 40, 150, 80, &kBlack, nullptr, nullptr, font(), kSize, kSize, "x", 0);
  EXPECT_EQ(image_test_support::dirty(image), (std::vector<int>{90, 40, 99, 49}));

  paint(image, kWhite);
  image.draw_text_block(0, 0, 99, 49, &kBlack, nullptr, nullptr, font(), kSize, kSize, "", 0);
  image.draw_text_block(0, 0, 99, 49, &kBlack, nullptr, nullptr, font(), kSize, kSize, nullptr, 0);
  // Empty and null texts mark nothing dirty and draw nothing.
  EXPECT_TRUE(image.dirty_is_empty());
  EXPECT_TRUE(untouched(image, kWhite));
}

TEST_F(BlockTest, LongParagraphStaysInsideItsLineLimit) {
  // More lines than fit: the scan ends on the last allowed line with "...".
  std::string paragraph;
  // Every seventh word, starting with word0, ends in a dash, so the paragraph mixes blank breaks
  // with dash breaks and holds far more than the eight 20-pixel lines that fit in 160 rows.
  for (int i = 0; i < 400; ++i) paragraph += "word" + std::to_string(i) + (i % 7 ? " " : "- ");
  IMAGE image(300, 160);
  paint(image, kWhite);
  image.draw_text_block(0, 0, 299, 159, &kBlack, nullptr, nullptr, font(), kSize, kSize,
                        paragraph.c_str(), TEXT_TOP | TEXT_LEFT);
  EXPECT_FALSE(untouched(image, kWhite));
  // A box less than one line high still lays out one line.
  IMAGE small(300, 160);
  // A box only 6 rows high, less than one 20-pixel line, must still draw something.
  paint(small, kWhite);
  small.draw_text_block(0, 0, 299, 5, &kBlack, nullptr, nullptr, font(), kSize, kSize, "Hi", TEXT_TOP);
  EXPECT_FALSE(untouched(small, kWhite));
}

// ---- A picture to look at ------------------------------------------------

// Each effect, a background and underline, a code run and the block
// alignments on one picture, compared whole.
TEST_F(TextTest, EffectsAndBlocksMatchTheirReferencePicture) {
  // The whole picture is compared with a stored reference image, so any change in placement,
  // blending or layout shows up here.
  IMAGE image(240, 200);
  const COLOUR ground = 0xFF708090u, red = 0xFFE02020u, blue = 0xFF2040E0u, light = 0xFFF0E0A0u;
  image.clear(&ground, true);
  const uint16_t effects[] = {0, TEXT_SHADOW, TEXT_INSET, TEXT_CHISELED};
  for (int k = 0; k < 4; ++k) {
    // Dark and light ink are drawn with each effect in turn, since inset picks its copy's side
    // from the ink's lightness.
    image.draw_text(4, static_cast<int16_t>(2 + 20 * k), &kBlack, nullptr, nullptr, font(), 16, 16, "Ag\xC9j", effects[k]);
    image.draw_text(64, static_cast<int16_t>(2 + 20 * k), &light, nullptr, nullptr, font(), 16, 16, "Ag\xC9j", effects[k]);
  }
  // Width 18 against height 14 is a size that is not square; the run also holds a surrogate pair
  // beyond U+FFFF.
  image.draw_text_line(124, 2, &kBlack, &light, &red, 0.0, font(), 18, 14, "Under \x01,4E2D,D83D,DE00\x01.", -1, 0);
  // Null ink with a positive and then a negative lightness shift.
  image.draw_text_line(124, 24, nullptr, nullptr, nullptr, 0.4, font(), 20, 20, "Lit", -1, 0);
  image.draw_text_line(170, 24, nullptr, nullptr, nullptr, -0.4, font(), 20, 20, "Dim", -1, 0);
  const COLOUR glass = 0x80F0E0A0u;  // a see-through underline lets the ground show
  image.draw_text_line(124, 52, &kBlack, nullptr, &glass, 0.0, font(), 18, 14, "Glass", -1, 0);
  const uint16_t places[] = {TEXT_TOP | TEXT_LEFT, 0, TEXT_BOTTOM | TEXT_RIGHT};
  for (int k = 0; k < 3; ++k) {
    const int16_t x1 = static_cast<int16_t>(4 + 78 * k);
    // Each outline lies one pixel outside its block's box, which is inset by one on every side.
    image.draw_rect(x1, 84, x1 + 72, 196, &blue, 1, IMAGE::ALL_SIDES);
    image.draw_text_block(x1 + 1, 85, x1 + 71, 195, &kBlack, nullptr, nullptr, font(), 12, 12,
                          "A block of words wraps, hyphen-ates extraordinarily long words\nand ends.", places[k]);
  }
  EXPECT_TRUE(test_support::picture_matches_reference("platform_text", "effects_and_blocks", image));
}

TEST_F(TextTest, RenderedSampleSurvivesThePngRoundTrip) {
  IMAGE sample(420, 200);
  paint(sample, 0xFFE8ECF0);
  const COLOUR ink = 0xFF1A2A4A, back = 0xFFFFE080, line = 0xFFC03030;
  sample.draw_text(10, 6, &ink, nullptr, nullptr, font(), 26, 26, "Shadow", TEXT_SHADOW);
  sample.draw_text(150, 6, &ink, nullptr, nullptr, font(), 26, 26, "Inset", TEXT_INSET);
  const COLOUR mid = 0xFF7080A0;
  sample.fill_rect(262, 2, 415, 36, &mid, false);
  sample.draw_text(270, 6, &ink, nullptr, nullptr, font(), 26, 26, "Chisel", TEXT_CHISELED);
  sample.draw_text(10, 40, &ink, &back, &line, font(), 22, 22,
                   "Caf\xE9 \x01" "0416,0434\x01 \x01" "D835,DC00\x01", 0);
  sample.draw_rect(9, 69, 231, 190, &line, 1, 15);
  sample.draw_text_block(10, 70, 230, 189, &ink, nullptr, nullptr, font(), 16, 16,
                         "A block of text wraps at blanks, breaks after hyphen-joined words "
                         "and hyphenates Extraordinarilylongwordswithoutanybreaks; when the box "
                         "is full the last line ends in an ellipsis, however much text is left "
                         "over after it.",
                         TEXT_LEFT | TEXT_TOP);
  test_support::ScratchDir scratch;
  FOLDER folder;
  ASSERT_TRUE(folder.set_absolute(scratch.path().c_str()));
  // The file written through out is reopened with 0 and read back through in.
  DATA_FILE* out = folder.open_data_file("sample.png", 1);
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(sample.save_png(out));
  ASSERT_TRUE(FOLDER::close_data_file(out));
  DATA_FILE* in = folder.open_data_file("sample.png", 0);
  ASSERT_NE(in, nullptr);
  IMAGE loaded;
  EXPECT_TRUE(loaded.load_png(in));
  FOLDER::close_data_file(in);
  // Every pixel must survive saving and loading exactly, so the PNG round trip is lossless for
  // this sample.
  EXPECT_TRUE(same_pixels(sample, loaded));
  // Set FONT_SAMPLE_PNG to keep a copy for a person to look at.
  if (const char* keep = getenv("FONT_SAMPLE_PNG"))
    test_support::write_file(keep, test_support::read_file(scratch.file("sample.png")));
}

}  // namespace
