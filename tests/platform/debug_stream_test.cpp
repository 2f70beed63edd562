// Debug streams: prefixes, console and message-box output, the stream's
// file with header, truncation and rolling backup, the settings files, the
// registry, and the bounds on names and messages. Files live in a test home.
#include "debug_stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "errors.h"
#include "file_services.h"
#include "folder.h"
#include "test_support.h"

using test_support::read_file;
using test_support::ScratchDir;
using test_support::write_file;

namespace {

// Each pair that record_box receives is appended here as (title, text). SetUp clears it, so a test
// sees only the message boxes its own streams raised.
std::vector<std::pair<std::string, std::string>> boxes;

// Made by a static constructor, before main and before any folder service
// is ready: it registers at once and reads its settings only when used.
DEBUG_STREAM early_stream("Early Static", DEBUG_TO_CONSOLE, true);
// Copied during static initialisation, before main runs. The value 1 shows the stream registered
// without reading its settings file. The test below checks this copy, because the live field
// changes at the first use.
const uint8_t early_pending_before_main = early_stream.settings_pending;
// Static constructors in different translation units run in no fixed order. So the only sure count
// here is at least this file's own early stream.
const int registered_before_main = DEBUG_STREAM::count();
// Taken before main, like the two values above, so the platform stream's lazy settings can be
// checked after main.
const uint8_t platform_pending_before_main = platform_debug_stream().settings_pending;

// Installed in place of a real message box: it records the pair and returns 2 without showing
// anything. No test here looks at what the stream does with that return value.
int record_box(const char* title, const char* text) {
  boxes.emplace_back(title, text);
  return 2;
}

// Uses lstat, so a folder or a dangling link at the path counts as existing. Some tests put
// folders in the way of files and check for them this way.
bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

class DebugStreamTest : public ::testing::Test {
protected:
  // The home and root overrides must come first: $USERPREFS is resolved against them, so the debug
  // folder lands in the scratch directory. A later test removes this folder with rmdir, which
  // shows it exists after SetUp.
  void SetUp() override {
    set_home_folder_override(scratch.path().c_str());
    set_system_root_override(scratch.path().c_str());
    boxes.clear();
    set_message_box_handler(record_box);
    FOLDER folder;
    ASSERT_TRUE(folder.set_path("$USERPREFS/debug", true, nullptr, true));
    debug = folder.path;
  }
  // Clears the handler and the overrides so no later test writes into or shows boxes for a scratch
  // directory that is gone.
  void TearDown() override {
    set_message_box_handler(nullptr);
    remove_temporary_folder();
    set_system_root_override(nullptr);
    set_home_folder_override(nullptr);
  }

  std::string file(const std::string& name) const { return debug + "/" + name; }
  // Settings files are named "<stream>_release.cfg" in the debug folder. For example, "Quiet"
  // reads "Quiet_release.cfg".
  void write_settings(const std::string& stream, const std::string& text) {
    ASSERT_TRUE(write_file(file(stream + "_release.cfg"), text));
  }

  ScratchDir scratch;
  std::string debug;  // "$USERPREFS/debug" in the test home
};

// Captures stdout around exactly one write. The returned string is the complete console output for
// that message, prefixes and line feed included.
std::string console_of(DEBUG_STREAM& stream, const char* text, bool line_feed,
                       const char* source = nullptr, int line = 0) {
  testing::internal::CaptureStdout();
  stream.write(source, line, text, line_feed);
  return testing::internal::GetCapturedStdout();
}

// ---- Prefixes and outputs

TEST_F(DebugStreamTest, StreamNamePrefixOnTheConsole) {
  // A name prefix "<Net>: " goes before each message. Without a line feed the text ends as given.
  DEBUG_STREAM net("Net", DEBUG_STREAM_NAME | DEBUG_TO_CONSOLE, false);
  EXPECT_EQ(console_of(net, "hello", true), "<Net>: hello\n");
  EXPECT_EQ(console_of(net, "no feed", false), "<Net>: no feed");

  testing::internal::CaptureStdout();
  // The format string is expanded once. The "%s" inside the argument is copied literally, not
  // expanded a second time.
  net.printf("value %d, text %s\n", 42, "%s stays");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "<Net>: value 42, text %s stays\n");
}

TEST_F(DebugStreamTest, CodeLocationAndTimeStamp) {
  // The location prefix is "(file,line) " and needs a source file. A null source leaves only the
  // text.
  DEBUG_STREAM located("Located", DEBUG_CODE_LOCATION | DEBUG_TO_CONSOLE, false);
  EXPECT_EQ(console_of(located, "text", false, "code/thing.cpp", 12), "(code/thing.cpp,12) text");
  // Without a source file there is no location.
  EXPECT_EQ(console_of(located, "text", false), "text");

  // The time stamp follows the name prefix in the form "Wed, 01 Jan 2025 12:00:00 GMT", then a
  // space and the text.
  DEBUG_STREAM stamped("Stamped", DEBUG_TIME_STAMP | DEBUG_STREAM_NAME | DEBUG_TO_CONSOLE, false);
  std::string output = console_of(stamped, "text", true);
  EXPECT_TRUE(std::regex_match(
      output, std::regex("<Stamped>: [A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} "
                         "[0-9]{2}:[0-9]{2}:[0-9]{2} GMT text\n")))
      << output;
}

TEST_F(DebugStreamTest, MessageBoxShowsTheTextWithoutTheNamePrefix) {
  // The box title is the stream name. The box text keeps the code location but drops the "<Pop>: "
  // prefix.
  DEBUG_STREAM pop("Pop", DEBUG_STREAM_NAME | DEBUG_CODE_LOCATION | DEBUG_TO_POPUP, false);
  pop.write("a.cpp", 3, "careful", true);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Pop");
  EXPECT_EQ(boxes[0].second, "(a.cpp,3) careful");
}

TEST_F(DebugStreamTest, StreamWithoutOutputsWritesNothing) {
  // Name and header flags alone produce no output: with no console, popup or file flag, nothing is
  // written anywhere and no file is made.
  DEBUG_STREAM silent("Silent", DEBUG_STREAM_NAME | DEBUG_FILE_HEADER, false);
  EXPECT_FALSE(silent.has_output());
  EXPECT_EQ(console_of(silent, "x", true), "");
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(exists(file("Silent.txt")));
}

// ---- The stream's file

TEST_F(DebugStreamTest, FileWithHeaderAtTheFirstWrite) {
  // Without DEBUG_KEEP_OPEN the file is opened and closed for each message. The header (ruler,
  // stream name, time written, blank line) appears once, before the first message.
  DEBUG_STREAM head("Head", DEBUG_TO_FILE | DEBUG_FILE_HEADER | DEBUG_STREAM_NAME, false);
  head.write(nullptr, 0, "one", true);
  head.write(nullptr, 0, "two", true);
  EXPECT_EQ(head.file, nullptr);  // closed between messages
  std::string text = read_file(file("Head.txt"));
  EXPECT_TRUE(std::regex_match(
      text, std::regex("======================================\n> Debug stream: Head\n"
                       "> Written: [A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} "
                       "[0-9]{2}:[0-9]{2}:[0-9]{2} GMT\n\n<Head>: one\n<Head>: two\n")))
      << text;
}

TEST_F(DebugStreamTest, FirstWriteTruncatesOnlyWhenAsked) {
  ASSERT_TRUE(write_file(file("Cut.txt"), "old\n"));
  ASSERT_TRUE(write_file(file("Kept.txt"), "old\n"));
  {
    // Only the first write truncates: "old" goes, and "newer" is appended after "new" rather than
    // replacing it.
    DEBUG_STREAM cut("Cut", DEBUG_TO_FILE | DEBUG_TRUNCATE_FIRST, false);
    cut.write(nullptr, 0, "new", true);
    cut.write(nullptr, 0, "newer", true);
    // Without DEBUG_TRUNCATE_FIRST the old content stays and new messages are appended after it.
    DEBUG_STREAM kept("Kept", DEBUG_TO_FILE, false);
    kept.write(nullptr, 0, "new", true);
  }
  EXPECT_EQ(read_file(file("Cut.txt")), "new\nnewer\n");
  EXPECT_EQ(read_file(file("Kept.txt")), "old\nnew\n");
}

TEST_F(DebugStreamTest, KeepFileOpenBetweenMessages) {
  {
    // The file pointer stays set between writes. The file is only read after the scope ends, once
    // destruction has closed it.
    DEBUG_STREAM open("Open", DEBUG_TO_FILE | DEBUG_KEEP_OPEN, false);
    open.write(nullptr, 0, "a", true);
    EXPECT_NE(open.file, nullptr);
    open.write(nullptr, 0, "b", true);
  }
  EXPECT_EQ(read_file(file("Open.txt")), "a\nb\n");
}

TEST_F(DebugStreamTest, RollingBackupAfterTheLimit) {
  // With a limit of 3, messages m1 to m3 fill the file. The fourth write first renames the file to
  // ".bak" and then starts a new file with m4.
  DEBUG_STREAM rolling("Rolling", DEBUG_TO_FILE | DEBUG_ROLLING_BACKUP, false);
  rolling.rolling_limit = 3;
  for (const char* message : {"m1", "m2", "m3"}) rolling.write(nullptr, 0, message, true);
  EXPECT_FALSE(exists(file("Rolling.txt.bak")));
  EXPECT_EQ(read_file(file("Rolling.txt")), "m1\nm2\nm3\n");
  // An empty folder already sitting at the backup name is removed by the next roll, as the read
  // below shows.
  ASSERT_EQ(mkdir(file("Rolling.txt.bak").c_str(), 0700), 0);  // an empty folder in the way goes

  // The fourth message first moves the file to its backup name.
  rolling.write(nullptr, 0, "m4", true);
  EXPECT_EQ(read_file(file("Rolling.txt.bak")), "m1\nm2\nm3\n");
  EXPECT_EQ(read_file(file("Rolling.txt")), "m4\n");

  // An old backup is replaced at the next roll.
  for (const char* message : {"m5", "m6", "m7"}) rolling.write(nullptr, 0, message, true);
  EXPECT_EQ(read_file(file("Rolling.txt.bak")), "m4\nm5\nm6\n");
  EXPECT_EQ(read_file(file("Rolling.txt")), "m7\n");
}

TEST_F(DebugStreamTest, FileThatCannotBeOpenedLosesOnlyTheFileCopy) {
  // A folder at the log path makes opening the file fail.
  ASSERT_EQ(mkdir(file("Blocked.txt").c_str(), 0755), 0);
  DEBUG_STREAM blocked("Blocked", DEBUG_TO_FILE | DEBUG_TO_CONSOLE | DEBUG_TO_POPUP, false);
  // The console and popup copies still arrive even though the file copy is lost.
  EXPECT_EQ(console_of(blocked, "lost", true), "lost\n");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].second, "lost");

  // The next message tries again.
  ASSERT_EQ(rmdir(file("Blocked.txt").c_str()), 0);
  // No failure state is kept: once the folder is gone, the next message creates the file.
  console_of(blocked, "kept", true);
  EXPECT_EQ(read_file(file("Blocked.txt")), "kept\n");
}

// ---- Bounds

TEST_F(DebugStreamTest, MessagesAreCutAt2047Characters) {
  // The 2047-character cut includes the prefix. "<Long>: " takes 8 characters, so 2039 'a'
  // characters remain, and no line feed is added.
  DEBUG_STREAM cut("Long", DEBUG_TO_FILE | DEBUG_STREAM_NAME, false);
  std::string text(3000, 'a');
  cut.write(nullptr, 0, text.c_str(), false);
  std::string written = read_file(file("Long.txt"));
  EXPECT_EQ(written, "<Long>: " + std::string(2047 - 8, 'a'));

  DEBUG_STREAM formatted("Formatted", DEBUG_TO_FILE, false);
  // The formatted text is cut too. 3000 'a' characters plus "12345" become the first 2047 'a'
  // characters, and the digits are lost.
  formatted.printf("%s%d", text.c_str(), 12345);
  EXPECT_EQ(read_file(file("Formatted.txt")), std::string(2047, 'a'));
}

TEST_F(DebugStreamTest, LongNamesAreCutIntoTheirFields) {
  // The name field holds 255 characters. The file name keeps 247 of them plus ".txt", which makes
  // 251, and adding ".bak" reaches exactly 255.
  std::string long_name(300, 'n');
  DEBUG_STREAM stream(long_name.c_str(), DEBUG_TO_FILE, false);
  EXPECT_EQ(std::string(stream.name), std::string(255, 'n'));
  // File names keep their suffix and leave room for ".bak" or ".tmp"
  // within the 255 bytes of a file name.
  std::string log_name = std::string(247, 'n') + ".txt";
  EXPECT_EQ(std::string(stream.file_name), log_name);
  // With a limit of 1, the second write rolls "first" into the backup. The backup's full-length
  // name must still be valid.
  stream.flags |= DEBUG_ROLLING_BACKUP;
  stream.rolling_limit = 1;
  stream.write(nullptr, 0, "first", false);
  stream.write(nullptr, 0, "second", false);
  EXPECT_EQ(read_file(file(log_name)), "second");
  EXPECT_EQ(read_file(file(log_name + ".bak")), "first");

  // The settings file name is 239 characters plus "_release.cfg" (12), which makes 251. That
  // leaves four bytes for a ".tmp" suffix.
  EXPECT_TRUE(stream.save_settings());
  EXPECT_TRUE(exists(file(std::string(239, 'n') + "_release.cfg")));
  // The settings format puts one value per line. A file name containing a line break cannot be
  // written, so the save reports failure.
  strcpy(stream.file_name, "two\nlines");  // a name the settings cannot hold fails the save
  EXPECT_FALSE(stream.save_settings());
  // Look-up uses the stored, already truncated 255-character name.
  EXPECT_EQ(DEBUG_STREAM::find(std::string(255, 'n').c_str()), &stream);
}

TEST_F(DebugStreamTest, FullLengthFileNameFromTheSettingsStillRolls) {
  // A 255-character file name from the settings is kept whole. Its backup name is 251 characters
  // plus ".bak", which is exactly 255.
  std::string long_file(255, 'f');
  write_settings("Wide", "filename\n\t" + long_file + "\nwrite_to_file\n\t1\n"
                         "file_rolling_backup\n\t1\nfile_rolling_limit\n\t1\n");
  DEBUG_STREAM wide("Wide", 0, true);
  wide.write(nullptr, 0, "first", false);
  wide.write(nullptr, 0, "second", false);
  EXPECT_EQ(std::string(wide.file_name), long_file);
  EXPECT_EQ(read_file(file(long_file)), "second");
  // The backup name is cut before its ".bak" to stay a valid file name.
  EXPECT_EQ(read_file(file(std::string(251, 'f') + ".bak")), "first");
}

TEST_F(DebugStreamTest, UnnamedStreamsAreNamedAfterTheirAddress) {
  // A null name and an empty name are treated alike. Each stream is named "Debug Stream " followed
  // by its own address printed with %p.
  DEBUG_STREAM unnamed(nullptr, 0, false);
  DEBUG_STREAM empty("", 0, false);
  char expected[64];
  snprintf(expected, sizeof expected, "Debug Stream %p", static_cast<void*>(&unnamed));
  EXPECT_STREQ(unnamed.name, expected);
  EXPECT_EQ(std::string(unnamed.file_name), std::string(expected) + ".txt");
  snprintf(expected, sizeof expected, "Debug Stream %p", static_cast<void*>(&empty));
  EXPECT_STREQ(empty.name, expected);
}

// ---- Settings files

TEST_F(DebugStreamTest, DisabledSettingsLeaveTheStreamSilent) {
  // "disabled" set to 1 overrides "write_to_console", and the flags end up 0.
  write_settings("Quiet", "disabled\n\t1\nwrite_to_console\n\t1\n");
  DEBUG_STREAM quiet("Quiet", DEBUG_TO_CONSOLE, true);
  EXPECT_EQ(console_of(quiet, "hidden", true), "");
  EXPECT_EQ(quiet.flags, 0);
}

TEST_F(DebugStreamTest, SettingsReplaceTheCreatorsFlagsWhenRead) {
  // The line starting with "#" is skipped. Every key read replaces the creator's flags rather than
  // adding to them.
  write_settings("Configured",
                 "# made by hand\nfilename\n\tcustom.log\nwrite_to_file\n\t1\n"
                 "write_stream_name\n\t1\ntrigger_breakpoint\n\t1\nkeep_file_open\n\t0\n"
                 "file_rolling_limit\n\t7\ntruncate_file_on_first_write\n\t1\n");
  // The creator asked for console output and time stamps; neither survives the settings file.
  DEBUG_STREAM configured("Configured", DEBUG_TO_CONSOLE | DEBUG_TIME_STAMP, true);
  EXPECT_EQ(console_of(configured, "hi", true), "");
  // The breakpoint key is saved, never read.
  EXPECT_EQ(configured.flags, DEBUG_TO_FILE | DEBUG_TRUNCATE_FIRST | DEBUG_STREAM_NAME);
  EXPECT_STREQ(configured.file_name, "custom.log");
  EXPECT_EQ(configured.rolling_limit, 7);
  EXPECT_EQ(read_file(file("custom.log")), "<Configured>: hi\n");
  // Limits outside the range are clamped: -1 becomes 0 and 65536 becomes 65535. load_settings
  // reports true whenever the file was read.
  for (auto [text, limit] : {std::pair{"-1", 0}, {"0", 0}, {"65535", 65535}, {"65536", 65535}}) {  // 0 ... 65535
    write_settings("Configured", std::string("file_rolling_limit\n\t") + text + "\n");
    EXPECT_TRUE(configured.load_settings() && configured.rolling_limit == limit) << text;
  }
}

TEST_F(DebugStreamTest, FileNameLeadingOutOfTheDebugFolderIsRefused) {
  // Refused names include a parent reference, an absolute path, a subfolder path, and the bare "."
  // and "..". Each one is rejected with a console message, and the stream falls back to
  // "<name>.txt".
  for (const char* refused : {"../escape.log", "/escape.log", "sub/escape.log", "..", "."}) {
    write_settings("Escape", std::string("filename\n\t") + refused + "\nwrite_to_file\n\t1\n");
    {
      DEBUG_STREAM escape("Escape", 0, true);
      testing::internal::CaptureStdout();
      escape.write(nullptr, 0, "hi", true);
      EXPECT_THAT(testing::internal::GetCapturedStdout(),
                  testing::HasSubstr(std::string("the file name \"") + refused +
                                     "\" leads out of the debug folder"));
      EXPECT_STREQ(escape.file_name, "Escape.txt") << refused;
    }
    EXPECT_EQ(read_file(file("Escape.txt")), "hi\n") << refused;
    ASSERT_EQ(unlink(file("Escape.txt").c_str()), 0);
  }
  // Nothing was written outside the debug folder, so none of the refused names took effect.
  EXPECT_FALSE(exists(debug + "/../escape.log"));
}

TEST_F(DebugStreamTest, CreatorsFlagsStayWithoutASettingsFile) {
  // With no settings file, the creator's flags stay, and load_settings returns false.
  DEBUG_STREAM loud("Loud", DEBUG_TO_CONSOLE, true);
  EXPECT_EQ(console_of(loud, "heard", true), "heard\n");
  EXPECT_EQ(loud.flags, DEBUG_TO_CONSOLE);
  EXPECT_FALSE(loud.load_settings());

  // Nor without the debug folder: it is not made for reading.
  ASSERT_EQ(rmdir(debug.c_str()), 0);
  // Reading settings never creates the debug folder. After rmdir the creator's flags remain, and
  // the folder is still absent.
  DEBUG_STREAM other("Other", DEBUG_TO_POPUP, true);
  EXPECT_TRUE(other.has_output());
  EXPECT_EQ(other.flags, DEBUG_TO_POPUP);
  EXPECT_FALSE(exists(debug));
}

TEST_F(DebugStreamTest, SettingsAreReadAtTheFirstUseNotAtConstruction) {
  // Passing true as the third argument leaves settings_pending at 1. The file is read at the first
  // write, not in the constructor.
  DEBUG_STREAM late("Late", DEBUG_TO_CONSOLE, true);
  late.rolling_limit = 5;
  EXPECT_EQ(late.settings_pending, 1);
  // Written after the stream was made, before its first message.
  write_settings("Late", "write_to_popup_dialog\n\t1\n");
  // Resets the last error so the check below sees only errors raised while the file is read.
  set_last_error(0, nullptr);
  EXPECT_EQ(console_of(late, "boxed", true), "");
  EXPECT_EQ(get_last_error(), 0) << "keys the file lacks are not asked for";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].second, "boxed");
  EXPECT_EQ(late.settings_pending, 0);
  // The 5 set by hand is replaced by 100 because the file has no limit key.
  EXPECT_EQ(late.rolling_limit, 100);  // a file without a limit sets the usual one

  // A look-up through the registry reads them too.
  DEBUG_STREAM found("Found", 0, true);
  // The file is written after construction. The look-up through find is what applies it.
  write_settings("Found", "write_to_file\n\t1\n");
  EXPECT_EQ(DEBUG_STREAM::find("Found"), &found);
  EXPECT_EQ(found.flags, DEBUG_TO_FILE);
}

TEST_F(DebugStreamTest, StartOfMainReadsEveryPendingStream) {
  // In a child process: from then on streams read their settings when made.
  EXPECT_EXIT(
      {
        DEBUG_STREAM listed("Listed", 0, true);
        write_settings("Listed", "write_to_console\n\t1\n");
        write_settings("Made Later", "write_to_file\n\t1\n");
        load_pending_debug_settings();
        bool listed_read = listed.flags == DEBUG_TO_CONSOLE && listed.settings_pending == 0;
        DEBUG_STREAM later("Made Later", 0, true);
        bool later_read = later.flags == DEBUG_TO_FILE && later.settings_pending == 0;
        exit(listed_read && later_read ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(DebugStreamTest, SavedSettingsBytesAndRoundTrip) {
  {
    // DEBUG_BREAKPOINT is saved as 1, but the reader below gets it back without that flag.
    DEBUG_STREAM saver("Saver", DEBUG_TO_FILE | DEBUG_ROLLING_BACKUP | DEBUG_BREAKPOINT, false);
    saver.rolling_limit = 50;
    ASSERT_TRUE(saver.save_settings());
  }
  // Keys are always written in this fixed order, one value per line, each indented by a tab.
  EXPECT_EQ(read_file(file("Saver_release.cfg")),
            "filename\n\tSaver.txt\ndisabled\n\t0\nwrite_to_console\n\t0\n"
            "write_to_popup_dialog\n\t0\nwrite_to_file\n\t1\ntruncate_file_on_first_write\n\t0\n"
            "keep_file_open\n\t0\nwrite_file_header\n\t0\nwrite_stream_name\n\t0\n"
            "write_code_location\n\t0\ntrigger_breakpoint\n\t1\nfile_rolling_backup\n\t1\n"
            "file_rolling_limit\n\t50\n");

  // apply_pending_settings reads the file at once, before any message is written.
  DEBUG_STREAM reader("Saver", 0, true);
  reader.apply_pending_settings();
  EXPECT_EQ(reader.flags, DEBUG_TO_FILE | DEBUG_ROLLING_BACKUP);
  EXPECT_EQ(reader.rolling_limit, 50);
}

TEST_F(DebugStreamTest, DestructorSavesOnlyWhenAsked) {
  { DEBUG_STREAM keeper("Keeper", DEBUG_SAVE_SETTINGS | DEBUG_TO_CONSOLE, false); }
  { DEBUG_STREAM forgetter("Forgetter", DEBUG_TO_CONSOLE, false); }
  // DEBUG_SAVE_SETTINGS alone makes the destructor write the settings file.
  std::string saved = read_file(file("Keeper_release.cfg"));
  EXPECT_NE(saved.find("disabled\n\t0\nwrite_to_console\n\t1\n"), std::string::npos) << saved;
  EXPECT_FALSE(exists(file("Forgetter_release.cfg")));

  // A stream whose settings were never read reads them before deciding:
  // from its file the save flag cannot come.
  write_settings("Reread", "write_to_console\n\t1\n");
  { DEBUG_STREAM reread("Reread", DEBUG_SAVE_SETTINGS, true); }
  // Reading the file replaced the flags with console output only, dropping the save flag. The
  // destructor therefore leaves the file exactly as written.
  EXPECT_EQ(read_file(file("Reread_release.cfg")), "write_to_console\n\t1\n");
}

TEST_F(DebugStreamTest, SettingsOfAStreamWithoutFlagsSayDisabled) {
  // A stream with no flags at all saves "disabled" as 1.
  DEBUG_STREAM off("Off", 0, false);
  ASSERT_TRUE(off.save_settings());
  EXPECT_NE(read_file(file("Off_release.cfg")).find("disabled\n\t1\n"), std::string::npos);
}

// ---- Registry

TEST_F(DebugStreamTest, TwoStreamsWithOneNameAreBothRegistered) {
  // The registry keeps streams in construction order. find returns the first match, and deleting a
  // stream removes it from the registry.
  int before = DEBUG_STREAM::count();
  auto* first = new DEBUG_STREAM("Twin", 0, false);
  DEBUG_STREAM second("Twin", 0, false);
  EXPECT_EQ(DEBUG_STREAM::count(), before + 2);
  EXPECT_EQ(DEBUG_STREAM::find("Twin"), first);
  EXPECT_EQ(DEBUG_STREAM::at(before), first);
  EXPECT_EQ(DEBUG_STREAM::at(before + 1), &second);
  delete first;
  EXPECT_EQ(DEBUG_STREAM::find("Twin"), &second);
  EXPECT_EQ(DEBUG_STREAM::count(), before + 1);
  // An unknown name, a null name, and indexes -1 and count() all return nullptr instead of
  // failing.
  EXPECT_EQ((std::vector<DEBUG_STREAM*>{DEBUG_STREAM::find("Nobody"), DEBUG_STREAM::find(nullptr), DEBUG_STREAM::at(-1),
                                       DEBUG_STREAM::at(DEBUG_STREAM::count())}),
            std::vector<DEBUG_STREAM*>(4, nullptr));
}

TEST_F(DebugStreamTest, StaticStreamsRegisterBeforeMainAndReadSettingsLater) {
  EXPECT_EQ(early_pending_before_main, 1);
  // Registered at once, whatever order the static constructors ran in.
  EXPECT_GE(registered_before_main, 1);
  // The settings are written after main. Looking the stream up through the registry applies them,
  // replacing its console flag with popup output.
  write_settings("Early Static", "write_to_popup_dialog\n\t1\n");
  EXPECT_EQ(DEBUG_STREAM::find("Early Static"), &early_stream);
  EXPECT_EQ(early_stream.flags, DEBUG_TO_POPUP);
}

TEST_F(DebugStreamTest, PlatformStreamsExistFromTheStart) {
  // Each accessor returns the same object that the registry holds under its fixed name.
  EXPECT_EQ(DEBUG_STREAM::find("VORN Platform"), &platform_debug_stream());
  EXPECT_EQ(DEBUG_STREAM::find("VORN Modules"), &modules_debug_stream());
  EXPECT_EQ(platform_pending_before_main, 1);  // it too takes its settings file at its first use
}

}  // namespace
