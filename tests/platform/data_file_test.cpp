/*
 * Exercises DATA_FILE, a buffered data stream over a stdio FILE that FOLDER opens and closes,
 * against real files in a scratch directory. Opens pass a name, a mode (0 read, 1 write, 2
 * update), an order value and optionally a gzip flag. With order 255 a new file starts with a zero
 * byte and a read takes the first byte as swap; with order 0 or 1 no byte is written and the value
 * itself becomes swap. Positions and sizes never count that byte. Buffers come from a clamped
 * default size or a shared pool, and tests that change global settings put them back.
 */
#include "data_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "errors.h"
#include "folder.h"
#include "folder_test_support.h"
#include "gzip_test_support.h"
#include "test_support.h"

using gzip_test_support::kGzip;
using gzip_test_support::zlib_gunzip;
using namespace test_support;
using testing::ExitedWithCode;

namespace {

// What a stream being written holds so far: a file written anew takes its
// name only when it is closed.
std::string written_so_far(FILE* stream) {
  // /proc/self/fd names the open descriptor, so this reads what has already reached the file while
  // it still has no name in the folder.
  return read_file("/proc/self/fd/" + std::to_string(fileno(stream)));
}

// Each int is narrowed to char so byte values above 127 can be listed as plain numbers.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Each step multiplies and adds with 32-bit wraparound and keeps the top byte, so one seed always
// yields the same bytes.
std::string pattern(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; i++) {
    seed = seed * 1664525u + 1013904223u;
    out[i] = static_cast<char>(seed >> 24);
  }
  return out;
}

TEST(DataFileBuffer, SizeIsClampedToTheLimits) {
  // Requests are clamped to at least 1024 and at most 52428800 bytes: 100 rises to 1024, 60 MiB
  // falls to 50 MiB, 5000 stays, and no argument gives 524288.
  DATA_FILE small(100), standard, huge(60 * 1024 * 1024), odd(5000);
  EXPECT_EQ((std::vector<int32_t>{small.buffer_size, standard.buffer_size, huge.buffer_size, odd.buffer_size}),
            (std::vector<int32_t>{1024, 524288, 52428800, 5000}));
  EXPECT_NE(odd.buffer, nullptr);
  char byte;
  // An unopened file already has a buffer but no pool slot, counts as at its end, and reads or
  // writes nothing.
  EXPECT_EQ((std::tuple{odd.pool_slot, odd.is_open(), odd.is_eof(), odd.get_size(), odd.read(&byte, 1), odd.write(&byte, 1)}),
            std::tuple(-1, false, true, 0u, 0, 0));
  // The default can be changed for every file made later, within the limits.
  DATA_FILE::set_default_buffer_size(2048);
  DATA_FILE changed;
  EXPECT_EQ(changed.buffer_size, 2048);
  // Files already built keep the size they were given.
  EXPECT_EQ(standard.buffer_size, 524288);
  // The default is clamped too: 1 becomes 1024.
  DATA_FILE::set_default_buffer_size(1);
  EXPECT_EQ(DATA_FILE::get_default_buffer_size(), 1024);
  // Restoring the default keeps later tests from inheriting 2048.
  DATA_FILE::set_default_buffer_size(DATA_FILE::DEFAULT_BUFFER_SIZE);
  EXPECT_EQ(DATA_FILE().buffer_size, 524288);
}

TEST(DataFileBuffer, PoolLendsAndTakesBackBuffers) {
  // With two slots the first two files take them and a third must allocate its own buffer.
  set_buffer_pool(2);
  uint8_t* first_buffer = nullptr;
  {
    DATA_FILE a(4096), b(2048), c(1024);
    EXPECT_EQ(std::tuple(a.pool_slot, b.pool_slot, c.pool_slot), std::tuple(0, 1, -1));  // c: pool full, its own buffer
    first_buffer = a.buffer;
  }
  {
    DATA_FILE too_big(8192);  // no free slot is large enough, and none is empty
    EXPECT_EQ(too_big.pool_slot, -1);
    // d reuses the 4096-byte buffer a left in slot 0, while buffer_size reports the 3000 asked
    // for.
    DATA_FILE d(3000);
    EXPECT_EQ(std::tuple(d.pool_slot, d.buffer, d.buffer_size), std::tuple(0, first_buffer, 3000));
  }
  // A reset while a file holds a pool buffer hands the buffer to the file.
  DATA_FILE* holder = new DATA_FILE(1024);
  EXPECT_EQ(holder->pool_slot, 0);
  // Shrinking the pool to nothing detaches the held buffer: pool_slot becomes -1 and holder owns
  // it.
  set_buffer_pool(0);
  EXPECT_EQ(holder->pool_slot, -1);
  set_buffer_pool(1);
  DATA_FILE fresh(1024);
  EXPECT_EQ(fresh.pool_slot, 0);
  // The new pool allocates afresh instead of taking back the buffer holder kept.
  EXPECT_NE(fresh.buffer, holder->buffer);
  delete holder;  // frees its buffer; the new pool is untouched
  // The final reset leaves the pool empty for other tests and hands fresh its buffer.
  set_buffer_pool(0);
  EXPECT_EQ(fresh.pool_slot, -1);
}

TEST(DataFileOrderByte, CreatedFileHoldsOnlyTheByteZero) {
  ScratchDir dir;
  FOLDER folder = folder_at(dir.path());
  // Mode 1 creates the file, and order 255 writes the zero byte at once.
  DATA_FILE* file = folder.open_data_file("ordered.dat", 1, 255);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(written_so_far(file->get_stream()), bytes({0}));
  // The file appears under its name only at close.
  EXPECT_FALSE(test_support::file_exists(dir.file("ordered.dat")));
  // Positions, size and swap all ignore the order byte, so a new file reads as empty at 0.
  EXPECT_EQ(std::tuple(file->tell(), file->get_size(), file->swap), std::tuple(0u, 0u, 0));
  EXPECT_EQ((std::tuple{file->write_u32(0x11223344), file->tell()}), std::tuple(true, 4u));
  // close_data_file sets the caller's pointer to nullptr and returns whether the close succeeded.
  EXPECT_EQ((std::tuple{FOLDER::close_data_file(file), file}), std::tuple(true, nullptr));
  // The zero byte comes first, then the u32 little-endian.
  EXPECT_EQ(read_file(dir.file("ordered.dat")), bytes({0, 0x44, 0x33, 0x22, 0x11}));
}

TEST(DataFileOrderByte, RoundTripAndPositionsWithoutTheByte) {
  ScratchDir dir;
  FOLDER folder = folder_at(dir.path());
  DATA_FILE* out = folder.open_data_file("round.dat", 1, 255);
  ASSERT_NE(out, nullptr);
  out->write_u8(1);
  out->write_u16(0x0203);
  out->write_i32(-7);
  out->write_string("name");
  // 1 + 2 + 4 bytes of integers plus a four-byte length and four characters make 15; the file adds
  // the order byte for 16.
  EXPECT_EQ(out->get_size(), 15u);
  EXPECT_TRUE(close_data_file(out));
  EXPECT_EQ(read_file(dir.file("round.dat")).size(), 16u);
  // Reading with order 255 takes the leading zero as swap 0 and starts positions after it.
  DATA_FILE* in = folder.open_data_file("round.dat", 0, 255);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ((std::tuple{in->swap, in->get_size(), in->tell()}), std::tuple(0, 15u, 0u));
  uint8_t a = 0;
  uint16_t b = 0;
  int32_t c = 0;
  char text[16] = "";
  EXPECT_TRUE(in->read_u8(a) && in->read_u16(b) && in->read_i32(c) && in->read_string(text, sizeof text));
  EXPECT_EQ(std::tuple(a, b, c, std::string(text)), std::tuple(uint8_t{1}, uint16_t{0x0203}, -7, "name"));
  // All 15 bytes are consumed, so the next read fails and sets error.
  EXPECT_EQ((std::tuple{in->is_eof(), in->read_u8(a), in->error}), std::tuple(true, false, 1));
  EXPECT_TRUE(FOLDER::close_data_file(in));
}

TEST(DataFileOrderByte, FirstByteFoundBecomesTheSwapFlag) {
  // A file led by 0x7F (as an ELF program file is) carries big-endian data.
  ScratchDir dir;
  FOLDER folder = folder_at(dir.path());
  ASSERT_TRUE(write_file(dir.file("program"), bytes({0x7F, 0x12, 0x34, 0x56, 0x78, 0xAB, 0xCD})));
  DATA_FILE* file = folder.open_data_file("program", 0, 255);
  ASSERT_NE(file, nullptr);
  // swap holds the first byte as found, and the non-zero 0x7F makes reads big-endian: 12 34 56 78
  // gives 0x12345678.
  EXPECT_EQ(file->swap, 0x7F);
  uint32_t word = 0;
  uint16_t half = 0;
  EXPECT_EQ((std::tuple{file->read_u32(word), file->read_u16(half), word, half}), std::tuple(true, true, 0x12345678u, 0xABCD));
  close_data_file(file);
}

TEST(DataFileOrderByte, WithoutTheByteTheOrderIsTheSwapFlag) {
  ScratchDir dir;
  FOLDER folder = folder_at(dir.path());
  // Order 0 writes no leading byte and leaves swap 0, so the u32 is stored little-endian.
  DATA_FILE* out = folder.open_data_file("plain.dat", 1, 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->get_size(), 0u);  // a new file holds nothing yet
  out->write_u32(0x01020304);
  close_data_file(out);
  EXPECT_EQ(read_file(dir.file("plain.dat")), bytes({4, 3, 2, 1}));
  // Order 1 also writes no byte but sets swap to 1, so the u32 is stored 01 02 03 04.
  DATA_FILE* big = folder.open_data_file("big.dat", 1, 1);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->swap, 1);
  big->write_u32(0x01020304);
  close_data_file(big);
  EXPECT_EQ(read_file(dir.file("big.dat")), bytes({1, 2, 3, 4}));
  // The reader must pass the same order, since no byte in the file records it.
  DATA_FILE* in = folder.open_data_file("big.dat", 0, 1);
  ASSERT_NE(in, nullptr);
  uint32_t value = 0;
  EXPECT_EQ((std::tuple{in->read_u32(value), value}), std::tuple(true, 0x01020304u));
  close_data_file(in);
}

TEST(DataFileOrderByte, EmptyFileOpenedForUpdateGetsTheByte) {
  ScratchDir dir;
  FOLDER folder = folder_at(dir.path());
  for (bool write : {false, true}) {  // the byte alone, or the byte and what was written
    ASSERT_TRUE(write_file(dir.file("empty.dat"), ""));
    // Update mode on an empty file writes the order byte, and data that follows starts at position
    // 0.
    DATA_FILE* file = folder.open_data_file("empty.dat", 2, 255);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->tell(), 0u);
    if (write) file->write_u16(0xBEEF);
    EXPECT_TRUE(close_data_file(file));
    EXPECT_EQ(read_file(dir.file("empty.dat")), write ? bytes({0, 0xEF, 0xBE}) : bytes({0}));
  }
}

TEST(DataFileSeek, FromTheEndAndInside) {
  ScratchDir dir;
  FOLDER folder = folder_at(dir.path());
  // With and without the order byte, positions run over the ten data bytes only.
  for (uint8_t order : {0, 255}) {
    DATA_FILE* out = folder.open_data_file("ten.dat", 1, order);
    ASSERT_NE(out, nullptr);
    out->write("0123456789", 10);
    // From the end of ten bytes, -4 lands at 6, where "xy" overwrites "67".
    EXPECT_TRUE(out->seek(-4, true));
    EXPECT_EQ(out->tell(), 6u);
    EXPECT_TRUE(out->write("xy", 2));
    close_data_file(out);
    std::string expected = std::string(order == 255 ? 1 : 0, '\0') + "012345xy89";
    EXPECT_EQ(read_file(dir.file("ten.dat")), expected);
    DATA_FILE* in = folder.open_data_file("ten.dat", 0, order);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->get_size(), 10u);
    EXPECT_TRUE(in->seek(-4, true));
    EXPECT_EQ(in->tell(), 6u);
    char two[3] = {};
    EXPECT_EQ((std::tuple{in->read(two, 2), std::string(two)}), std::tuple(2, "xy"));
    // A seek from the start is absolute: position 1 reads "12".
    EXPECT_TRUE(in->seek(1, false));
    EXPECT_EQ((std::tuple{in->read(two, 2), std::string(two)}), std::tuple(2, "12"));
    // A seek before the start, from the end or from the start, fails and leaves the position.
    EXPECT_EQ((std::tuple{in->seek(-11, true), in->seek(-1, false), in->tell()}), std::tuple(false, false, 3u));
    // A zero offset from the end lands exactly at the end, where reads return 0.
    EXPECT_EQ((std::tuple{in->seek(0, true), in->is_eof(), in->read(two, 1)}), std::tuple(true, true, 0));
    close_data_file(in);
  }
}

TEST(DataFileTransfers, LargeDataRoundTripsThroughASmallBuffer) {
  ScratchDir dir;
  FOLDER folder = folder_at(dir.path());
  std::string data = pattern(300000, 7);
  // Chunk sizes fall below, at and above the 1024-byte buffer so writes both fill it and exceed
  // it; reads start three entries later so they never line up with the writes.
  const size_t sizes[] = {1, 3, 1000, 1023, 1024, 5000, 17, 70000};
  DATA_FILE out(1024);
  ASSERT_TRUE(out.open(folder, "large.dat", 1, 255, false));
  // The last chunk is cut to what remains of the 300000 bytes.
  for (size_t at = 0, i = 0; at < data.size(); i++) {
    size_t n = std::min(sizes[i % 8], data.size() - at);
    ASSERT_EQ(out.write(data.data() + at, static_cast<int32_t>(n)), static_cast<int32_t>(n));
    at += n;
  }
  EXPECT_EQ(out.get_size(), data.size());
  EXPECT_TRUE(out.close());
  EXPECT_EQ(read_file(dir.file("large.dat")), std::string(1, '\0') + data);
  DATA_FILE in(1024);
  ASSERT_TRUE(in.open(folder, "large.dat", 0, 255, false));
  std::string back;
  std::vector<char> chunk(70000);
  // Every read must return at least one byte; ASSERT_GT stops the test before a read of 0 could
  // loop forever.
  for (size_t i = 0; back.size() < data.size(); i++) {
    int32_t n = in.read(chunk.data(), static_cast<int32_t>(sizes[(i + 3) % 8]));
    ASSERT_GT(n, 0);
    back.append(chunk.data(), static_cast<size_t>(n));
  }
  EXPECT_EQ(back, data);
  EXPECT_TRUE(in.is_eof());
  EXPECT_EQ(in.read(chunk.data(), 10), 0);
  in.close();
}

TEST(DataFileTransfers, UpdateModeReadsWritesAndAppends) {
  ScratchDir dir;
  FOLDER folder = folder_at(dir.path());
  std::string data = pattern(5000, 3);
  ASSERT_TRUE(write_file(dir.file("update.dat"), data));
  DATA_FILE file(1024);
  // Order 0 means no leading byte, so data positions equal file offsets.
  ASSERT_TRUE(file.open(folder, "update.dat", 2, 0, false));
  EXPECT_EQ(file.tell(), 5000u);  // update mode starts at the end
  EXPECT_EQ(file.write("END", 3), 3);
  EXPECT_TRUE(file.seek(100, false));
  char four[4];
  EXPECT_EQ((std::tuple{file.read(four, 4), std::string(four, 4)}), std::tuple(4, data.substr(100, 4)));
  EXPECT_EQ(file.write("MID", 3), 3);  // at 104; then 107..110 come from the file
  EXPECT_EQ((std::tuple{file.read(four, 4), std::string(four, 4)}), std::tuple(4, data.substr(107, 4)));
  EXPECT_TRUE(file.seek(2000, false));
  EXPECT_EQ(file.write("FAR", 3), 3);
  EXPECT_TRUE(file.seek(104, false));
  // Seeking back to 104 reads the earlier overwrite; size grew only by "END", since the other
  // writes fell inside the file.
  EXPECT_EQ((std::tuple{file.read(four, 3), std::string(four, 3)}), std::tuple(3, "MID"));
  EXPECT_EQ(file.get_size(), 5003u);
  EXPECT_TRUE(file.close());
  std::string expected = data + "END";
  expected.replace(104, 3, "MID");
  expected.replace(2000, 3, "FAR");
  EXPECT_EQ(read_file(dir.file("update.dat")), expected);
  // A missing file is created for update.
  DATA_FILE* created = folder.open_data_file("new.dat", 2, 0);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->get_size(), 0u);
  close_data_file(created);
  EXPECT_TRUE(test_support::file_exists(dir.file("new.dat")));
}

TEST(DataFileTransfers, FileCreatedForUpdateReadsBackWhatWasWritten) {
  ScratchDir dir;
  FOLDER folder = folder_at(dir.path());
  for (uint8_t order : {0, 255}) {
    std::string name = "created" + std::to_string(order) + ".dat";
    DATA_FILE* file = folder.open_data_file(name.c_str(), 2, order);
    ASSERT_NE(file, nullptr) << "order " << int{order};
    // A created update file starts empty, so order 255 writes the zero byte and leaves swap 0, as
    // order 0 does.
    EXPECT_EQ((std::tuple{file->tell(), file->swap}), std::tuple(0u, 0));
    EXPECT_TRUE(file->write_u32(0x0A0B0C0D));
    EXPECT_TRUE(file->flush());
    EXPECT_TRUE(file->seek(0, false));  // outside the emptied buffer: read from the file
    uint32_t value = 0;
    EXPECT_EQ((std::tuple{file->read_u32(value), value}), std::tuple(true, 0x0A0B0C0Du));
    EXPECT_TRUE(close_data_file(file));
    EXPECT_EQ(read_file(dir.file(name)),
              std::string(order == 255 ? 1 : 0, '\0') + bytes({0x0D, 0x0C, 0x0B, 0x0A}));
  }
}

TEST(DataFileTransfers, FlushLeavesTheStreamAtTheCallersPosition) {
  ScratchDir dir;
  FOLDER folder = folder_at(dir.path());
  DATA_FILE* out = folder.open_data_file("flush.dat", 1, 255);
  ASSERT_NE(out, nullptr);
  out->write("abcdefghij", 10);
  // flush moves buffered bytes into the stream and leaves it at the data position plus one for the
  // order byte: after ten bytes, 11.
  EXPECT_TRUE(out->flush());
  EXPECT_EQ(ftell(out->get_stream()), 11);
  EXPECT_EQ(written_so_far(out->get_stream()), std::string(1, '\0') + "abcdefghij");
  out->seek(4, false);
  // After seeking to 4 the stream follows, at 5.
  EXPECT_TRUE(out->flush());
  EXPECT_EQ(ftell(out->get_stream()), 5);
  // Another writer takes over the stream, then the file goes on.
  fputs("XY", out->get_stream());
  // fputs wrote at stream offsets 5 and 6, data positions 4 and 5, replacing "ef"; seeking to the
  // end then appends after "j".
  out->seek(0, true);
  out->write("!", 1);
  EXPECT_TRUE(close_data_file(out));
  EXPECT_EQ(read_file(dir.file("flush.dat")), std::string(1, '\0') + "abcdXYghij!");
  DATA_FILE* in = folder.open_data_file("flush.dat", 0, 255);
  ASSERT_NE(in, nullptr);
  char three[3];
  in->read(three, 3);
  EXPECT_TRUE(in->flush());  // drops the read buffer
  // Three bytes were read, so the stream sits at 3 plus the order byte.
  EXPECT_EQ(ftell(in->get_stream()), 4);
  // fgetc moves the stream past 'd', yet the next read below starts at 'd' again.
  EXPECT_EQ(fgetc(in->get_stream()), 'd');
  // Still from the data file's own position.
  EXPECT_EQ((std::tuple{in->read(three, 3), std::string(three, 3)}), std::tuple(3, "dXY"));
  close_data_file(in);
}

TEST(DataFileOpen, RefusesBadRequests) {
  ScratchDir dir;
  FOLDER folder = folder_at(dir.path());
  // The last two: a member cannot be updated in place.
  EXPECT_EQ((std::vector<const void*>{folder.open_data_file(nullptr, 1), folder.open_data_file("", 1), folder.open_data_file("x.dat", 3),
                                      folder.open_data_file("missing.dat", 0), folder.open_data_file("x.dat", 2, 255, true),
                                      folder.open_data_file("x.dat", 2, 0, true)}),
            std::vector<const void*>(6, nullptr));
  // None of the failed opens, the update attempts included, leaves a file behind.
  EXPECT_FALSE(test_support::file_exists(dir.file("x.dat")));
  DATA_FILE file;
  ASSERT_TRUE(file.open(folder, "once.dat", 1, 0, false));
  EXPECT_FALSE(file.open(folder, "twice.dat", 1, 0, false));  // already open
  // The refused second open keeps the first name.
  EXPECT_EQ(strcmp(file.name.get_text(), "once.dat"), 0);
  EXPECT_TRUE(file.close());
  EXPECT_EQ(file.tell(), 0u);  // a closed file holds no position
  EXPECT_TRUE(file.close());  // closing twice is harmless
  DATA_FILE* none = nullptr;
  // A null pointer closes as success.
  EXPECT_TRUE(close_data_file(none));
  // Positions are 32 bits: a file of 4 GiB less a byte opens whole; a byte longer, it does not.
  for (const auto& [size, opens] : {std::pair{0xFFFFFFFFll, true}, {1ll << 32, false}}) {
    // truncate sets the length without writing data; with order 0 there is no leading byte, so
    // file size equals data size.
    ASSERT_TRUE(write_file(dir.file("big.dat"), "") && truncate(dir.file("big.dat").c_str(), size) == 0);
    DATA_FILE* big = folder.open_data_file("big.dat", 0, 0);
    // 4294967295 bytes fits a 32-bit position and is reported whole; 2^32 makes the open return
    // nullptr, which close_data_file then accepts.
    EXPECT_EQ(big ? big->get_size() : 0u, opens ? 0xFFFFFFFFu : 0u) << size;
    close_data_file(big);
  }
}

TEST(DataFileGzip, WrittenFileIsOneGzipMemberLedByTheOrderByte) {
  ScratchDir dir;
  FOLDER folder = folder_at(dir.path());
  std::string data = pattern(200000, 11) + std::string(100000, 'z');
  // With order 255 and gzip, the zero byte goes inside the compressed member, ahead of the data.
  DATA_FILE* out = folder.open_data_file("packed.gz", 1, 255, true);
  ASSERT_NE(out, nullptr);
  out->write_u32(0xA1B2C3D4);
  out->write(data.data(), static_cast<int32_t>(data.size()));
  // tell counts uncompressed data bytes: 4 + 300000.
  EXPECT_EQ(out->tell(), 4 + data.size());
  EXPECT_TRUE(FOLDER::close_data_file(out));

  std::string stored = read_file(dir.file("packed.gz"));
  // The member starts with the gzip magic bytes, the deflate method, no flags and a zero time
  // stamp.
  EXPECT_EQ(stored.substr(0, 10), bytes({31, 139, 8, 0, 0, 0, 0, 0, 0, 3}));
  std::string plain;
  // zlib_gunzip unpacks without DATA_FILE: the plain bytes are the order byte, the u32
  // little-endian, then the data.
  ASSERT_TRUE(zlib_gunzip(stored, plain));
  EXPECT_EQ(plain, bytes({0, 0xD4, 0xC3, 0xB2, 0xA1}) + data);
  EXPECT_LT(stored.size(), plain.size());
  // The gzip program checks the member as well when it is installed.
  if (access(kGzip, X_OK) == 0) {
    EXPECT_EQ(run_program({kGzip, "-t", dir.file("packed.gz")}).exit_code, 0);
  }

  DATA_FILE* in = folder.open_data_file("packed.gz", 0, 255, true);
  ASSERT_NE(in, nullptr);
  // The leading zero inside the member gives swap 0.
  EXPECT_EQ(in->swap, 0);
  uint32_t word = 0;
  EXPECT_EQ((std::tuple{in->read_u32(word), word}), std::tuple(true, 0xA1B2C3D4u));
  std::string back(data.size(), '\0');
  EXPECT_EQ(in->read(back.data(), static_cast<int32_t>(back.size())), static_cast<int32_t>(back.size()));
  EXPECT_EQ(back, data);
  // Having read to the end, the file knows its size.
  EXPECT_EQ(in->get_size(), 4 + data.size());
  char byte;
  EXPECT_EQ((std::tuple{in->read(&byte, 1), in->is_eof()}), std::tuple(0, true));
  EXPECT_TRUE(in->seek(2, false));  // back: the member is read again
  uint16_t half = 0;
  // Positions 2 and 3 hold B2 A1 of the stored D4 C3 B2 A1, read little-endian as 0xA1B2.
  EXPECT_EQ((std::tuple{in->read_u16(half), half}), std::tuple(true, 0xA1B2));
  close_data_file(in);

  // Nor can a member being written: a write behind what it already holds is lost, and the file
  // written before stays as it was.
  out = folder.open_data_file("packed.gz", 1, 255, true);
  ASSERT_NE(out, nullptr);
  out->write_u32(1);
  // The seek and the flush both report success and the later byte is accepted; only close reports
  // the loss.
  EXPECT_TRUE(out->seek(0, false) && out->flush());
  EXPECT_EQ((std::tuple{out->write_u8(2), FOLDER::close_data_file(out)}), std::tuple(true, false));
  // The new member never replaced the old file, which still matches stored.
  EXPECT_TRUE(read_file(dir.file("packed.gz")) == stored);
}

TEST(DataFileGzip, ReadsAFileMadeByGzip) {
  if (access(kGzip, X_OK) != 0) GTEST_SKIP() << "no gzip";
  ScratchDir dir;
  FOLDER folder = folder_at(dir.path());
  // The leading 1 becomes swap, so 00 00 00 2A reads big-endian as 42; gzip replaces the file with
  // swapped.gz.
  ASSERT_TRUE(write_file(dir.file("swapped"), bytes({1, 0, 0, 0, 42}) + "tail"));
  ASSERT_EQ(run_program({kGzip, dir.file("swapped")}).exit_code, 0);
  DATA_FILE* in = folder.open_data_file("swapped.gz", 0, 255, true);
  ASSERT_NE(in, nullptr);
  uint32_t value = 0;
  EXPECT_EQ((std::tuple{in->swap, in->read_u32(value), value}), std::tuple(1, true, 42u));
  close_data_file(in);
}

TEST(DataFileGzip, DamagedOrCutHeaderIsRefusedAtOpen) {
  ScratchDir dir;
  FOLDER folder = folder_at(dir.path());
  // Reserved flag bits set, a method other than deflate, a header that ends early.
  for (const auto& [name, header] : {std::pair{"flags.gz", bytes({31, 139, 8, 0xE0, 0, 0, 0, 0, 0, 3}) + "data"},
                                     {"method.gz", bytes({31, 139, 7, 0, 0, 0, 0, 0, 0, 3}) + "data"},
                                     {"cut.gz", bytes({31, 139, 8, 0, 0})}}) {
    ASSERT_TRUE(write_file(dir.file(name), header));
    // Each header is rejected by the open itself, before any read.
    EXPECT_EQ(folder.open_data_file(name, 0, 255, true), nullptr) << name;
  }
}

TEST(DataFileBytesLeft, ExactForPlainFilesUnknownUntilAMemberIsReadToItsEnd) {
  ScratchDir dir;
  FOLDER folder = folder_at(dir.path());
  // Larger than the default buffer, so one read cannot reach the end.
  std::string data = pattern(700000, 9);
  const int64_t size = static_cast<int64_t>(data.size());
  for (bool gzip : {false, true}) {
    SCOPED_TRACE(gzip ? "gzip" : "plain");
    DATA_FILE* out = folder.open_data_file("left.dat", 1, 255, gzip);
    ASSERT_NE(out, nullptr);
    // The write returns the full size; seeking back works only for the plain file.
    EXPECT_EQ((std::tuple{out->write(data.data(), static_cast<int32_t>(size)), out->seek(0, false)}),
              std::tuple(size, !gzip));  // a member being written cannot go back to what it has packed
    ASSERT_TRUE(close_data_file(out));

    DATA_FILE* in = folder.open_data_file("left.dat", 0, 255, gzip);
    ASSERT_NE(in, nullptr);
    uint8_t byte = 0;
    ASSERT_TRUE(in->read_u8(byte));
    // A plain file knows its size, 700000 less the one byte read; a gzip member reports -1 until
    // its end has been reached.
    EXPECT_EQ(in->bytes_left(), gzip ? -1 : size - 1);
    EXPECT_EQ(in->tell(), 1u);  // the query leaves the position alone

    std::string rest(data.size() - 1, '\0');
    EXPECT_EQ(in->read(rest.data(), static_cast<int32_t>(rest.size())), size - 1);
    // Reading everything reaches the end, so even the member now reports 0.
    EXPECT_EQ(in->bytes_left(), 0);
    // Once the end has been seen it stays known, also after going back.
    ASSERT_TRUE(in->seek(10, false));
    EXPECT_EQ((std::tuple{in->bytes_left(), in->tell()}), std::tuple(size - 10, 10u));
    ASSERT_TRUE(in->read_u8(byte));
    EXPECT_EQ(byte, static_cast<uint8_t>(data[10]));
    close_data_file(in);

    // A file of the order byte alone holds nothing, before a read and after.
    out = folder.open_data_file("empty.dat", 1, 255, gzip);
    ASSERT_TRUE(close_data_file(out));
    in = folder.open_data_file("empty.dat", 0, 255, gzip);
    ASSERT_NE(in, nullptr);
    // Only the order byte is stored, so size is 0 before and after the failed read.
    EXPECT_EQ((std::tuple{in->get_size(), in->read_u8(byte), in->get_size()}), std::tuple(0u, false, 0u));
    close_data_file(in);
  }
}

TEST(DataFileDamage, TruncatedOrLyingFilesFailCleanly) {
  ScratchDir dir;
  FOLDER folder = folder_at(dir.path());
  // A string whose length claims 2 GiB - 1 bytes, with three behind it.
  ASSERT_TRUE(write_file(dir.file("lying.dat"), bytes({0, 0xFF, 0xFF, 0xFF, 0x7F}) + "abc"));
  // After the order byte, FF FF FF 7F is the little-endian length 0x7FFFFFFF; only "abc" follows,
  // so the read fails with error 1 at the end of the file.
  DATA_FILE* file = folder.open_data_file("lying.dat", 0, 255);
  ASSERT_NE(file, nullptr);
  char text[8];
  EXPECT_EQ((std::tuple{file->read_string(text, sizeof text), file->error, file->is_eof()}), std::tuple(false, 1, true));
  close_data_file(file);

  // A u32 cut after two bytes.
  ASSERT_TRUE(write_file(dir.file("cut.dat"), bytes({0, 1, 2})));
  // The order byte, then two of a u32's four bytes: the read fails and value keeps 77.
  file = folder.open_data_file("cut.dat", 0, 255);
  ASSERT_NE(file, nullptr);
  uint32_t value = 77;
  EXPECT_EQ((std::tuple{file->read_u32(value), file->error, value}), std::tuple(false, 1, 77u));
  close_data_file(file);

  // A gzip data file cut in half delivers less, then nothing.
  DATA_FILE* out = folder.open_data_file("whole.gz", 1, 255, true);
  ASSERT_NE(out, nullptr);
  std::string data = pattern(100000, 5);
  out->write(data.data(), static_cast<int32_t>(data.size()));
  close_data_file(out);
  std::string stored = read_file(dir.file("whole.gz"));
  // Cutting the packed bytes in half leaves a member with no proper end.
  ASSERT_TRUE(write_file(dir.file("half.gz"), stored.substr(0, stored.size() / 2)));
  file = folder.open_data_file("half.gz", 0, 255, true);
  ASSERT_NE(file, nullptr);
  std::string back(data.size(), '\0');
  // The read returns what could be unpacked, and every byte it returns matches the start of the
  // data.
  int32_t got = file->read(back.data(), static_cast<int32_t>(back.size()));
  EXPECT_LT(got, static_cast<int32_t>(data.size()));
  EXPECT_EQ(back.substr(0, static_cast<size_t>(got)), data.substr(0, static_cast<size_t>(got)));
  // text doubles as a one-byte target; past the cut nothing more comes and the file is at its end.
  EXPECT_EQ((std::tuple{file->read_u8(*reinterpret_cast<uint8_t*>(text)), file->is_eof()}), std::tuple(false, true));
  close_data_file(file);

  // An empty file opened with the order byte holds nothing.
  ASSERT_TRUE(write_file(dir.file("nothing.dat"), ""));
  // With no first byte there is nothing to take swap from, so it stays 0 and the file holds
  // nothing.
  file = folder.open_data_file("nothing.dat", 0, 255);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ((std::tuple{file->swap, file->get_size(), file->is_eof()}), std::tuple(0, 0u, true));
  close_data_file(file);
}

TEST(DataFileWriteErrors, FullDeviceIsReportedByFlushAndClose) {
  // /dev/full opens for writing but fails every write, so errors show only when bytes leave the
  // buffer.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  FOLDER dev;
  // An absolute folder lets open_data_file reach the device by the name full.
  ASSERT_TRUE(dev.set_absolute("/dev"));

  DATA_FILE* file = dev.open_data_file("full", 1, 0);
  ASSERT_NE(file, nullptr);
  // The first byte is only buffered so far; after the failed flush nothing more is accepted.
  EXPECT_EQ((std::tuple{file->write_u8(1), file->flush(), file->write_failed(), file->write_u32(2), file->error}),
            std::tuple(true, false, true, false, 1));
  // The pointer is cleared even though close fails.
  EXPECT_FALSE(FOLDER::close_data_file(file));
  EXPECT_EQ(file, nullptr);

  // A large block that bypasses the buffer fails at once.
  DATA_FILE direct(1024);
  ASSERT_TRUE(direct.open(dev, "full", 1, 0, false));
  std::string block(4096, 'b');
  // With a 1024-byte buffer the 4096-byte block returns a short count, and close then reports
  // failure as well.
  EXPECT_LT(direct.write(block.data(), 4096), 4096);
  EXPECT_FALSE(direct.close());

  // A gzip member is finished at close, which fails.
  file = dev.open_data_file("full", 1, 255, true);
  ASSERT_NE(file, nullptr);
  file->write_u32(3);
  // The u32 itself is accepted; only close returns false.
  EXPECT_FALSE(close_data_file(file));
}

TEST(DataFileDeathTest, WrongDirectionIsFatal) {
  ScratchDir dir;
  FOLDER folder = folder_at(dir.path());
  ASSERT_TRUE(write_file(dir.file("read.dat"), "abc"));
  // Messages go to stderr so EXPECT_EXIT can match their text; each block runs in a child process
  // that must exit with 255.
  set_message_box_handler(message_box_to_stderr);
  EXPECT_EXIT(
      {
        DATA_FILE* file = folder.open_data_file("read.dat", 0, 0);
        file->write_u8(1);
      },
      ExitedWithCode(255), "000F:\nAttempted to write to a file that was opened for reading");
  EXPECT_EXIT(
      {
        DATA_FILE* file = folder.open_data_file("write.dat", 1, 0);
        uint8_t byte;
        file->read_u8(byte);
      },
      ExitedWithCode(255), "000E:\nAttempted to read data from a file that was opened for writing");
  // Clearing the handler undoes the change for later tests.
  set_message_box_handler(nullptr);
}

}  // namespace
