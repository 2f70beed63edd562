/*
 * Tests the byte-stream layer DATA_DEVICE through MEMORY_DEVICE, an in-memory device whose bytes,
 * position, capacity, swap, error and reads fields the tests set and inspect directly. Integer
 * tests check several things: little-endian layout by default, big-endian when swap is set, short
 * reads and writes that fail without touching the output, and error reflecting only the most
 * recent operation. String tests cover the u32-length-prefixed layout, cutting into small buffers
 * with the rest skipped, and refusal of bad arguments and lying lengths. Object tests pass
 * DATA_DEVICE_CLIENT subclasses to read_object and write_object.
 */
#include "data_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "memory_device.h"

using test_support::MEMORY_DEVICE;

namespace {

// A client that writes one u32 and reads it back, reporting what it was told.
class NUMBER_CLIENT : public DATA_DEVICE_CLIENT {
public:
  // read_object's verdict comes straight from read_u32, so it fails when fewer than four bytes
  // remain at the device's position.
  bool get_from_data_device(DATA_DEVICE* device) override { return device->read_u32(value); }
  bool put_to_data_device(DATA_DEVICE* device) override { return device->write_u32(value); }
  uint32_t value = 0;
};

// A client whose result is fixed, whatever the device did.
class VERDICT_CLIENT : public DATA_DEVICE_CLIENT {
public:
  // Both overrides ignore the device, so any change to error after read_object or write_object can
  // only come from the returned verdict.
  explicit VERDICT_CLIENT(bool verdict) : verdict(verdict) {}
  bool get_from_data_device(DATA_DEVICE*) override { return verdict; }
  bool put_to_data_device(DATA_DEVICE*) override { return verdict; }
  bool verdict;
};

// Each int is narrowed to uint8_t, so byte literals and chars can share one list; a value above
// 255 would keep only its low byte.
std::vector<uint8_t> bytes_of(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// A u32 length followed by the text's bytes, little-endian.
std::vector<uint8_t> stored_string(const std::string& text, uint32_t length) {
  // The length is taken apart from the text so a record can claim more or fewer bytes than follow;
  // for example stored_string("abc", 0x80000000u) gives 00 00 00 80 'a' 'b' 'c'.
  std::vector<uint8_t> out = bytes_of({static_cast<int>(length & 0xFF), static_cast<int>((length >> 8) & 0xFF),
                                       static_cast<int>((length >> 16) & 0xFF), static_cast<int>(length >> 24)});
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

TEST(DataDeviceIntegers, AreLittleEndianOnTheStream) {
  MEMORY_DEVICE device;
  // The braced tuple evaluates its elements left to right, so the four writes land on the stream
  // in this order.
  EXPECT_EQ((std::tuple{device.write_u8(0xAB), device.write_u16(0x1234), device.write_u32(0xDEADBEEF), device.write_i32(-2)}),
            std::tuple(true, true, true, true));
  // Traced: 0xAB takes one byte, 0x1234 becomes 34 12, 0xDEADBEEF becomes EF BE AD DE, and -2 is
  // 0xFFFFFFFE in two's complement, stored FE FF FF FF; eleven bytes in all.
  EXPECT_EQ(device.bytes, bytes_of({0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(device.error, 0);
  // A fresh device keeps the u64's eight bytes apart from the ones above.
  MEMORY_DEVICE wide;
  EXPECT_TRUE(wide.write_u64(0x0102030405060708ull));
  EXPECT_EQ(wide.bytes, bytes_of({8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(DataDeviceIntegers, AreBigEndianWhenSwapIsSet) {
  MEMORY_DEVICE device;
  device.swap = 1;
  device.write_u16(0x1234);
  device.write_u32(0xDEADBEEF);
  device.write_i32(-2);
  device.write_u64(0x0102030405060708ull);
  // With swap set every multi-byte value goes out most significant byte first, the -2 included as
  // FF FF FF FE.
  EXPECT_EQ(device.bytes, bytes_of({0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF, 0xFF, 0xFF, 0xFF, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8}));
  // A u16 stored as 0x1234 without the flag reads as 0x3412 with it.
  MEMORY_DEVICE plain(bytes_of({0x34, 0x12}));
  plain.swap = 1;
  uint16_t value = 0;
  EXPECT_TRUE(plain.read_u16(value));
  EXPECT_EQ(value, 0x3412);
}

TEST(DataDeviceIntegers, RoundTripWithAndWithoutSwap) {
  // Each pass reads back with the same swap setting it wrote with, which is what brings the values
  // back unchanged; 1+2+4+4+8 makes 19 bytes per pass.
  for (uint8_t swap : {0, 1}) {
    MEMORY_DEVICE device;
    device.swap = swap;
    EXPECT_TRUE(device.write_u8(7) && device.write_u16(0xBEEF) && device.write_u32(0x01020304) &&
                device.write_i32(-123456789) && device.write_u64(0xFEDCBA9876543210ull));
    // Writing leaves position at the end of the bytes, so it is rewound before reading back.
    device.position = 0;
    uint8_t a = 0; uint16_t b = 0; uint32_t c = 0; int32_t d = 0; uint64_t e = 0;  // each its own width
    EXPECT_TRUE(device.read_u8(a) && device.read_u16(b) && device.read_u32(c) && device.read_i32(d) &&
                device.read_u64(e));
    EXPECT_EQ(std::tuple(a, b, c, d, e),
              std::tuple(uint8_t{7}, uint16_t{0xBEEF}, 0x01020304u, -123456789, 0xFEDCBA9876543210ull));
  }
}

TEST(DataDeviceIntegers, ShortReadFailsAndLeavesTheValue) {
  MEMORY_DEVICE device(bytes_of({1, 2}));
  uint32_t value = 99; int32_t signed_value = 99;  // the second finds nothing left
  // || moves on after a false result, so read_i32 runs too; the expression stays false only if
  // both reads fail.
  EXPECT_FALSE(device.read_u32(value) || device.read_i32(signed_value));
  EXPECT_EQ(device.error, 1);
  // A failed read leaves its output variable as it was, so both sentinels keep 99.
  EXPECT_EQ(std::tuple(value, signed_value), std::tuple(99u, 99));
  MEMORY_DEVICE seven(bytes_of({1, 2, 3, 4, 5, 6, 7})), one(bytes_of({5}));
  uint64_t wide = 99; uint16_t half = 42;
  // Seven bytes are one short of a u64 and a single byte is one short of a u16.
  EXPECT_FALSE(seven.read_u64(wide) || one.read_u16(half));
  EXPECT_EQ(std::pair(wide, half), std::pair(uint64_t{99}, uint16_t{42}));
  uint8_t byte = 0;
  EXPECT_FALSE(one.read_u8(byte));  // the short u16 used the byte
}

// error is set by each operation on its own, 0 on success and 1 on failure, so a later success
// clears an earlier failure.
TEST(DataDeviceIntegers, ErrorFollowsTheLastOperation) {
  MEMORY_DEVICE device(bytes_of({9}));
  uint8_t byte = 0;
  EXPECT_TRUE(device.read_u8(byte));
  EXPECT_EQ(device.error, 0);
  EXPECT_FALSE(device.read_u8(byte));
  EXPECT_EQ(device.error, 1);
  // Rewinding makes the single byte readable again, and that success resets error.
  device.position = 0;
  EXPECT_TRUE(device.read_u8(byte));
  EXPECT_EQ(device.error, 0);
}

TEST(DataDeviceIntegers, ShortWriteFails) {
  MEMORY_DEVICE device;
  // capacity caps how many bytes the memory device takes; a u32 needs four.
  device.capacity = 3;
  EXPECT_FALSE(device.write_u32(1));
  EXPECT_EQ(device.error, 1);
  MEMORY_DEVICE full;
  full.capacity = 0;
  // With no room every width fails, and || keeps evaluating because each call returns false.
  EXPECT_FALSE(full.write_u8(1) || full.write_u16(1) || full.write_i32(1));
  MEMORY_DEVICE seven;
  // Seven is one byte short of a u64.
  seven.capacity = 7;
  EXPECT_FALSE(seven.write_u64(1));
  EXPECT_EQ(seven.error, 1);
}

TEST(DataDeviceStrings, WriteLengthThenBytesWithoutTerminator) {
  MEMORY_DEVICE device;
  EXPECT_TRUE(device.write_string("abc"));
  // The stored form is a u32 length then the characters, with no terminating NUL: 03 00 00 00 'a'
  // 'b' 'c'.
  EXPECT_EQ(device.bytes, stored_string("abc", 3));
  MEMORY_DEVICE empty;
  // nullptr and the empty string both store a zero length with nothing after it, so the two
  // strings make eight zero bytes.
  EXPECT_TRUE(empty.write_string(nullptr));
  EXPECT_TRUE(empty.write_string(""));
  EXPECT_EQ(empty.bytes, bytes_of({0, 0, 0, 0, 0, 0, 0, 0}));
  MEMORY_DEVICE swapped;
  swapped.swap = 1;
  swapped.write_string("xy");
  // swap reverses only the length prefix; the characters keep their order.
  EXPECT_EQ(swapped.bytes, bytes_of({0, 0, 0, 2, 'x', 'y'}));
  MEMORY_DEVICE short_device;  // a short write fails
  // Six bytes hold the four-byte length and just two of the six characters.
  short_device.capacity = 6;
  EXPECT_FALSE(short_device.write_string("abcdef"));
  EXPECT_EQ(short_device.error, 1);
}

TEST(DataDeviceStrings, RoundTrip) {
  MEMORY_DEVICE device;
  device.write_string("hello world");
  device.write_string(nullptr);
  device.write_u8(0x5A);
  device.position = 0;
  char buffer[64];
  EXPECT_TRUE(device.read_string(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "hello world");
  EXPECT_TRUE(device.read_string(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  // read_string consumed exactly the length bytes plus the stored characters, which is why the
  // marker written after the empty string is the next byte read.
  uint8_t marker = 0;
  EXPECT_TRUE(device.read_u8(marker));
  EXPECT_EQ(marker, 0x5A);
}

TEST(DataDeviceStrings, ReadTextHoldsExactlyTheStoredBytes) {
  // read_text hands back an array of the requested bytes plus a terminating NUL, keeping zero
  // bytes inside it; the caller frees it with delete[].
  MEMORY_DEVICE device(bytes_of({'a', 0, 'b', 'c', 'd'}));
  char* text = device.read_text(3);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text, 4), std::string("a\0b\0", 4));
  delete[] text;
  EXPECT_EQ(device.tell(), 3u);
  EXPECT_EQ(device.read_text(3), nullptr);  // two bytes remain
  // The failed request above left the position at 3, so these two bytes are still "cd";
  // unique_ptr<char[]> frees the array.
  EXPECT_STREQ(std::unique_ptr<char[]>(device.read_text(2)).get(), "cd");
  EXPECT_EQ(device.read_text(0x80000000u), nullptr);
  // A stream that cannot tell its length is read in growing steps, every byte kept.
  std::string many;
  for (int i = 0; i < 70000; ++i) many += static_cast<char>('a' + i % 26);
  MEMORY_DEVICE unsized(many);
  // With can_seek_end off, the device cannot report its length, so read_text cannot size its
  // result from a remaining-byte count.
  unsized.can_seek_end = false;
  std::unique_ptr<char[]> whole(unsized.read_text(70000));
  // The ternary keeps a nullptr result from reaching the std::string constructor.
  EXPECT_EQ(whole ? std::string(whole.get()) : "<failed>", many);
}

TEST(DataDeviceStrings, LongStringIsCutAndTheRestSkipped) {
  // Lengths on both sides of what a four-byte buffer holds; the next field follows.
  for (const std::string text : {"01", "012", "0123", "0123456789"}) {
    std::vector<uint8_t> bytes = stored_string(text, static_cast<uint32_t>(text.size()));
    bytes.push_back(0x77);
    MEMORY_DEVICE device(bytes);
    // Four bytes hold three characters and the NUL: "01" and "012" fit whole, while "0123" and
    // "0123456789" come back as "012".
    char buffer[4];
    uint8_t next = 0;
    // Reading 0x77 right after proves the characters that did not fit were skipped rather than
    // left on the stream.
    EXPECT_TRUE(device.read_string(buffer, sizeof buffer) && device.read_u8(next)) << text;
    EXPECT_EQ(std::pair(std::string(buffer), next), std::pair(text.substr(0, 3), uint8_t{0x77})) << text;
  }
}

TEST(DataDeviceStrings, BufferOfOneByteHoldsTheEmptyText) {
  // A one-byte buffer holds only the NUL, so all three characters are skipped: tell is 7, the four
  // length bytes plus three.
  MEMORY_DEVICE device(stored_string("abc", 3));
  char buffer[1] = {'x'};
  EXPECT_TRUE(device.read_string(buffer, 1));
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(device.tell(), 7u);
}

TEST(DataDeviceStrings, BadArgumentsAndLengthsFail) {
  MEMORY_DEVICE device(stored_string("abc", 3));
  char buffer[8] = "zz";
  // A buffer size of zero or below, or a null buffer, fails and sets error to 1.
  EXPECT_FALSE(device.read_string(buffer, 0));
  EXPECT_EQ(device.error, 1);
  EXPECT_EQ(device.position, 0u);  // nothing was read
  EXPECT_FALSE(device.read_string(buffer, -5));
  EXPECT_FALSE(device.read_string(nullptr, 8));

  // The length claims 0x80000000 bytes against an eight-byte buffer and three stored bytes; the
  // read fails and leaves the buffer as the empty text.
  MEMORY_DEVICE huge(stored_string("abc", 0x80000000u));
  EXPECT_FALSE(huge.read_string(buffer, sizeof buffer));
  EXPECT_EQ(huge.error, 1);
  EXPECT_STREQ(buffer, "");
}

TEST(DataDeviceStrings, TruncatedStringFailsAtTheFirstShortRead) {
  // The length claims nearly 2 GiB but five bytes follow: the skip must stop
  // where the data ends, not keep reading.
  MEMORY_DEVICE device(stored_string("abcde", 0x7FFFFFFFu));
  char buffer[4];
  EXPECT_FALSE(device.read_string(buffer, sizeof buffer));
  EXPECT_EQ(device.error, 1);
  // reads counts the reads made on the device; fewer than ten shows the skip gave up at the first
  // short read instead of stepping through the claimed length.
  EXPECT_LT(device.reads, 10);

  // Five bytes are claimed and two are present, so the copy itself runs short and the buffer is
  // left empty.
  MEMORY_DEVICE short_copy(stored_string("ab", 5));
  char wide[16];
  EXPECT_FALSE(short_copy.read_string(wide, sizeof wide));
  EXPECT_STREQ(wide, "");

  // Two bytes cannot even hold the u32 length.
  MEMORY_DEVICE no_length(bytes_of({3, 0}));
  EXPECT_FALSE(no_length.read_string(wide, sizeof wide));
  EXPECT_EQ(no_length.error, 1);
}

// A stream that runs to its end looking for it and then cannot say where
// that is: bytes_left says so and puts the position back.
TEST(DataDeviceObjects, BytesLeftKeepsThePosition) {
  // A seek from the end moves position to bytes.size() yet returns false; a seek from the start
  // behaves as in MEMORY_DEVICE.
  struct RUNNING_DEVICE : MEMORY_DEVICE {
    using MEMORY_DEVICE::MEMORY_DEVICE;
    bool seek(int32_t offset, bool from_end) override {
      position = from_end ? bytes.size() : position;
      return !from_end && MEMORY_DEVICE::seek(offset, false);
    }
  } device(bytes_of({1, 2, 3, 4}));
  device.position = 1;
  // -1 means the count is unknown; tell shows position restored to 1 although the failed seek had
  // moved it to 4.
  EXPECT_EQ(device.bytes_left(), -1);
  EXPECT_EQ(device.tell(), 1u);
  MEMORY_DEVICE plain(bytes_of({1, 2, 3, 4}));
  plain.position = 1;
  // A device that can seek to its end reports four bytes less the one already passed: 3.
  EXPECT_EQ(plain.bytes_left(), 3);
  EXPECT_EQ(plain.tell(), 1u);
}

// write_object runs the client's put_to_data_device and read_object its get_from_data_device; the
// traces below show error set to 0 when the client succeeds and 1 when it fails.
TEST(DataDeviceObjects, ErrorIsTheClientsVerdictInverted) {
  MEMORY_DEVICE device;
  NUMBER_CLIENT out;
  out.value = 0xCAFEF00D;
  EXPECT_TRUE(device.write_object(out));
  EXPECT_EQ(device.error, 0);
  device.position = 0;
  NUMBER_CLIENT in;
  EXPECT_TRUE(device.read_object(in));
  EXPECT_EQ(in.value, 0xCAFEF00Du);
  EXPECT_FALSE(device.read_object(in));  // nothing left
  EXPECT_EQ(device.error, 1);

  VERDICT_CLIENT yes(true), no(false);
  // Unary plus promotes each error to int to match the expected ints, and the braced list
  // snapshots error after each call; reading yes succeeds on a spent device because VERDICT_CLIENT
  // never touches it.
  EXPECT_EQ((std::tuple{device.write_object(yes), +device.error, device.write_object(no), +device.error,
                        device.read_object(yes), +device.error}), std::tuple(true, 0, false, 1, true, 0));
}

}  // namespace
