/*
 * Checks the string helpers by calling them with fixed inputs and comparing exact results. It
 * covers Base64 encoding and decoding, including buffer sizes, padding and refusals; folding
 * Latin-1 accented letters to ASCII, and comparing texts after folding; RFC 1123 date text; the
 * two-key byte scrambler and its inverse; password generation under flags; and text-to-number
 * conversion and printf-style formatting. The scramble and password tests seed the process-wide
 * generator and a local RANDOM with the same value, so both give the same sequence and the keys
 * drawn can be predicted.
 */
#include "string_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "random.h"

// Plain lengths 0 to 6 cover all three padding cases (two '=', one '=', none). The high bytes
// reach the '/' end of the alphabet.
TEST(Base64, EncodesTheStandardVectors) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFE\xFD", "//79"},
  };
  // The return value is the encoded length without the terminator. strlen on the plain text limits
  // these vectors to texts with no embedded NUL.
  for (auto [plain, encoded] : vectors) {
    char out[32];
    int32_t count = static_cast<int32_t>(strlen(plain));
    EXPECT_EQ(base64_encode(plain, count, out, sizeof(out)), static_cast<int32_t>(strlen(encoded)));
    EXPECT_STREQ(out, encoded);
  }
}

// Encoding needs the text length plus one byte for the terminator. With exactly 4 bytes of room,
// or no buffer at all, the call still returns the needed length 4 but writes nothing. Five bytes
// are enough.
TEST(Base64, EncodeNeedsRoomForTheTerminator) {
  char out[8];
  memset(out, '#', sizeof(out));
  EXPECT_EQ(base64_encode("abc", 3, out, 4), 4);
  EXPECT_EQ(out[0], '#');  // nothing written
  EXPECT_EQ(base64_encode("abc", 3, nullptr, 100), 4);
  EXPECT_EQ(base64_encode("abc", 3, out, 5), 4);
  EXPECT_STREQ(out, "YWJj");
}

// The buffer is reused across rows, so each row's expected bytes include what earlier rows left.
// "YQ==" writes 'a' over the first 'x'. "YWI=" writes "ab". "YWJj" writes "abc". "YWJ" is not a
// multiple of four, so it returns -1 and leaves "abc" in place, and the empty text decodes to 0
// bytes.
TEST(Base64, DecodedLengthFollowsThePadding) {
  unsigned char out[16] = "xxxxxxxxxxxxxxx";  // bytes past the decoded ones stay as they were
  for (auto [text, length, seen] : {std::tuple{"YQ==", 1, "ax"}, {"YWI=", 2, "abx"}, {"YWJj", 3, "abc"},
                                    {"YWJ", -1, "abc"}, {"", 0, "abc"}}) {  // a refused text writes nothing
    EXPECT_EQ(base64_decode(text, out, sizeof(out)), length) << text;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), strlen(seen)), seen) << text;
  }
  EXPECT_EQ(base64_decode(nullptr, out, sizeof(out)), -1);
}

// The bad texts contain bytes outside the alphabet (a '!', a space, a high byte), data after
// padding, too much padding, padding in the middle or at the start, and a lone character. Each is
// refused both when decoding into a buffer and when only asking for the length.
TEST(Base64, RefusesBytesOutsideTheAlphabetAndMisplacedPadding) {
  unsigned char out[16];
  for (const char* bad : {"YW!j", "YW j", "\xC0WJj", "YQ==YWJj", "Y===", "====", "YW=j", "=WJj", "Y"}) {
    EXPECT_EQ(base64_decode(bad, out, sizeof(out)), -1) << bad;
    EXPECT_EQ(base64_decode(bad, nullptr, 0), -1) << bad;
  }
}

// When the output is too small, decode returns the full decoded count (6 for "Zm9vYmFy") and
// writes nothing, as the untouched 0xEE shows. A null buffer with size 0 asks only for the length,
// which is 4 for "Zm9vYg==".
TEST(Base64, SmallOutputGetsOnlyTheLength) {
  unsigned char out[4];
  memset(out, 0xEE, sizeof(out));
  EXPECT_EQ(base64_decode("Zm9vYmFy", out, 4), 6);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(base64_decode("Zm9vYg==", nullptr, 0), 4);
}

// With no buffer, the answer covers the whole eight-character text (8 / 4 × 3 = 6). With a buffer,
// decoding stops at '\r' and the return counts only the three bytes before it.
TEST(Base64, CarriageReturnEndsDecodingAndTheCountIsWhatWasDecoded) {
  unsigned char out[16];
  EXPECT_EQ(base64_decode("YWJj\rxyz", nullptr, 0), 6);  // room the caller must offer
  EXPECT_EQ(base64_decode("YWJj\rxyz", out, sizeof(out)), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "abc");
}

TEST(Base64, EveryByteValueRoundTrips) {
  std::vector<unsigned char> bytes(256);
  // Bytes run from 255 down to 0, so each byte value is present. Counts 1 to 5 cover every
  // remainder modulo 3, and 254 to 256 reach the whole table.
  for (int i = 0; i < 256; ++i) bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(255 - i);
  for (int32_t count : {1, 2, 3, 4, 5, 254, 255, 256}) {
    // 256 bytes encode to 344 characters plus the terminator, which fits in 400.
    char text[400];
    int32_t length = base64_encode(bytes.data(), count, text, sizeof(text));
    ASSERT_EQ(static_cast<size_t>(length), strlen(text));
    unsigned char back[300];
    ASSERT_EQ(base64_decode(text, back, sizeof(back)), count);
    EXPECT_EQ(memcmp(back, bytes.data(), static_cast<size_t>(count)), 0);
  }
}

TEST(FoldAccents, TableOfLatin1Letters) {
  // Any byte from 128 up that fill never sets expects "?". That means 128 to 191 and the gaps 215,
  // 222, 247 and 255.
  std::vector<std::string> expected(256, "?");
  // Both ends of the range are inclusive.
  auto fill = [&](int from, int to, const char* text) {
    for (int b = from; b <= to; ++b) expected[static_cast<size_t>(b)] = text;
  };
  fill(192, 197, "A"); fill(198, 198, "AE"); fill(199, 199, "C"); fill(200, 203, "E");
  fill(204, 207, "I"); fill(208, 208, "D"); fill(209, 209, "N"); fill(210, 214, "O");
  fill(216, 216, "O"); fill(217, 220, "U"); fill(221, 221, "Y"); fill(223, 223, "SS");
  fill(224, 229, "a"); fill(230, 230, "ae"); fill(231, 231, "c"); fill(232, 235, "e");
  fill(236, 239, "i"); fill(240, 240, "d"); fill(241, 241, "n"); fill(242, 246, "o");
  fill(248, 248, "o"); fill(249, 252, "u"); fill(253, 253, "y"); fill(254, 254, "p");
  for (int b = 128; b < 256; ++b)
    EXPECT_STREQ(fold_accent_char(static_cast<unsigned char>(b)), expected[static_cast<size_t>(b)].c_str()) << b;
}

TEST(FoldAccents, AsciiBytesFoldToThemselves) {
  char buffer[2];
  // With a buffer, an ASCII byte is written into it and the buffer itself is returned. Byte 0
  // folds to the empty text.
  const char* folded = fold_accent_char('q', buffer);
  EXPECT_EQ(folded, buffer);
  EXPECT_STREQ(folded, "q");
  EXPECT_STREQ(fold_accent_char('Z'), "Z");
  EXPECT_STREQ(fold_accent_char(0, buffer), "");
}

TEST(FoldAccents, WholeTextsStayInsideTheOutput) {
  char out[32];
  // The two-letter fold of the first byte makes "AE", giving 16 characters in all.
  EXPECT_EQ(fold_accents("\xC6sop \xE0 la cr\xE8me", out, sizeof(out)), 16);
  EXPECT_STREQ(out, "AEsop a la creme");

  memset(out, '#', sizeof(out));
  EXPECT_EQ(fold_accents("abcdefgh", out, 8), 5);  // stops once length reaches 8 - 3
  EXPECT_STREQ(out, "abcde");
  // Each fold is written whole while the length is still below 8 - 3 = 5. The folds take it from 0
  // to 2, to 4, then to 6, where the loop stops.
  EXPECT_EQ(fold_accents("\xC6\xC6\xC6\xC6", out, 8), 6);
  EXPECT_STREQ(out, "AEAEAE");
  // A size of 3 leaves no room below the limit, so only the terminator is written. A null text
  // gives the same empty output.
  EXPECT_EQ(fold_accents("abc", out, 3), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(fold_accents(nullptr, out, 8), 0);
  EXPECT_STREQ(out, "");
  out[0] = '#';
  // A size of 0 writes nothing, not even a terminator.
  EXPECT_EQ(fold_accents("abc", out, 0), 0);
  EXPECT_EQ(out[0], '#');
}

TEST(CompareFolded, ComparesAfterFolding) {
  // The third argument ignores case. Without it, the folded 'E' sorts before 'e'.
  EXPECT_EQ(compare_folded("\xC9lan", "elan", true), 0);
  EXPECT_LT(compare_folded("\xC9lan", "elan", false), 0);
  EXPECT_EQ(compare_folded("cr\xE8me", "creme", false), 0);
  EXPECT_EQ(compare_folded("ab", "abc", false), -1);
  EXPECT_GT(compare_folded("abc", "ab", false), 0);
  EXPECT_GT(compare_folded("abc", "ab", true), 0);
  // Null is taken as the empty text on either side. The signed answers here are exactly -1, 0 or
  // 1.
  EXPECT_EQ((std::vector<int>{compare_folded("ABD", "abc", true), compare_folded(nullptr, "", false),
                              compare_folded("", nullptr, true), compare_folded(nullptr, "a", false),
                              compare_folded("a", nullptr, false), compare_folded("a", "", false)}),
            (std::vector<int>{1, 0, 0, -1, 1, 1}));
}

// The values are seconds since the epoch. They cover the epoch itself, a time of day, a leap day,
// and a value above the 32-bit signed range, which needs a 64-bit time_t.
TEST(GmtDateText, Rfc1123Form) {
  EXPECT_STREQ(gmt_date_text(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  EXPECT_STREQ(gmt_date_text(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_STREQ(gmt_date_text(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
  EXPECT_STREQ(gmt_date_text(static_cast<time_t>(4102444800LL)), "Fri, 01 Jan 2100 00:00:00 GMT");
}

TEST(Scramble, KeysComeFromTheProcessWideGeneratorAndFrameTheBytes) {
  // Seeding both generators with 8080 makes k1 and k2 the same two draws scramble_bytes takes from
  // the process-wide generator.
  random_seed(8080);
  RANDOM reference;
  reference.seed(8080);
  uint32_t k1 = static_cast<uint32_t>(reference.get_range(1, 256));
  uint32_t k2 = static_cast<uint32_t>(reference.get_range(1, 256));

  unsigned char out[8];
  // The output is the first key, then one byte per plain byte, then the second key: 2 + 2 = 4
  // bytes.
  ASSERT_EQ(scramble_bytes("AB", 2, out, sizeof(out)), 4);
  EXPECT_EQ(out[0], k1);
  EXPECT_EQ(out[3], k2);
  // Byte i mixes the second key, the plain byte, (i-1) x first key and the
  // complement of the sum of the plain bytes before it.
  EXPECT_EQ(out[1], static_cast<unsigned char>(k2 ^ 'A' ^ 0u ^ 0xFFu));
  // For the second plain byte, (2 - 1) × k1 is k1, and the sum of the bytes before it is 'A',
  // whose complement is truncated to one byte.
  EXPECT_EQ(out[2], static_cast<unsigned char>(k2 ^ 'B' ^ k1 ^ static_cast<unsigned char>(~'A')));
}

TEST(Scramble, RoundTripsForEveryKeyDrawn) {
  random_seed(1);
  std::set<int> first_keys, second_keys;
  // The data comes from a separate generator, so building it takes nothing from the sequence that
  // supplies the keys.
  RANDOM data;
  data.seed(99);
  for (int round = 0; round < 5000; ++round) {
    int32_t count = data.get_range(0, 40);
    unsigned char plain[40], scrambled[42], back[40];
    for (int32_t i = 0; i < count; ++i) plain[i] = static_cast<unsigned char>(data.get_range(0, 256));
    ASSERT_EQ(scramble_bytes(plain, count, scrambled, sizeof(scrambled)), count + 2);
    first_keys.insert(scrambled[0]);
    // The second key sits just past the scrambled bytes, at index 1 even when count is 0.
    second_keys.insert(scrambled[count + 1]);
    ASSERT_EQ(unscramble_bytes(scrambled, count + 2, back, sizeof(back)), count);
    ASSERT_EQ(memcmp(plain, back, static_cast<size_t>(count)), 0) << "round " << round;
  }
  // Every key value 1..255 came up, and 0 never.
  EXPECT_EQ(first_keys.size(), 255u);
  EXPECT_EQ(second_keys.size(), 255u);
  EXPECT_EQ(first_keys.count(0), 0u);
  EXPECT_EQ(second_keys.count(0), 0u);
}

TEST(Scramble, SizesAndRefusals) {
  unsigned char out[8], back[8];
  memset(out, 0xAA, sizeof(out));
  memset(back, 0xAA, sizeof(back));
  // A null output with size 0 asks for the size, count + 2 = 7. Room for 6 is refused with 0, and
  // nothing is written.
  EXPECT_EQ((std::tuple{scramble_bytes(nullptr, 5, nullptr, 0), scramble_bytes("abcde", 5, out, 6), +out[0],
                        scramble_bytes("abcde", 5, out, 7)}), std::tuple(7, 0, 0xAA, 7));
  // Unscrambling reads the 7 bytes just written. A null output gives the plain size 5, and room
  // for 4 is refused without writing.
  EXPECT_EQ((std::tuple{unscramble_bytes(nullptr, 7, nullptr, 0), unscramble_bytes(out, 7, back, 4), +back[0]}),
            std::tuple(5, 0, 0xAA));
  // Inputs shorter than the two keys give 0, and so does a two-byte input, which carries no plain
  // bytes.
  EXPECT_EQ((std::vector<int32_t>{unscramble_bytes(out, 1, back, sizeof(back)), unscramble_bytes(out, 0, back, sizeof(back)),
                                  unscramble_bytes(nullptr, 1, nullptr, 0), unscramble_bytes(out, 2, back, 0)}),  // last: no plain bytes
            std::vector<int32_t>(4, 0));
  EXPECT_EQ(back[0], 0xAA);
  EXPECT_EQ(unscramble_bytes(out, 7, back, 5), 5);  // exactly room for the plain bytes
  EXPECT_EQ(std::string(back, back + 5), "abcde");
}

namespace {
// These helpers use plain ASCII ranges, so the checks do not depend on the locale.
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

TEST(GeneratePassword, RefusesImpossibleRequests) {
  char out[PASSWORD_BUFFER_SIZE];
  // The refused requests are a minimum of 3, a minimum above the maximum, a required capital or
  // digit whose class is not allowed, and a minimum above the 256-character cap.
  for (const auto& [least, most, flags] : std::vector<std::tuple<int16_t, int16_t, int>>{
           {3, 8, 0}, {6, 5, 0}, {4, 8, PASSWORD_NEED_CAPITAL}, {4, 8, PASSWORD_NEED_DIGIT | PASSWORD_CAPITALS}, {300, 400, 0}})
    EXPECT_EQ(generate_password(least, most, flags, out), nullptr) << least << " " << most;
}

TEST(GeneratePassword, RequiredClassesAreAlwaysPresent) {
  char out[PASSWORD_BUFFER_SIZE];
  const uint8_t all = PASSWORD_CAPITALS | PASSWORD_NEED_CAPITAL | PASSWORD_DIGITS | PASSWORD_NEED_DIGIT;
  for (int i = 0; i < 200; ++i) {
    // Four characters with both classes required leave little room. Each of the 200 passwords must
    // still contain a capital and a digit, and the call returns the caller's buffer.
    const char* password = generate_password(4, 4, all, out);
    ASSERT_EQ(password, out);
    ASSERT_EQ(strlen(password), 4u);
    bool capital = false, digit = false;
    for (const char* p = password; *p; ++p) {
      ASSERT_TRUE(is_lower(*p) || is_upper(*p) || is_digit(*p)) << password;
      capital |= is_upper(*p);
      digit |= is_digit(*p);
    }
    EXPECT_TRUE(capital) << password;
    EXPECT_TRUE(digit) << password;
  }
}

// Over many passwords every character a flag allows comes up, and no other.
TEST(GeneratePassword, CharactersAndLengthsFollowTheFlags) {
  const std::string lower = "abcdefghijklmnopqrstuvwxyz", upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string digits = "0123456789";
  std::set<size_t> lengths;
  std::set<char> seen;
  for (int i = 0; i < 300; ++i) {
    // With no buffer argument, the call returns storage of its own. Flags 0 allow lowercase
    // letters only.
    const char* password = generate_password(5, 9, 0);
    ASSERT_NE(password, nullptr);
    lengths.insert(strlen(password));
    seen.insert(password, password + strlen(password));
  }
  EXPECT_EQ(*lengths.begin(), 5u);
  EXPECT_EQ(*lengths.rbegin(), 9u);
  // A std::set iterates in byte order, so equality with the alphabet means all 26 letters appeared
  // and nothing else did.
  EXPECT_EQ(std::string(seen.begin(), seen.end()), lower);

  char out[PASSWORD_BUFFER_SIZE];
  // The allowed strings are written in ASCII order (digits, capitals, lowercase) to match the
  // set's order.
  for (const auto& [flags, allowed] : {std::pair<int, std::string>{PASSWORD_CAPITALS, upper + lower},
                                       {PASSWORD_DIGITS, digits + lower},
                                       {PASSWORD_CAPITALS | PASSWORD_DIGITS, digits + upper + lower}}) {
    seen.clear();
    for (int i = 0; i < 200; ++i) {
      const char* password = generate_password(20, 20, static_cast<uint8_t>(flags), out);
      seen.insert(password, password + strlen(password));
    }
    EXPECT_EQ(std::string(seen.begin(), seen.end()), allowed) << flags;
  }

  // The maximum is capped at 256 characters.
  for (int i = 0; i < 50; ++i) {
    // A maximum of 1000 is cut to 256, while the minimum of 250 still holds.
    size_t length = strlen(generate_password(250, 1000, PASSWORD_DIGITS, out));
    ASSERT_GE(length, 250u);
    ASSERT_LE(length, 256u);
  }
}

TEST(GeneratePassword, LeavesTheProcessWideSequenceAlone) {
  // Both generators start at 4242. After generate_password, the process-wide generator's next draw
  // still equals the reference's first draw.
  random_seed(4242);
  RANDOM reference;
  reference.seed(4242);
  char out[PASSWORD_BUFFER_SIZE];
  ASSERT_NE(generate_password(8, 16, PASSWORD_CAPITALS | PASSWORD_DIGITS, out), nullptr);
  EXPECT_EQ(random_range(0, 1 << 30), reference.get_range(0, 1 << 30));
}

TEST(TextUtilities, UpperCaseInPlace) {
  char text[] = "abc \xE9z1";
  // Only ASCII letters are raised. Byte 0xE9, the space and the digit stay as they were, and a
  // null text is accepted.
  upper_case_in_place(text);
  EXPECT_STREQ(text, "ABC \xE9Z1");
  upper_case_in_place(nullptr);
}

TEST(TextUtilities, NumbersSaturateLikeTheir32BitFormsAndFormattedTextsAreWhole) {
  // A null text gives the fallback, but unparsable text gives 0. Leading spaces and trailing junk
  // are allowed, and values beyond 32 bits saturate at the int32 limits.
  for (const auto& [text, fallback, value] : std::vector<std::tuple<const char*, int32_t, int32_t>>{
           {nullptr, -9, -9}, {"42", 0, 42}, {"  -17xyz", 0, -17}, {"abc", 5, 0}, {"3000000000", 0, INT32_MAX},
           {"-3000000000", 0, INT32_MIN}, {"99999999999999999999999", 0, INT32_MAX}})
    EXPECT_EQ(text_to_int(text, fallback), value) << (text ? text : "null");
  // "-5" wraps within 32 bits; texts beyond the 32-bit range saturate.
  for (const auto& [text, fallback, value] : std::vector<std::tuple<const char*, uint32_t, uint32_t>>{
           {nullptr, 77, 77}, {"4294967295", 0, UINT32_MAX}, {"4294967296", 0, UINT32_MAX},
           {"99999999999999999999999", 0, UINT32_MAX}, {" +7", 0, 7}, {"-5", 0, 4294967291u},
           {"-4294967296", 0, UINT32_MAX}, {"-18446744073709551615", 0, UINT32_MAX}, {"x1", 3, 0}})
    EXPECT_EQ(text_to_unsigned(text, fallback), value) << (text ? text : "null");

  // Doubles follow the same rule: the fallback only for null, and 0.0 for text that is not a
  // number.
  EXPECT_DOUBLE_EQ(text_to_double(nullptr, 1.5), 1.5);
  EXPECT_DOUBLE_EQ(text_to_double("2.25e2", 0), 225.0);
  EXPECT_DOUBLE_EQ(text_to_double("junk", 1.0), 0.0);

  EXPECT_EQ(format_text("%d-%s|%c", 42, "x", 'y'), "42-x|y");
  EXPECT_EQ(format_text("%s", ""), "");
  // A result of 601 characters comes back whole.
  EXPECT_EQ(format_text("%s%s", std::string(600, 'z').c_str(), "!"), std::string(600, 'z') + "!");
}
