/*
 * Exercises CONFIG_FILE against real files in a scratch folder, in both the uncached mode (every
 * call goes to the file) and the cached mode chosen by the second argument of init. The fixture
 * points the config at the scratch folder, and its helpers write raw bytes to the file, read them
 * back and collect what a read or a walk returns. Each test then checks the value, the bytes left
 * on disk and the last error code. Failures in writing are forced in forked children under a file
 * size limit, and a failed allocation is forced through the replaced nothrow operator new.
 */
#include "config_file.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "debug_stream.h"
#include "errors.h"
#include "file_services.h"
#include "test_support.h"
#include "text_convert.h"

using namespace test_support;

// Replaces the global nothrow operator new for the whole test binary, so any nothrow allocation in
// CONFIG_FILE can be made to fail on demand; the test near the end uses this to get error 4100.
bool fail_nothrow_new = false;  // allocations that may fail do, while set
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (fail_nothrow_new) return nullptr;
  // The throwing new is called and its exception turned into nullptr, which is how a nothrow new
  // must report running out of memory.
  try { return ::operator new(size); } catch (...) { return nullptr; }
}

namespace {

using ENTRIES = std::vector<std::pair<std::string, std::string>>;

// Callback for for_each_entry: user carries the address of an ENTRIES vector as an integer, and
// each visited entry is appended, so the vector records the visiting order.
void collect(const char* key, const char* value, intptr_t user) {
  reinterpret_cast<ENTRIES*>(user)->emplace_back(key, value);
}

// Each test gets a fresh home folder and config folder, with the config set to test.cfg in
// uncached mode; tests that need the cache call init again.
class ConfigFileTest : public testing::Test {
protected:
  ConfigFileTest() {
    // Failures are reported through the platform stream, whose settings
    // live under the home folder: keep that away from the real one.
    set_home_folder_override(home.path().c_str());
    // The config's folder is the scratch folder, so path() below names exactly the file the config
    // reads and writes.
    config.set_absolute(dir.path().c_str());
    config.init("test.cfg", false);
  }
  ~ConfigFileTest() override { set_home_folder_override(nullptr); }

  std::string path() const { return dir.file("test.cfg"); }
  // ASSERT_TRUE in a void helper returns from the helper only; the calling test goes on after
  // reporting the failure.
  void put(const std::string& bytes) { ASSERT_TRUE(write_file(path(), bytes)); }
  std::string bytes() const { return read_file(path()); }
  // Fresh files a rewrite left behind in the folder.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    if (DIR* folder = opendir(dir.path().c_str())) {
      // Only names starting with ".vorn-" are kept, so ".", ".." and the config file itself never
      // count.
      while (dirent* entry = readdir(folder))
        if (strncmp(entry->d_name, ".vorn-", 6) == 0) names.push_back(entry->d_name);
      closedir(folder);
    }
    return names;
  }

  std::string get(const char* key) {
    // Starting from "<unset>" shows a success that wrote nothing, while "<failed>" keeps a failure
    // apart from an empty value. The 256 bytes hold the 255 characters a read can give plus the
    // terminator.
    char value[256] = "<unset>";
    if (!config.get_string(key, value)) return "<failed>";
    return value;
  }

  ENTRIES all() {
    ENTRIES entries;
    // The walk order depends on the mode: file order uncached, key order cached (see
    // CachedEntriesAreVisitedInKeyOrder).
    config.for_each_entry(config, collect, reinterpret_cast<intptr_t>(&entries));
    return entries;
  }

  // Declared before config so both folders exist when the constructor body uses their paths, and
  // are destroyed after it.
  ScratchDir home;
  ScratchDir dir;
  CONFIG_FILE config;
};

// ---- Reading

TEST_F(ConfigFileTest, CommentsAndEmptyLinesStandBeforeEntries) {
  // '#' at a line's start and empty lines are skipped before the key; the value line's leading tab
  // is dropped, so "\t12" reads as 12 and the error is cleared to 0.
  put("# comment\n\nspeed\n\t12\n");
  int32_t speed = 0;
  EXPECT_TRUE(config.get_int("speed", speed));
  EXPECT_EQ(std::pair(speed, get_last_error()), std::pair(12, uint16_t{0}));
}

TEST_F(ConfigFileTest, ABlankValueLineIsAnEmptyValue) {
  // A value line made only of blanks still counts as the value line, so "b" is read as the next
  // key.
  put("a\n   \nb\n\tx\n");
  EXPECT_EQ(get("a"), "");
  EXPECT_EQ(get("b"), "x");
}

// Each text ends on a key with no value line: after a final newline, without one, before trailing
// blanks, and after a comment. "last" fails with 257, while the entry before it reads normally.
TEST_F(ConfigFileTest, AKeyOnTheLastLineIsAnEarlyEnd) {
  for (const char* text :
       {"a\n\t1\nlast\n", "a\n\t1\nlast", "a\n\t1\nlast\n  \t", "a\n\t1\n# tail comment\nlast\n"}) {
    put(text);
    EXPECT_EQ(get("last"), "<failed>") << text;
    EXPECT_EQ(get_last_error(), 257);
    EXPECT_EQ(get("a"), "1");
    EXPECT_EQ(all(), (ENTRIES{{"a", "1"}}));
    EXPECT_EQ(get_last_error(), 257);
    // A set keeps the cut key: it comes back with an empty value.
    std::string comment = strstr(text, "#") ? "# tail comment\n" : "";
    // Both modes: the uncached rewrite keeps the comment and the cached one drops it. For the
    // commented text the uncached result is "a\n\t1\n# tail comment\nlast\n\t\nc\n\t3\n", with the
    // cut key given an empty value line.
    for (bool cached : {false, true}) {
      put(text);
      config.init("test.cfg", cached);
      if (cached) {
        // The cache's load met the early end; a key it holds is still found cleanly.
        EXPECT_EQ(get("a"), "1");
        EXPECT_EQ(get_last_error(), 0);
        EXPECT_EQ(get("last"), "<failed>");
        // The walk agrees with the uncached one: the whole entries, then 257.
        ENTRIES seen;
        EXPECT_FALSE(config.for_each_entry(config, collect, reinterpret_cast<intptr_t>(&seen)));
        EXPECT_EQ(get_last_error(), 257);
        EXPECT_EQ(seen, (ENTRIES{{"a", "1"}}));
      }
      // The set succeeds and clears the error even though reading the file met the early end.
      EXPECT_TRUE(config.set_string("c", "3")) << text << cached;
      EXPECT_EQ(get_last_error(), 0);
      EXPECT_EQ(bytes(), "a\n\t1\n" + (cached ? "" : comment) + "last\n\t\nc\n\t3\n") << cached;
      EXPECT_EQ(get("last"), "");
    }
    // Back to uncached mode, so the next text starts from the same state as the first.
    config.init("test.cfg", false);
  }
}

TEST_F(ConfigFileTest, KeyLinesAreTakenWhole) {
  // The key line is kept whole, "=" and trailing blanks included; only its leading blanks go, as
  // do the value's, while '#' inside a value stays.
  put("speed = 12\nx\n  spaced key  \n\t  value with # and blanks  \n");
  EXPECT_EQ(all(), (ENTRIES{{"speed = 12", "x"}, {"spaced key  ", "value with # and blanks  "}}));
}

TEST_F(ConfigFileTest, AHashInTheValuePositionIsAValue) {
  // The '#' line stands where a value belongs, so it is the value even with no indent; "next" is
  // still read as the key after it.
  put("colour\n#FF0000\nnext\n\t1\n");
  EXPECT_EQ(get("colour"), "#FF0000");
  EXPECT_EQ(get("next"), "1");
}

TEST_F(ConfigFileTest, ALineOfBlanksBetweenEntriesIsNoKey) {
  // Unlike in the value position, a line of blanks where a key would start is skipped and names no
  // entry.
  put("a\n\t1\n   \nb\n\t2\n");
  EXPECT_EQ(all(), (ENTRIES{{"a", "1"}, {"b", "2"}}));
}

TEST_F(ConfigFileTest, MixedLineEndsReadAlike) {
  // CRLF, LF and a lone CR each end a line, and the last line needs no ending.
  put("# made on another system\r\na\r\n\t1\r\nb\n\t2\rc\r\t3");
  EXPECT_EQ(all(), (ENTRIES{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
}

TEST_F(ConfigFileTest, LongValuesReadBackAsTheirFirst255Characters) {
  // Only 255 of the 300 characters come back, and the rest of that line is dropped rather than
  // read as the next key; the cached load below behaves alike.
  put("a\n\t" + std::string(300, 'v') + "\nb\n\t2\n");
  EXPECT_EQ(get("a"), std::string(255, 'v'));
  EXPECT_EQ(get("b"), "2");  // the tail of the long line is no key
  EXPECT_EQ(all(), (ENTRIES{{"a", std::string(255, 'v')}, {"b", "2"}}));
  config.init("test.cfg", true);
  EXPECT_EQ(get("a"), std::string(255, 'v'));
  EXPECT_EQ(get("b"), "2");
}

TEST_F(ConfigFileTest, LongKeysInTheFileAreCutTo79InBothModes) {
  // Keys in the file are cut to 79 characters, so the 100-character key is not found (256). Both
  // lines then carry key79, and a read gives the first of them.
  std::string long_key(100, 'k'), key79(79, 'k');
  for (bool cached : {false, true}) {
    put(long_key + "\n\tlong\n" + key79 + "\n\tshort\n");
    config.init("test.cfg", cached);
    EXPECT_EQ(get(long_key.c_str()), "<failed>") << cached;
    EXPECT_EQ(get_last_error(), 256);
    EXPECT_EQ(get(key79.c_str()), "long");
    EXPECT_EQ(all(), (ENTRIES{{key79, "long"}, {key79, "short"}}));
  }
}

TEST_F(ConfigFileTest, TextAbove255ComesInTheSystemForm) {
  // Characters up to 255 come back as one byte each; others come as a run between \x01 marks, with
  // comma-separated four-digit hex units, and neighbouring characters share one run.
  put("name\n\t\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 caf\xC3\xA9\n");
  EXPECT_EQ(get("name"), "\x01,4E2D,6587\x01 \x01,D83D,DE00\x01 caf\xE9");
}

// ---- Failures with their codes

TEST_F(ConfigFileTest, MissingKeysFilesAndCallbacks) {
  put("a\n\t1\n");
  // A missing entry is a warning with code 256, and the message names the key.
  EXPECT_EQ(get("b"), "<failed>");
  EXPECT_EQ(get_last_error(), 256);
  EXPECT_STREQ(get_last_error_text(),
               "Warning: The requested entry was not found in the config file (b).");
  // An empty key is refused before the file is looked at.
  config.init("missing.cfg", false);
  // Empty and null keys give 4097 even though the file is missing; a valid key then reaches the
  // file and gets 4098.
  for (const auto& [key, error] : {std::pair<const char*, int>{"", 4097}, {nullptr, 4097}, {"a", 4098}}) {
    EXPECT_EQ(get(key), "<failed>");
    EXPECT_EQ(get_last_error(), error) << (key ? key : "null");
  }
  EXPECT_STREQ(get_last_error_text(), "Error: Error trying to open the config file missing.cfg.");
  // A null callback gives 4099 before the file is tried; a real callback then meets the missing
  // file and gets 4098.
  EXPECT_FALSE(config.for_each_entry(config, nullptr, 0));
  EXPECT_EQ(get_last_error(), 4099);
  EXPECT_FALSE(config.for_each_entry(config, collect, 0));
  EXPECT_EQ(get_last_error(), 4098);
}

TEST_F(ConfigFileTest, SuccessClearsTheLastError) {
  put("a\n\t1\n");
  for (int call = 0; call < 3; ++call) {  // a read, a set and a walk
    // Setting a stale error before each call shows that a read, a set and a walk each clear it on
    // success.
    set_last_error(999, "old");
    EXPECT_TRUE(call == 0 ? get("a") == "1"
                          : call == 1 ? config.set_string("b", "2") : all().size() == 2u);
    EXPECT_EQ(get_last_error(), 0) << call;
  }
}

TEST_F(ConfigFileTest, ExistsAndLoad) {
  EXPECT_FALSE(config.exists());
  // A missing file loads fine when the argument is false and fails with 4098 when it is true.
  EXPECT_TRUE(config.load(false));
  EXPECT_FALSE(config.load(true));
  EXPECT_EQ(get_last_error(), 4098);
  put("b\n\t2\na\n\t1\n");
  EXPECT_TRUE(config.exists());
  EXPECT_TRUE(config.load(true));
  // The cache holds the entries sorted by key: "a" is first although written second, and its order
  // of 1 is its zero-based position in the file.
  ASSERT_EQ(config.entries.count, 2);
  const CONFIG_ENTRY* first = static_cast<const CONFIG_ENTRY*>(config.entries.data[0]);
  EXPECT_STREQ(first->key, "a");
  EXPECT_EQ(first->order, 1);
}

TEST_F(ConfigFileTest, FailuresGoToThePlatformStreamWhenItHasOutput) {
  DEBUG_STREAM& stream = platform_debug_stream();
  // Loading the stream's settings now keeps a later lazy load from overwriting the flags set
  // below.
  stream.has_output();  // settings first, so that they do not replace ours
  uint16_t saved_flags = stream.flags;
  stream.flags = DEBUG_TO_CONSOLE | DEBUG_CODE_LOCATION | DEBUG_TO_POPUP;
  // A failure met while the report is on show is not reported in turn.
  static int boxes = 0;
  // The handler makes a fresh CONFIG_FILE fail with an empty key. boxes staying 1 shows that this
  // inner failure raised no second box, and the last error afterwards is the outer 4098.
  set_message_box_handler([](const char*, const char*) {
    ++boxes;
    return CONFIG_FILE().get_string("", nullptr) ? 0 : 1;
  });
  testing::internal::CaptureStdout();
  EXPECT_EQ(get("nothing"), "<failed>");
  std::string out = testing::internal::GetCapturedStdout();
  stream.flags = saved_flags;
  set_message_box_handler(nullptr);
  EXPECT_EQ(std::pair(boxes, get_last_error()), std::pair(1, uint16_t{4098}));
  // One whole line: where, then the message.
  EXPECT_TRUE(out.starts_with("(code/config_file,") && out.ends_with(") Error: Error trying to open the config file test.cfg.\n")) << out;
  // With no output flags set, the same failure prints nothing.
  stream.flags = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(get("nothing"), "<failed>");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  stream.flags = saved_flags;
}

// ---- Numbers

TEST_F(ConfigFileTest, IntegersAreTheNumberThatBeginsTheValue) {
  // Values for get_int: beyond the int32 range, non-numeric, "0x"-prefixed, bare hex, wide hex,
  // trailing text, a fraction, and a negative wide hex.
  put("big\n\t3000000000\nsmall\n\t-3000000000\nword\n\tabc\nprefixed\n\t0x047C\n"
      "hex\n\t047C\ncolour\n\tFF000000\nwide\n\t123456789A\ntrailing\n\t12 \nmixed\n\t12abc\n"
      "fraction\n\t12.5\nunder\n\t-123456789A\n");
  int32_t value = 7;
  // Decimal reads stop at the first non-digit and clamp to the int32 range, so "3000000000" gives
  // INT32_MAX and "12.5" gives 12.
  for (const auto& [key, wanted] : {std::pair{"big", INT32_MAX}, {"small", INT32_MIN},
                                    {"trailing", 12}, {"mixed", 12}, {"fraction", 12}}) {
    value = 7;
    EXPECT_TRUE(config.get_int(key, value)) << key;
    EXPECT_EQ(value, wanted) << key;
  }
  EXPECT_TRUE(config.get_int("prefixed", value));  // a decimal 0, then "x047C"
  EXPECT_EQ(value, 0);
  value = 7;
  // A value with no leading number fails as if absent (256, same message), and a failed read
  // leaves the output unchanged (7 stays 7).
  EXPECT_FALSE(config.get_int("word", value));
  EXPECT_EQ(get_last_error(), 256);
  EXPECT_STREQ(get_last_error_text(),
               "Warning: The requested entry was not found in the config file (word).");
  EXPECT_FALSE(config.get_int("absent", value));
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(config.get_int("word", value, true));
  EXPECT_EQ(value, 0xABC);

  // In hex mode "0x" is accepted, "123456789A" clamps to 0xFFFFFFFF and "-123456789A" to
  // 0x80000000.
  for (const auto& [key, wanted] :
       {std::pair{"hex", 0x47Cu}, {"prefixed", 0x47Cu}, {"colour", 0xFF000000u},
        {"wide", 0xFFFFFFFFu}, {"under", 0x80000000u}}) {
    EXPECT_TRUE(config.get_int(key, value, true)) << key;
    EXPECT_EQ(static_cast<uint32_t>(value), wanted) << key;
  }
}

TEST_F(ConfigFileTest, SetIntWritesDecimalOrUpperCaseHex) {
  EXPECT_TRUE(config.set_int("d", -12));
  // Hex is written as eight upper-case digits with no prefix, and reading it back in hex mode
  // gives the same bits.
  EXPECT_TRUE(config.set_int("h", static_cast<int32_t>(0xFF00AB00u), true));
  EXPECT_EQ(bytes(), "d\n\t-12\nh\n\tFF00AB00\n");
  int32_t value = 0;
  EXPECT_TRUE(config.get_int("h", value, true));
  EXPECT_EQ(static_cast<uint32_t>(value), 0xFF00AB00u);
}

// ---- Keys and values that cannot be stored

TEST_F(ConfigFileTest, KeysAndValuesThatWouldBreakTheFormAreRefused) {
  put("a\n\t1\n");
  std::string before = bytes();
  std::string key79(79, 'k'), key80(80, 'k');
  // Runs spell characters too; a text the reader would give in another
  // form (a run where none is needed, one left open) would not be found.
  for (const char* key : {"", "#key", " key", "\tkey", "two\nlines", "cr\rkey", key80.c_str(),
                          "\x01,0023\x01key", "\x01,0020\x01key", "run\x01,000A\x01break", "\x01,0041\x01",
                          "open\x01,4E2D"}) {
    EXPECT_FALSE(config.set_string(key, "x")) << key;
    EXPECT_EQ(get_last_error(), 4097);
  }
  EXPECT_FALSE(config.set_string(nullptr, "x"));
  // Leading blanks would be skipped when the value is read back.
  for (const char* value : {"line\nbreak", "carriage\rreturn", " leading", "\tleading", "   ",
                            "run\x01,000D\x01return", "nul\x01,0000\x01", "\x01,0041\x01"}) {
    EXPECT_FALSE(config.set_string("a", value)) << value;
    EXPECT_EQ(get_last_error(), 4097);
  }
  // None of the refused sets touched the file.
  EXPECT_EQ(bytes(), before);
  // '#', a run and trailing blanks are all fine in a value; the run is written as UTF-8 bytes, as
  // the final expectation shows.
  EXPECT_TRUE(config.set_string("a", "#\x01,4E2D\x01 trailing  "));
  EXPECT_EQ(get("a"), "#\x01,4E2D\x01 trailing  ");

  // 79 characters is the longest key accepted, and the second set replaces the entry instead of
  // adding one.
  EXPECT_TRUE(config.set_string(key79.c_str(), "fits"));
  EXPECT_TRUE(config.set_string(key79.c_str(), "again"));  // matched, not duplicated
  EXPECT_EQ(bytes(), "a\n\t#\xE4\xB8\xAD trailing  \n" + key79 + "\n\tagain\n");
}

// Whatever a file holds, a set in either mode writes back the entries it
// read, so that they read the same: keys stay keys, values values.
TEST_F(ConfigFileTest, RewritesReadBackTheEntriesTheyRead) {
  const struct {
    const char* file;
    ENTRIES entries;
  } rows[] = {
      // An indented key may begin with '#'; at the line's start it would be
      // a comment and every later line would shift.
      {"a\n\t1\n  #b\n\t2\nc\n\t3\n", {{"a", "1"}, {"#b", "2"}, {"c", "3"}, {"added", "v"}}},
      // U+FEFF begins a key not at the file's start, where the cached mode
      // writes it: there a mark would be taken for no character.
      {"\n\xEF\xBB\xBFkey\n\tv\n", {{"\x01,FEFF\x01key", "v"}, {"added", "v"}}},
  };
  for (const auto& row : rows) {
    for (bool cached : {false, true}) {
      SCOPED_TRACE(std::string(row.file) + (cached ? " cached" : " uncached"));
      put(row.file);
      // Each row is set in both modes, then read back uncached, so the check sees what is on disk
      // rather than the cache.
      config.init("test.cfg", cached);
      EXPECT_TRUE(config.set_string("added", "v"));
      config.init("test.cfg", false);
      EXPECT_EQ(all(), row.entries);
      EXPECT_EQ(get("added"), "v");
    }
  }
}

// ---- Uncached writing

TEST_F(ConfigFileTest, UncachedSetKeepsCommentsAndOrder) {
  put("# settings\n\nfirst\n\t1\n# about second\nsecond\n\t2\n\nthird\n\t3\n# the end\n");
  // An uncached set changes only the value line, keeping comments, blank lines and order. A null
  // value appends the key with an empty value line, and no .tmp file remains.
  EXPECT_TRUE(config.set_string("second", "two"));
  EXPECT_EQ(bytes(), "# settings\n\nfirst\n\t1\n# about second\nsecond\n\ttwo\n\nthird\n\t3\n# the end\n");
  EXPECT_TRUE(config.set_string("fourth", nullptr));
  EXPECT_EQ(bytes(), "# settings\n\nfirst\n\t1\n# about second\nsecond\n\ttwo\n\nthird\n\t3\n# the end\n"
                     "fourth\n\t\n");
  EXPECT_FALSE(file_exists(dir.file("test.cfg.tmp")));
}

TEST_F(ConfigFileTest, UncachedSetMakesAMissingFile) {
  // An uncached set creates the file when it is missing.
  EXPECT_TRUE(config.set_string("key", "value"));
  EXPECT_EQ(bytes(), "key\n\tvalue\n");
}

TEST_F(ConfigFileTest, UncachedSetKeepsUtf8TextByteForByte) {
  std::string text = "# \xC3\xA9t\xC3\xA9\nname\n\t\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\nother\n\t1\n";
  put(text);
  // Untouched lines keep their UTF-8 bytes, and a run in a new value is written as UTF-8.
  EXPECT_TRUE(config.set_string("other", "2"));
  EXPECT_EQ(bytes(), text.substr(0, text.size() - 2) + "2\n");
  EXPECT_TRUE(config.set_string("added", "\x01,4E2D\x01"));
  EXPECT_EQ(bytes(), text.substr(0, text.size() - 2) + "2\nadded\n\t\xE4\xB8\xAD\n");
}

TEST_F(ConfigFileTest, SetKeepsAUtf16FileInBothModes) {
  std::string utf8 = "# \xE4\xB8\xAD\nkey\n\told\n";
  // iconv builds the expected UTF-16LE bytes; the file starts with the FF FE mark, and each
  // rewrite must keep both the mark and the encoding.
  RunResult le = run_program({"/usr/bin/iconv", "-f", "UTF-8", "-t", "UTF-16LE"}, {}, &utf8);
  ASSERT_EQ(le.exit_code, 0);
  for (bool cached : {false, true}) {
    put("\xFF\xFE" + le.out);
    config.init("test.cfg", cached);
    EXPECT_TRUE(config.set_string("key", "new"));
    // The cached mode writes no comments.
    std::string expected_utf8 = std::string(cached ? "" : "# \xE4\xB8\xAD\n") + "key\n\tnew\n";
    RunResult expected = run_program({"/usr/bin/iconv", "-f", "UTF-8", "-t", "UTF-16LE"}, {},
                                     &expected_utf8);
    EXPECT_EQ(bytes(), "\xFF\xFE" + expected.out) << cached;
  }
}

TEST_F(ConfigFileTest, UncachedSetKeepsPermissionBits) {
  put("a\n\t1\n");
  ASSERT_EQ(chmod(path().c_str(), 0640), 0);
  // The rewrite keeps the file's 0640 mode.
  EXPECT_TRUE(config.set_string("a", "2"));
  struct stat info;
  ASSERT_EQ(stat(path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(ConfigFileTest, AStaleTmpFileIsNeverBroughtBack) {
  // A leftover test.cfg.tmp is neither read, overwritten nor removed: the result holds only the
  // new entry.
  ASSERT_TRUE(write_file(dir.file("test.cfg.tmp"), "stale\n\tentries\n"));
  EXPECT_TRUE(config.set_string("key", "value"));
  EXPECT_EQ(bytes(), "key\n\tvalue\n");
  EXPECT_EQ(read_file(dir.file("test.cfg.tmp")), "stale\n\tentries\n");
}

// ---- Rewrites that cannot complete

TEST_F(ConfigFileTest, WhatLiesBesideTheFileIsLeftAlone) {
  put("# keep me\na\n\t1\n");
  // A directory named test.cfg.tmp stops neither mode, its contents stay, and no ".vorn-" file is
  // left behind.
  ASSERT_EQ(mkdir(dir.file("test.cfg.tmp").c_str(), 0755), 0);
  ASSERT_TRUE(write_file(dir.file("test.cfg.tmp/inside"), "x"));
  EXPECT_TRUE(config.set_string("a", "changed"));
  EXPECT_EQ(bytes(), "# keep me\na\n\tchanged\n");
  config.init("test.cfg", true);
  EXPECT_TRUE(config.set_string("b", "2"));
  EXPECT_EQ(bytes(), "a\n\tchanged\nb\n\t2\n");
  EXPECT_EQ(read_file(dir.file("test.cfg.tmp/inside")), "x");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ConfigFileTest, AFolderThatIsAFileFailsCleanly) {
  ASSERT_TRUE(write_file(dir.file("plain"), "not a folder"));
  config.set_absolute(dir.file("plain").c_str());
  // The loop's step calls init with the cache, so pass 0 is uncached and pass 1 cached; both fail
  // with 4098 and the file stays as it was.
  for (int pass = 0; pass < 2; config.init("test.cfg", true), ++pass) {  // before and after init
    EXPECT_FALSE(config.set_string("a", "1")) << pass;
    EXPECT_EQ(get_last_error(), 4098) << pass;
  }
  EXPECT_EQ(read_file(dir.file("plain")), "not a folder");
}

TEST_F(ConfigFileTest, AFileNameThatIsADirectoryIsNotMovedAway) {
  ASSERT_EQ(mkdir(path().c_str(), 0755), 0);
  // A directory at the file's path is not treated as an empty file: load fails, and sets fail in
  // both modes without moving the directory.
  EXPECT_FALSE(config.load(false));  // a folder is not an empty file
  EXPECT_FALSE(config.set_string("a", "1"));
  EXPECT_EQ(get_last_error(), 4098);
  config.init("test.cfg", true);
  EXPECT_FALSE(config.set_string("a", "1"));
  struct stat info;
  ASSERT_EQ(stat(path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_FALSE(file_exists(dir.file("test.cfg.tmp")));
}

// Runs the set in a child whose files may not grow past limit bytes, so that
// writing the new file fails part way.
bool set_with_file_size_limit(CONFIG_FILE& config, const char* key, const char* value,
                              rlim_t limit) {
  // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the child.
  // The child exits 0 only for a failed set with 4098, so the helper returns false just in that
  // case, and a crash or success returns true.
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit size_limit = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &size_limit);
    bool result = config.set_string(key, value);
    _exit(result ? 1 : (get_last_error() == 4098 ? 0 : 2));
  }
  int status = 0;
  waitpid(child, &status, 0);
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ConfigFileTest, AWriteFailurePartWayLeavesTheFileInBothModes) {
  std::string original = "# header\n";
  // The file is 2699 bytes: a 9-byte header, then 10 entries of 12 bytes, 90 of 13 and 100 of 14.
  // That is well past the 1000-byte limit, so each rewrite fails part way.
  for (int i = 0; i < 200; ++i) original += "key" + std::to_string(i) + "\n\tvalue\n";
  put(original);
  EXPECT_FALSE(set_with_file_size_limit(config, "key5", "changed", 1000));
  EXPECT_EQ(bytes(), original);
  EXPECT_TRUE(leftovers().empty());

  config.init("test.cfg", true);
  EXPECT_FALSE(set_with_file_size_limit(config, "key5", "changed", 1000));
  EXPECT_EQ(bytes(), original);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(ConfigFileTest, AReadErrorIsNotTakenForTheEndOfTheFile) {
  // Reading this "file" fails at once with an I/O error.
  ASSERT_EQ(symlink("/proc/self/mem", path().c_str()), 0);
  for (bool cached : {false, true}) {
    config.init("test.cfg", cached);
    EXPECT_FALSE(config.set_string("a", "1")) << cached;
    EXPECT_EQ(get_last_error(), 4098) << cached;
    struct stat info;
    ASSERT_EQ(lstat(path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << cached;
    EXPECT_TRUE(leftovers().empty()) << cached;
  }
}

TEST_F(ConfigFileTest, AFailedCachedSetLeavesTheFileAndTheCache) {
  const std::string original = "a\n\t1\n";
  put(original);
  config.init("test.cfg", true);
  ASSERT_EQ(get("a"), "1");
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    // A 3-byte limit makes every rewrite fail. The child checks that its cache kept "a" as 1 and
    // never gained "new"; the parent's cache, a separate copy, is checked next.
    struct rlimit size_limit = {3, 3};
    setrlimit(RLIMIT_FSIZE, &size_limit);
    bool as_before = !config.set_string("a", "2") && get_last_error() == 4098 &&
                     get("a") == "1" && !config.set_string("new", "x") && get("new") == "<failed>";
    _exit(as_before ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // With nothrow allocation failing, adding an entry to the cache fails with 4100, leaving the
  // file and cache as they were.
  fail_nothrow_new = true;  // no room for a new entry
  EXPECT_FALSE(config.set_string("new", "x"));
  fail_nothrow_new = false;
  EXPECT_EQ(get_last_error(), 4100);
  EXPECT_EQ(std::tuple(bytes(), get("new"), leftovers().empty()), std::tuple(original, "<failed>", true));
}

// ---- Cached mode

TEST_F(ConfigFileTest, CachedEntriesAreVisitedInKeyOrder) {
  put("# comment\nzeta\n\t1\nalpha\n\t2\nmid\n\t3\nalpha\n\t4\n");
  config.init("test.cfg", true);
  // Cached walks sort by key, and equal keys keep their file order.
  EXPECT_EQ(all(), (ENTRIES{{"alpha", "2"}, {"alpha", "4"}, {"mid", "3"}, {"zeta", "1"}}));
  EXPECT_EQ(get("alpha"), "2");  // a repeated key reads as its first entry in the file
  config.init("test.cfg", false);
  EXPECT_EQ(all(), (ENTRIES{{"zeta", "1"}, {"alpha", "2"}, {"mid", "3"}, {"alpha", "4"}}));
}

TEST_F(ConfigFileTest, CachedSetWritesFileOrderWithoutComments) {
  put("# comment\nzeta\n\t1\n\nalpha\n\t2\n");
  config.init("test.cfg", true);
  // A cached set writes the entries in file order without comments or blank lines, and a new key
  // goes at the end.
  EXPECT_EQ((std::tuple{config.set_string("alpha", "two"), bytes()}), std::tuple(true, "zeta\n\t1\nalpha\n\ttwo\n"));
  EXPECT_EQ((std::tuple{config.set_string("beta", "3"), bytes()}), std::tuple(true, "zeta\n\t1\nalpha\n\ttwo\nbeta\n\t3\n"));
  EXPECT_EQ(get("beta"), "3");
  EXPECT_EQ(all(), (ENTRIES{{"alpha", "two"}, {"beta", "3"}, {"zeta", "1"}}));
  EXPECT_FALSE(file_exists(dir.file("test.cfg.tmp")));
}

// A rewrite in either mode keeps every entry it read byte for byte, long
// keys and values included, and writes a long value set whole; reads give
// the first 79 and 255 characters, never half a character of the system
// form. Duplicate keys all take the value set.
TEST_F(ConfigFileTest, RewritesKeepLongEntriesWholeInBothModes) {
  const std::string long_key(100, 'k'), long_value(300, 'v');
  const std::string runs = std::string(250, 'x') + "\x01,4E2D,6587\x01";
  const std::string file = long_key + "\n\t" + long_value + "\ndup\n\t1\nshort\n\t" +
                           std::string(260, 'w') + "\ndup\n\t2\n";
  for (bool cached : {false, true}) {
    put(file);
    config.init("test.cfg", cached);
    EXPECT_EQ(get(std::string(79, 'k').c_str()), std::string(255, 'v')) << cached;
    EXPECT_TRUE(config.set_string("added", long_value.c_str())) << cached;
    EXPECT_TRUE(config.set_string("dup", "3")) << cached;
    EXPECT_TRUE(config.set_string("b", runs.c_str())) << cached;
    // Long keys and values are written back whole, both "dup" entries take 3, and the run is
    // written as UTF-8.
    EXPECT_EQ(bytes(), long_key + "\n\t" + long_value + "\ndup\n\t3\nshort\n\t" +
                           std::string(260, 'w') + "\ndup\n\t3\nadded\n\t" + long_value +
                           "\nb\n\t" + std::string(250, 'x') + "\xE4\xB8\xAD\xE6\x96\x87\n")
        << cached;
    EXPECT_EQ(get("added"), std::string(255, 'v')) << cached;
    EXPECT_EQ(get("b"), std::string(250, 'x')) << cached;
  }
}

TEST_F(ConfigFileTest, CachedSetKeepsPermissionBitsAndMakesMissingFiles) {
  config.init("test.cfg", true);
  // A cached set creates a missing file, and a later rewrite keeps the 0600 mode set in between.
  EXPECT_TRUE(config.set_string("a", "1"));
  EXPECT_EQ(bytes(), "a\n\t1\n");
  ASSERT_EQ(chmod(path().c_str(), 0600), 0);
  EXPECT_TRUE(config.set_string("a", "2"));
  struct stat info;
  ASSERT_EQ(stat(path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(ConfigFileTest, CachedReadsComeFromTheCache) {
  put("a\n\t1\n");
  config.init("test.cfg", true);
  EXPECT_EQ(get("a"), "1");
  put("a\n\tchanged behind our back\n");
  // The cache ignores changes on disk until load(true) reads the file again.
  EXPECT_EQ(get("a"), "1");
  EXPECT_TRUE(config.load(true));
  EXPECT_EQ(get("a"), "changed behind our back");
}

TEST_F(ConfigFileTest, AnOverlongFileNameIsRefused) {
  std::string name(300, 'n');
  config.init(name.c_str(), false);
  // A 300-character name makes sets fail with 4098.
  EXPECT_FALSE(config.set_string("a", "1"));
  EXPECT_EQ(get_last_error(), 4098);
  for (size_t length : {255u, 256u}) {
    config.init(std::string(length, 'n').c_str(), false);
    // A 255-character name is kept; one of 256 is refused whole, leaving an empty name rather than
    // a cut one.
    EXPECT_EQ(strlen(config.file_name), length < 256 ? length : 0u);
  }
  config.init(nullptr, false);
  EXPECT_STREQ(config.file_name, "settings");
  // So is a file that was never given a name; it is read anew every time.
  CONFIG_FILE unnamed;
  unnamed.set_absolute(dir.path().c_str());
  char value[256] = "";
  // The default "settings" file is read again on each call, so the second write is seen.
  for (const char* text : {"1", "2"}) {
    ASSERT_TRUE(write_file(dir.file("settings"), std::string("a\n\t") + text + "\n"));
    EXPECT_TRUE(unnamed.get_string("a", value) && strcmp(value, text) == 0) << value;
  }
}

}  // namespace
