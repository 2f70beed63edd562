/*
 * Tests a gzip member reader and writer that works both on a path and inside an already open FILE
 * stream shared with other bytes. sample_payload makes deterministic data, write_embedded places
 * one member between the markers "HEAD" and "TAIL" and returns its offsets, and read_all drains a
 * member in fixed-size chunks. A member opened with gzopen_file is ended with gzclose_keep_file
 * before the FILE is used again; members opened with gz_open are ended with gz_destroy. zlib, and
 * the external gzip program when it is present, check the bytes independently. The tests cover
 * optional header fields, data that is not gzip, damaged members, seeking, modes and failed
 * writes.
 */
#include "gz_member.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gzip_test_support.h"
#include "test_support.h"

using gzip_test_support::kGzip;
using gzip_test_support::zlib_gunzip;
using namespace test_support;

namespace {

// Leaves bytes other than zero where the next call's locals will stand.
[[gnu::noinline]] void soil_stack() { volatile char junk[16384]; for (volatile char& c : junk) c = 'j'; }

// Text with repeats (compresses) mixed with noise (does not), long enough
// to need several output blocks.
std::string sample_payload(size_t size) {
  std::string out;
  out.reserve(size);
  uint32_t state = 12345;
  while (out.size() < size) {
    // Blocks alternate by output size: the text phrase is appended while out.size()/4096 is even
    // (0..4095, 8192..), noise while it is odd. The switch happens at the first append past each
    // multiple of 4096, so a text block may run up to 22 bytes over it.
    if ((out.size() / 4096) % 2 == 0) {
      out += "line of installer data ";
    } else {
      // A linear congruential step from a fixed seed, so every call with the same size yields the
      // same bytes; the top byte of the state is used.
      state = state * 1103515245u + 12345u;
      out += static_cast<char>(state >> 24);
    }
  }
  // Trims any overshoot of the last phrase so the length is exactly size.
  out.resize(size);
  return out;
}

// Writes "HEAD", a member holding payload, then "TAIL"; returns the
// member's start and end offsets.
void write_embedded(const std::string& path, const std::string& payload, long& member_start,
                    long& member_end) {
  // "w+b" creates or truncates the file and allows reading; the file is read back through
  // read_file after fclose.
  FILE* file = fopen(path.c_str(), "w+b");
  ASSERT_NE(file, nullptr);
  fwrite("HEAD", 1, 4, file);
  // The member starts right after the four marker bytes, so this is 4.
  member_start = ftell(file);
  GZ_MEMBER* member = gzopen_file(file, "wb");
  ASSERT_NE(member, nullptr);
  // Several calls, one of them empty.
  size_t half = payload.size() / 2;
  EXPECT_EQ(gz_write(member, payload.data(), static_cast<uint32_t>(half)), static_cast<int32_t>(half));
  EXPECT_EQ(gz_write(member, payload.data(), 0), 0);
  EXPECT_EQ(gz_write(member, payload.data() + half, static_cast<uint32_t>(payload.size() - half)),
            static_cast<int32_t>(payload.size() - half));
  // gz_tell counts uncompressed bytes written; the empty call adds nothing, so it equals the
  // payload size.
  EXPECT_EQ(gz_tell(member), static_cast<int64_t>(payload.size()));
  // The trailer is written here, but the FILE stays open so the tail can follow; member_end is
  // then the offset just past the trailer.
  EXPECT_EQ(gzclose_keep_file(member), Z_OK);
  member_end = ftell(file);
  EXPECT_EQ(fwrite("TAIL", 1, 4, file), 4u);  // the stream is still open
  EXPECT_EQ(fclose(file), 0);
}

std::string read_all(GZ_MEMBER* member, size_t chunk) {
  std::string out;
  std::unique_ptr<char[]> buffer(new char[chunk]);  // left untouched: only what is read is written
  // The loop stops on 0 (end) or a negative result (error), so a failing member still returns
  // whatever was read before the failure.
  for (int32_t n; (n = gz_read(member, buffer.get(), static_cast<uint32_t>(chunk))) > 0;)
    out.append(buffer.get(), static_cast<size_t>(n));
  return out;
}

TEST(GzMemberWrite, MemberInsideOtherDataIsAValidGzipFileOnceCutOut) {
  ScratchDir dir;
  std::string payload = sample_payload(300000);
  long member_start = 0, member_end = 0;
  write_embedded(dir.file("mixed.bin"), payload, member_start, member_end);

  std::string bytes = read_file(dir.file("mixed.bin"));
  // The file length is the member end plus the four tail bytes.
  ASSERT_EQ(bytes.size(), static_cast<size_t>(member_end) + 4);
  EXPECT_EQ(std::tuple(bytes.substr(0, 4), bytes.substr(bytes.size() - 4)), std::tuple("HEAD", "TAIL"));
  std::string member = bytes.substr(static_cast<size_t>(member_start),
                                    static_cast<size_t>(member_end - member_start));
  // The expected fixed header: gzip magic, deflate method, no flags and a zero modification time.
  EXPECT_EQ(member.substr(0, 10), std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10));

  // Trailer: CRC-32 and length, little-endian.
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(payload.data()), static_cast<uInt>(payload.size()));
  auto stored = [&](size_t from_end) {
    uint32_t value = 0;
    // Reads four bytes little-endian from from_end bytes before the end: stored(8) gives the CRC
    // and stored(4) the length, which matches payload.size() because 300000 fits in 32 bits.
    for (int i = 3; i >= 0; i--) value = (value << 8) | static_cast<uint8_t>(member[member.size() - from_end + i]);
    return value;
  };
  EXPECT_EQ(std::tuple(stored(8), stored(4)), std::tuple(static_cast<uint32_t>(crc), payload.size()));

  std::string inflated;
  EXPECT_TRUE(zlib_gunzip(member, inflated));
  EXPECT_EQ(inflated, payload);

  // The external check runs only where kGzip is executable.
  if (access(kGzip, X_OK) == 0) {
    ASSERT_TRUE(write_file(dir.file("member.gz"), member));
    test_support::RunResult run = run_program({kGzip, "-d", "-c", dir.file("member.gz")});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(run.out == payload);
  }
}

TEST(GzMemberRead, ReadsTheMemberAndLeavesTheStreamBehindIt) {
  ScratchDir dir;
  std::string payload = sample_payload(100000);
  long member_start = 0, member_end = 0;
  write_embedded(dir.file("mixed.bin"), payload, member_start, member_end);

  FILE* file = fopen(dir.file("mixed.bin").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // The FILE is positioned at the member's header, since gzopen_file reads from wherever the
  // stream stands.
  ASSERT_EQ(fseek(file, member_start, SEEK_SET), 0);
  GZ_MEMBER* member = gzopen_file(file, "rb");
  ASSERT_NE(member, nullptr);
  EXPECT_FALSE(gz_eof(member));
  EXPECT_EQ(read_all(member, 777), payload);
  char byte;
  // A braced list evaluates left to right, so eof is taken before the reads. A null buffer with
  // zero length gives -1, while one byte at the end gives 0.
  EXPECT_EQ((std::tuple{gz_eof(member), gz_read(member, nullptr, 0), gz_read(member, &byte, 1), gzclose_keep_file(member)}),
            std::tuple(true, -1, 0, Z_OK));
  // Reading consumed exactly the member and no more, so the tail is still readable from the FILE.
  EXPECT_EQ(ftell(file), member_end);
  char tail[5] = {};
  EXPECT_EQ((std::tuple{fread(tail, 1, 4, file), std::string(tail)}), std::tuple(4u, "TAIL"));
  fclose(file);
}

TEST(GzMemberRead, ReadsWhatGzipWrote) {
  if (access(kGzip, X_OK) != 0) GTEST_SKIP() << "no gzip";
  ScratchDir dir;
  std::string payload = sample_payload(50000);
  ASSERT_TRUE(write_file(dir.file("plain.txt"), payload));
  // gzip stores the original name in the header.
  test_support::RunResult run = run_program({kGzip, "-9", dir.file("plain.txt")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  GZ_MEMBER* member = gz_open(dir.file("plain.txt.gz").c_str(), "rb", nullptr);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(read_all(member, 4096), payload);
  // Having read to the end, the member reports Z_STREAM_END, which is not treated as a failure on
  // destroy.
  EXPECT_EQ((std::tuple{gz_error(member), gz_destroy(member)}), std::tuple(Z_STREAM_END, Z_OK));
}

TEST(GzMemberRead, OptionalHeaderFieldsAreSkipped) {
  ScratchDir dir;
  std::string payload = sample_payload(32663);  // deflates to 16385 bytes: one past the output buffer
  long member_start = 0, member_end = 0;
  write_embedded(dir.file("mixed.bin"), payload, member_start, member_end);
  const std::string member = read_file(dir.file("mixed.bin")).substr(member_start, member_end - member_start);
  // Flags: header CRC, extra field (3 bytes, one a zero), original name (empty), comment.
  std::string fields = member.substr(0, 10) + std::string("\3\0x\0y", 5) + '\0' + "a comment" +
                       '\0' + "cc" + member.substr(10);
  // The flags byte at offset 3 sets header CRC, extra field, name and comment. The fields follow
  // in that order: extra length 3 then "x\0y", an empty name, the comment, and two arbitrary
  // header-CRC bytes that the test expects to be skipped.
  fields[3] = 0x1E;
  ASSERT_TRUE(write_file(dir.file("fields.gz"), fields));
  GZ_MEMBER* m = gz_open(dir.file("fields.gz").c_str(), "rb", nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(read_all(m, INT32_MAX) == payload);  // the largest count a read takes: all in one call
  EXPECT_EQ(gz_destroy(m), Z_OK);
}

TEST(GzMemberRead, DataThatIsNotGzipIsReadUnchanged) {
  ScratchDir dir;
  // No gzip magic at the start, and over 40000 bytes, so several buffers pass through unchanged.
  const std::string plain = "just some bytes" + sample_payload(40000);  // more than one buffer's worth
  ASSERT_TRUE(write_file(dir.file("plain"), plain));
  GZ_MEMBER* member = gz_open(dir.file("plain").c_str(), "rb", nullptr);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(read_all(member, 7), plain);
  char byte;
  // At the end: nothing, and no error.
  EXPECT_EQ((std::tuple{gz_eof(member), gz_read(member, &byte, 1), gzclose_keep_file(member)}), std::tuple(true, 0, Z_OK));

  // A lone first magic byte is data too.
  ASSERT_TRUE(write_file(dir.file("one"), "\x1f"));
  member = gz_open(dir.file("one").c_str(), "rb", nullptr);
  ASSERT_NE(member, nullptr);
  // One byte cannot be matched against the second magic byte, so it is returned as plain data.
  EXPECT_EQ(read_all(member, 1), "\x1f");
  gz_destroy(member);

  ASSERT_TRUE(write_file(dir.file("empty"), ""));
  member = gz_open(dir.file("empty").c_str(), "rb", nullptr);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ((std::tuple{gz_read(member, &byte, 1), gz_eof(member)}), std::tuple(0, true));
  gz_destroy(member);
}

TEST(GzMemberRead, CorruptOrTruncatedMembersFailCleanly) {
  ScratchDir dir;
  std::string payload = sample_payload(60000);
  long member_start = 0, member_end = 0;
  write_embedded(dir.file("mixed.bin"), payload, member_start, member_end);
  std::string member = read_file(dir.file("mixed.bin"))
                           .substr(static_cast<size_t>(member_start),
                                   static_cast<size_t>(member_end - member_start));

  // Wrong CRC: all the data comes out, then the member reports an error.
  std::string bad_crc = member;
  // Flips bits in the first byte of the stored CRC; the deflate data itself stays intact.
  bad_crc[bad_crc.size() - 8] ^= 0x55;
  ASSERT_TRUE(write_file(dir.file("bad_crc.gz"), bad_crc));
  GZ_MEMBER* m = gz_open(dir.file("bad_crc.gz").c_str(), "rb", nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(read_all(m, 8192), payload);
  // The error appears only after all the data is returned, and gz_destroy returns the same code.
  EXPECT_EQ((std::tuple{gz_error(m), gz_eof(m), gz_destroy(m)}), std::tuple(Z_DATA_ERROR, true, Z_DATA_ERROR));

  // Cut in the middle: fewer bytes, then an error, never more.
  ASSERT_TRUE(write_file(dir.file("cut.gz"), member.substr(0, member.size() / 2)));
  m = gz_open(dir.file("cut.gz").c_str(), "rb", nullptr);
  ASSERT_NE(m, nullptr);
  std::string partial = read_all(m, 8192);
  EXPECT_LT(partial.size(), payload.size());
  EXPECT_EQ(partial, payload.substr(0, partial.size()));
  EXPECT_EQ((std::tuple{gz_error(m), gz_destroy(m)}), std::tuple(Z_DATA_ERROR, Z_DATA_ERROR));

  // Cut inside the header.
  ASSERT_TRUE(write_file(dir.file("head.gz"), member.substr(0, 6)));
  m = gz_open(dir.file("head.gz").c_str(), "rb", nullptr);
  ASSERT_NE(m, nullptr);
  char byte;
  // With the header cut after six bytes, the first read fails outright.
  EXPECT_EQ(gz_read(m, &byte, 1), -1);
  gz_destroy(m);

  // Garbage after a valid header.
  std::string garbage = member.substr(0, 10) + std::string(200, '\xff');
  ASSERT_TRUE(write_file(dir.file("garbage.gz"), garbage));
  m = gz_open(dir.file("garbage.gz").c_str(), "rb", nullptr);
  ASSERT_NE(m, nullptr);
  // Bytes of 0xff after a valid header are not valid deflate, so nothing comes out.
  EXPECT_EQ(read_all(m, 64), "");
  // Damaged data, not a lack of memory.
  EXPECT_EQ((std::tuple{gz_error(m), gz_destroy(m)}), std::tuple(Z_DATA_ERROR, Z_DATA_ERROR));
}

TEST(GzMemberSeek, ReadingGoesBothWaysWritingOnlyForward) {
  ScratchDir dir;
  std::string payload = sample_payload(70000);
  GZ_MEMBER* w = gz_open(dir.file("seek.gz").c_str(), "wb", nullptr);
  ASSERT_NE(w, nullptr);
  // Back fails, to where the writer stands is no move, forward has zeros fill the gap.
  EXPECT_EQ((std::vector<int64_t>{gz_write(w, payload.data(), 1000), gz_seek(w, 0, SEEK_CUR),
                                  gz_seek(w, 10, SEEK_SET), (soil_stack(), gz_seek(w, 24, SEEK_CUR)),
                                  gz_write(w, payload.data() + 1024, 70000 - 1024), gzclose_keep_file(w)}),
            (std::vector<int64_t>{1000, 1000, -1, 1024, 70000 - 1024, Z_OK}));
  std::string expected = payload;
  // The gap left by the forward seek is expected to read back as zeros.
  std::fill(expected.begin() + 1000, expected.begin() + 1024, '\0');

  GZ_MEMBER* r = gz_open(dir.file("seek.gz").c_str(), "rb", nullptr);
  ASSERT_NE(r, nullptr);
  char chunk[16];
  // A forward seek while reading inflates and discards output up to offset 50000.
  EXPECT_EQ((std::tuple{gz_seek(r, 50000, SEEK_SET), gz_read(r, chunk, 16), std::string(chunk, 16)}),
            std::tuple(50000, 16, expected.substr(50000, 16)));
  // Back: inflated again from the start.
  EXPECT_EQ((std::tuple{gz_seek(r, 992, SEEK_SET), gz_tell(r), gz_read(r, chunk, 16), std::string(chunk, 16)}),
            std::tuple(992, 992, 16, expected.substr(992, 16)));
  // Back by what was read, then beyond the member, before its start and to it.
  EXPECT_EQ((std::vector<int64_t>{gz_seek(r, -16, SEEK_CUR), gz_seek(r, 80000, SEEK_SET),
                                  gz_seek(r, -1, SEEK_SET), gz_seek(r, 0, SEEK_SET)}),
            (std::vector<int64_t>{992, -1, -1, 0}));
  gz_destroy(r);
}

TEST(GzMemberModes, DirectionLevelAndMisuse) {
  ScratchDir dir;
  const std::string x = dir.file("x"), missing = dir.file("missing");  // "b" alone has no direction
  // Each open is refused: "b" without a direction, a null or empty path, a null mode, a null FILE,
  // and a missing file opened for reading.
  EXPECT_EQ((std::vector<const void*>{gz_open(x.c_str(), "b", nullptr), gz_open(nullptr, "wb", nullptr), gz_open("", "wb", nullptr),
                                      gz_open(x.c_str(), nullptr, nullptr), gzopen_file(nullptr, "rb"), gz_open(missing.c_str(), "rb", nullptr)}),
            std::vector<const void*>(6, nullptr));
  // Null members are refused with Z_STREAM_ERROR rather than dereferenced.
  EXPECT_EQ((std::tuple{gzclose_keep_file(nullptr), gz_destroy(nullptr)}), std::tuple(Z_STREAM_ERROR, Z_STREAM_ERROR));

  std::string payload = sample_payload(40000);
  size_t stored_size[3] = {};
  // The digit after "wb" sets the compression level, as the comparison of stored sizes below
  // checks.
  const char* modes[3] = {"wb0", "wb9", "wbh"};
  for (int i = 0; i < 3; i++) {
    std::string path = dir.file("level" + std::to_string(i) + ".gz");
    GZ_MEMBER* m = gz_open(path.c_str(), modes[i], nullptr);
    ASSERT_NE(m, nullptr);
    char byte;
    // A write member does not read.
    EXPECT_EQ((std::tuple{gz_read(m, &byte, 1), gz_eof(m), gz_write(m, payload.data(), static_cast<uint32_t>(payload.size())),
                          gzclose_keep_file(m)}), std::tuple(-1, false, static_cast<int32_t>(payload.size()), Z_OK));
    std::string member = read_file(path);
    stored_size[i] = member.size();
    std::string inflated;
    EXPECT_TRUE(zlib_gunzip(member, inflated));
    EXPECT_EQ(inflated, payload);
  }
  EXPECT_GT(stored_size[0], payload.size());  // level 0 stores
  // Level 9 compresses the mixed payload below the stored form of level 0.
  EXPECT_LT(stored_size[1], stored_size[0]);

  GZ_MEMBER* r = gz_open(dir.file("level1.gz").c_str(), "r", nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(gz_write(r, "x", 1), -1);  // a read member does not write
  gz_destroy(r);
}

TEST(GzMemberWrite, FailedWritesAreReportedAtClose) {
  // Writes to /dev/full fail for lack of space; the test is skipped where that device is absent.
  FILE* full = fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  GZ_MEMBER* m = gzopen_file(full, "wb");
  ASSERT_NE(m, nullptr);
  std::string payload = sample_payload(200000);
  gz_write(m, payload.data(), static_cast<uint32_t>(payload.size()));
  EXPECT_EQ(gz_seek(m, 300000, SEEK_SET), -1);  // the zeros of a move forward cannot be written either
  // Deflated output is buffered, so the write errors are reported when the member is closed.
  EXPECT_NE(gzclose_keep_file(m), Z_OK);
  fclose(full);
}

}  // namespace
