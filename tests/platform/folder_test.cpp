/*
 * Tests FOLDER paths and their helpers against a scratch file system. Path variables such as $APP,
 * $USERDATA and $ROOT1 resolve to folders, and set and set_path walk components, with a failure
 * shown by where the folder ends up. Results are turned back into variable text, relative text and
 * a stored form of a marker byte plus a fixed field. Every test runs in FolderTest, whose base
 * override points at a scratch "app" folder, so each standard folder lands inside the scratch
 * tree. Further checks cover listings, content removal, unique names, size and time texts, and the
 * path trace stream, including a child process that traces at start-up and at exit.
 */
#include "folder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "data_device.h"
#include "debug_stream.h"
#include "errors.h"
#include "file_services.h"
#include "folder_entries.h"
#include "folder_test_support.h"
#include "memory_device.h"
#include "platform.h"
#include "test_support.h"

namespace ts = test_support;

namespace {

using ts::folder_at;
using ts::MEMORY_DEVICE;

// Where a folder is after a set: its path, after "failed: " when the set failed.
std::string landed(const FOLDER& folder, bool set) { return (set ? "" : "failed: ") + std::string(folder.path); }

// Returns "<failed>" when get_variable_text reports false, so a failed call compares as a distinct
// string instead of whatever the uninitialized buffer held.
std::string variable_text(const FOLDER& folder) {
  char text[FOLDER_PATH_SIZE];
  if (!folder.get_variable_text(text, sizeof text)) return "<failed>";
  return text;
}

// Builds the bytes a stored folder should occupy: one marker byte, then a FOLDER_PATH_SIZE field
// holding the text. For example, stored_form("$APP") is byte 255, then "$APP", then zeros up to
// the field size. Tests pass other markers, such as 1 with absolute paths.
std::string stored_form(const std::string& text, uint8_t marker = 255) {
  std::string field(FOLDER_PATH_SIZE, '\0');
  // Shorter text leaves the rest of the field zero. Text as long as the field or longer fills it
  // with no terminator left.
  memcpy(field.data(), text.data(), std::min(text.size(), field.size()));
  return std::string(1, static_cast<char>(marker)) + field;
}

// Creates each prefix of the path in turn and ignores errors, so levels that already exist are
// fine. The search starts at index 1 so a leading slash gives no empty prefix. For "/s/a/b" it
// makes "/s", then "/s/a", then the whole path once find returns npos, because substr with npos
// takes the rest.
void make_dirs(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0755);
    if (slash == std::string::npos) break;
  }
}

// "$APP" is a scratch folder through the base override; the home folder,
// /opt, /tmp and the mount table are redirected into the same scratch.
class FolderTest : public ts::ScratchRootTest {
protected:
  // The mount table lists only the root file system, so $ROOT2 has nothing to name until a test
  // writes a second mount.
  FolderTest() : ScratchRootTest("/dev/root / ext4 rw 0 0\n") {}
  void SetUp() override {
    ScratchRootTest::SetUp();
    // The app folder must exist before set_base_path, and it is made fresh for each test. ASSERT
    // stops the test if mkdir fails.
    ASSERT_EQ(mkdir(app.c_str(), 0755), 0);
    // From here on a default FOLDER and $APP mean the scratch app folder. "vorntest" is the
    // application name the standard folders are named after: .vorntest under home, opt/vorntest,
    // and tmp/vorntest-.
    set_base_path(folder_at(app), "vorntest");
  }
  void TearDown() override {
    // The base and icon overrides are free-function settings shared by the whole process. Clearing
    // them keeps one test's paths from leaking into the next.
    clear_base_path();
    clear_icon_path();
    ScratchRootTest::TearDown();
  }
  // Where $USERDATA is expected under the redirected home for the name vorntest.
  std::string user_data() const { return home + "/.vorntest/data"; }
  const std::string app = scratch.file("app");
};

TEST_F(FolderTest, AppComesFromTheBaseOverrideOrTheProgramFolder) {
  FOLDER folder;
  // A default-constructed FOLDER starts at the base override.
  EXPECT_EQ(std::string(folder.path), app);
  char name[64];
  FOLDER base = folder_at("/");
  // get_base_path moves the folder to the base and writes the application name, cut to fit the
  // buffer. With size 4 only "vor" and its terminator fit.
  base.get_base_path(name, sizeof name);
  EXPECT_EQ(std::string(base.path), app);
  EXPECT_STREQ(name, "vorntest");
  base.get_base_path(name, 4);
  EXPECT_STREQ(name, "vor");

  clear_base_path();
  FOLDER program;
  FOLDER expected;
  // With the override cleared, the base must match what get_standard_folder reports for index 0,
  // and "$BASE" names the same folder.
  get_standard_folder(&expected, 0, nullptr, false);
  EXPECT_TRUE(same_path(program, expected));
  EXPECT_TRUE(program.set("$BASE"));
  EXPECT_TRUE(same_path(program, expected));
}

TEST_F(FolderTest, SetPathWalksComponents) {
  make_dirs(app + "/a");
  make_dirs(app + "/b");
  FOLDER folder;
  // set_path handles the path text as follows. ".." pops a level. Repeated and trailing slashes
  // collapse. A path without a variable starts from the folder's current place, so "../b" taken
  // from $APP/a lands at $APP/b.
  EXPECT_EQ(landed(folder, folder.set_path("$APP/a/../b")), app + "/b");
  EXPECT_EQ(landed(folder, folder.set_path("$APP//a///")), app + "/a");
  EXPECT_EQ(landed(folder, folder.set_path("../b")), app + "/b");
  // Assigning a folder_at path with a trailing slash and then going up shows the slash is not
  // counted as an extra level.
  EXPECT_EQ(landed(folder, (folder = folder_at(app + "/a/")).set_path("..")), app);  // from a path given with its slash
  // Built-in variable names match in any case, and "." is skipped.
  EXPECT_EQ(landed(folder, folder.set_path("$app/./a")), app + "/a");
  EXPECT_EQ(landed(folder, folder.set_path("$ROOT1/usr/lib/../..")), "/");  // $ROOT1 is "/"
}

TEST_F(FolderTest, SetPathFailures) {
  make_dirs(app + "/a");
  FOLDER folder = folder_at("/");
  // A null path fails and leaves the folder where it was.
  EXPECT_EQ(landed(folder, folder.set_path(nullptr)), "failed: /");

  // An absolute path with no leading variable fails, and the folder ends at $APP instead of
  // staying at the root.
  EXPECT_EQ(landed(folder, folder.set_path("/usr/lib")), "failed: " + app);
  EXPECT_EQ(landed(folder, folder.set_path("$ROOT1/..")), "failed: /");  // nothing lies above the root

  // The walk keeps the levels it reached.
  EXPECT_EQ(landed(folder, folder.set_path("$APP/a/missing/x")), "failed: " + app + "/a");
  // The second argument makes missing levels, so the kind of walk that failed just before now
  // succeeds and the folders exist on disk.
  EXPECT_TRUE(folder.set_path("$APP/a/new/x", true));
  EXPECT_TRUE(is_directory((app + "/a/new/x").c_str()));

  // A 256-character component is refused even when making folders, and the folder is left at $APP.
  EXPECT_EQ(landed(folder, folder.set_path(("$APP/" + std::string(256, 'n')).c_str(), true)), "failed: " + app);
}

// A folder as the packing tools read it: every name in byte order, hidden
// ones too; a link as a link, with the bits and size of what it leads to;
// and the real path behind links, none where they lead nowhere.
TEST_F(FolderTest, DiskEntriesAndRealPaths) {
  const std::string dir = app + "/entries";
  make_dirs(dir + "/sub");
  ASSERT_TRUE(ts::write_file(dir + "/b.txt", "12345"));
  ASSERT_EQ(chmod((dir + "/b.txt").c_str(), 0640), 0);
  ASSERT_EQ(symlink("b.txt", (dir + "/a-link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (dir + "/dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((dir + "/.fifo").c_str(), 0604), 0);
  struct stat sub;
  ASSERT_EQ(stat((dir + "/sub").c_str(), &sub), 0);
  // The vector starts with one stale element, to show that listing replaces the contents instead
  // of appending to them.
  std::vector<DISK_ENTRY> entries(1);
  ASSERT_TRUE(list_folder_entries(folder_at(dir), entries));
  std::vector<std::tuple<std::string, ENTRY_KIND, uint16_t, uint64_t>> seen;
  for (const DISK_ENTRY& e : entries) seen.emplace_back(e.name, e.kind, e.mode, e.size);
  // Names come in byte order, so the dot sorts first. A link reports its target's mode bits and
  // size, and a dangling link reports zeros. The folder's size comes from stat because it depends
  // on the file system.
  EXPECT_EQ(seen, (decltype(seen){{".fifo", ENTRY_KIND::OTHER, 0604, 0},
                                  {"a-link", ENTRY_KIND::LINK, 0640, 5},
                                  {"b.txt", ENTRY_KIND::REGULAR, 0640, 5},
                                  {"dangling", ENTRY_KIND::LINK, 0, 0},
                                  {"sub", ENTRY_KIND::DIRECTORY, 0755, static_cast<uint64_t>(sub.st_size)}}));
  // An empty folder gives true and an empty vector. The missing folder below gives false and still
  // clears the vector that was refilled to one element.
  EXPECT_TRUE(list_folder_entries(folder_at(dir + "/sub"), entries));
  EXPECT_TRUE(entries.empty());
  entries.resize(1);
  EXPECT_FALSE(list_folder_entries(folder_at(dir + "/missing"), entries));
  EXPECT_TRUE(entries.empty());

  // The sentinel shows that resolve_path leaves its output alone when it fails.
  std::string real = "unchanged";
  ASSERT_TRUE(resolve_path(dir + "/a-link", real));
  EXPECT_EQ(real, std::filesystem::canonical(dir).string() + "/b.txt");
  // Real paths one short of the stored limit and at it (the terminator
  // needs the last byte), each reached through a link.
  std::string fits = std::filesystem::canonical(dir).string();
  while (fits.size() + 201 < FOLDER_PATH_SIZE - 2) fits += "/" + std::string(200, 'd');
  // Deep 200-character levels, then one final component, make fits exactly FOLDER_PATH_SIZE - 2
  // characters long. fits + "e" is then FOLDER_PATH_SIZE - 1 characters, and reaching it through a
  // link must fail with ENAMETOOLONG.
  fits += "/" + std::string(FOLDER_PATH_SIZE - 2 - fits.size(), 'e');
  make_dirs(fits);
  make_dirs(fits + "e");
  ASSERT_EQ(symlink(fits.c_str(), (dir + "/fits").c_str()), 0);
  ASSERT_EQ(symlink((fits + "e").c_str(), (dir + "/too-long").c_str()), 0);
  // Each row gives a path and the errno its failure must leave. A 0 means it must resolve to fits.
  const struct {
    std::string path;
    int error;  // 0: resolves to fits
  } rows[] = {{dir + "/dangling", ENOENT}, {dir + "/missing/x", ENOENT}, {"", ENOENT},
              {dir + "/fits", 0}, {dir + "/too-long", ENAMETOOLONG}};
  for (const auto& row : rows) {
    real = "unchanged";
    // errno is cleared so a value left over from an earlier call cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(resolve_path(row.path, real), row.error == 0) << row.path;
    EXPECT_EQ(real, row.error == 0 ? fits : "unchanged") << row.path;
    if (row.error != 0) {
      EXPECT_EQ(errno, row.error) << row.path;
    }
  }
}

TEST_F(FolderTest, SetPathStopsAtThePathLimit) {
  std::string text = "$APP";
  // 250 levels of 11 characters each add about 2750 characters after $APP, so making folders must
  // stop partway.
  for (int i = 0; i < 250; ++i) text += "/d123456789";
  FOLDER folder;
  EXPECT_FALSE(folder.set_path(text.c_str(), true));
  // The folder keeps the deepest level it managed to make. That level is under the limit, within
  // 12 characters of it (about one component), and really exists on disk.
  EXPECT_LT(strlen(folder.path), static_cast<size_t>(FOLDER_PATH_SIZE));
  EXPECT_GT(strlen(folder.path), static_cast<size_t>(FOLDER_PATH_SIZE - 12));
  EXPECT_TRUE(is_directory(folder.path));
}

TEST_F(FolderTest, UnknownVariableIsFatal) {
  FOLDER folder;
  // An unknown variable ends the process with code 255 and a message naming FOLDER::set. "$APPX"
  // shows that a known prefix is not enough.
  EXPECT_EXIT(folder.set_path("$NOSUCHVARIABLE/x"), ::testing::ExitedWithCode(255),
              "Path type constant passed to function FOLDER::set");
  EXPECT_EXIT(folder.set("$APPX"), ::testing::ExitedWithCode(255), "000C");
  // set(nullptr) fails without exiting and moves the folder from the root to $APP.
  EXPECT_EQ(landed(folder, folder.set_absolute("/") && folder.set(nullptr)), "failed: " + app);
}

TEST_F(FolderTest, UserFoldersAndTheirFallbacks) {
  FOLDER folder;
  // Nothing made yet: user folders fall back, without fallback they fail.
  EXPECT_EQ(landed(folder, folder.set("$USERAPP")), app);
  EXPECT_FALSE(folder.set("$USERAPP", false, nullptr, true));
  EXPECT_EQ(landed(folder, folder.set("$SYSDATA", false, nullptr, true)), "failed: " + app);

  EXPECT_EQ(landed(folder, folder.set_path("$USERPREFS", false, nullptr, true)), home + "/.vorntest/custdata");
  // The second argument makes the standard folder, so these calls land in the redirected home and
  // /opt instead of falling back.
  EXPECT_EQ(landed(folder, folder.set("$USERDATA", true)), user_data());
  EXPECT_EQ(landed(folder, folder.set("$SYSAPP", true)), root + "/opt/vorntest/bin");

  // The no-standard-folder flag leaves only the fallback.
  EXPECT_EQ(landed(folder, folder.set("$SYSAPP", false, nullptr, false, true)), app);
}

TEST_F(FolderTest, DataSearchClimbsFromApp) {
  FOLDER folder;
  make_dirs(scratch.file("data"));
  // $APPDATA means only $APP/data. A data folder beside app does not satisfy it, so with the
  // fallback off it fails.
  EXPECT_EQ(landed(folder, folder.set("$APPDATA", false, nullptr, true)), "failed: " + app);
  // $INSTDATA searches upward from $APP and finds the data folder beside app in the scratch root.
  EXPECT_EQ(landed(folder, folder.set("$INSTDATA")), scratch.file("data"));
  EXPECT_EQ(landed(folder, folder.set("$SYSPREFS")), scratch.file("data"));  // falls back to the data search
  EXPECT_EQ(landed(folder, folder.set("$APPDATA", true)), app + "/data");  // made in $APP when asked
}

// Another user's folder, or one that others may write to without the
// sticky bit, on the way to a data folder found above "$APP" is passed
// over and the search goes on above it. "$APP/data" is the program's own,
// but settings never fall back to a folder of another user.
TEST_F(FolderTest, DataSearchPassesOverFoldersOtherUsersControl) {
  const std::string mid = scratch.file("mid"), upper = scratch.file("data");
  // Makes the path and sets its owner and mode. Changing the owner to another user needs
  // privilege, so these rows rely on running as root.
  const auto own = [](const std::string& path, uid_t user, mode_t mode) {
    make_dirs(path);
    ASSERT_EQ(chown(path.c_str(), user, user), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  };
  // The folder above mid: scratch/data, with fonts inside. It is found whenever the candidate
  // under mid is passed over.
  make_dirs(upper + "/fonts");
  // Each row plants folders under mid, names the variable, and gives the folder it must resolve
  // to. A folder owned by user 65534, or one writable by group or others without the sticky bit,
  // is passed over. 01777 and 0755 owned by root are taken, and a parent that fails the same tests
  // disqualifies what lies inside it.
  const struct {
    std::function<void()> plant;
    const char* variable;
    std::string found;
  } rows[] = {
      {[&] { own(mid + "/data", 65534, 0755); }, "$INSTDATA", upper},
      {[&] { own(mid + "/data", 0, 0777); }, "$INSTDATA", upper},
      {[&] { own(mid + "/data", 0, 0775); }, "$INSTDATA", upper},
      {[&] { own(mid + "/data", 0, 01777); }, "$INSTDATA", mid + "/data"},
      {[&] { own(mid + "/data", 0, 0755); }, "$INSTDATA", mid + "/data"},
      {[&] { own(mid + "/data", 0, 0755), own(mid, 65534, 0755); }, "$INSTDATA", upper},
      {[&] { own(mid + "/data", 0, 0755), own(mid, 0, 0777); }, "$INSTDATA", upper},
      {[&] { own(mid + "/data/fonts", 65534, 0755); }, "$FONTDATA", upper + "/fonts"},
      {[&] { own(mid + "/vorn_libs/data/fonts", 0, 0755), own(mid + "/vorn_libs", 65534, 0755); },
       "$FONTDATA", upper + "/fonts"},
      {[&] { own(mid + "/vorn_libs/data/fonts", 0, 0755); }, "$FONTDATA", mid + "/vorn_libs/data/fonts"},
      {[&] { own(mid + "/app/data/fonts", 65534, 0755); }, "$FONTDATA", mid + "/app/data/fonts"},
  };
  // mid is rebuilt and the base reset to mid/app for each row, so every search starts from a known
  // tree.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.variable + (" " + row.found));
    std::filesystem::remove_all(mid);
    make_dirs(mid + "/app");
    row.plant();
    set_base_path(folder_at(mid + "/app"), nullptr);
    FOLDER folder;
    EXPECT_EQ(landed(folder, folder.set(row.variable)), row.found);
  }

  own(mid + "/app/data", 65534, 0755);
  FOLDER folder;
  EXPECT_EQ(landed(folder, folder.set("$APPDATA")), mid + "/app/data");
  // While another user owns $APP/data, $USERPREFS fails even though $APPDATA and the $USERDATA
  // fallback still use that folder.
  EXPECT_FALSE(folder.set("$USERPREFS"));
  EXPECT_EQ(landed(folder, folder.set("$USERDATA")), mid + "/app/data");
  own(mid + "/app/data", 0, 0755);
  EXPECT_EQ(landed(folder, folder.set("$USERPREFS")), mid + "/app/data");
}

TEST_F(FolderTest, DataTakesTheFirstThatExists) {
  FOLDER folder;
  // $DATA takes the first existing folder out of user data, /opt/vorntest/data and $APP/data, in
  // that order, and otherwise $APP itself. Each step here adds a folder that ranks higher than the
  // last.
  EXPECT_EQ(landed(folder, folder.set("$DATA")), app);
  make_dirs(app + "/data");
  EXPECT_EQ(landed(folder, folder.set("$DATA")), app + "/data");
  make_dirs(root + "/opt/vorntest/data");
  EXPECT_EQ(landed(folder, folder.set("$DATA")), root + "/opt/vorntest/data");
  make_dirs(user_data());
  EXPECT_EQ(landed(folder, folder.set("$DATA")), user_data());
}

TEST_F(FolderTest, TempIsThisRunsPrivateFolder) {
  FOLDER folder;
  EXPECT_TRUE(folder.set("$TEMP"));
  EXPECT_EQ(std::string(folder.path), std::string(get_temporary_folder_path()));
  // The run's folder lies under the redirected /tmp and is named after the application, followed
  // by a suffix.
  EXPECT_EQ(std::string(folder.path).rfind(root + "/tmp/vorntest-", 0), 0u);
  // Variable text maps that folder back to $TEMP even with a trailing slash.
  EXPECT_EQ(variable_text(folder_at(std::string(folder.path) + "/")), "$TEMP");

  // Without an application name no standard folder is made: "$APP/temp".
  set_base_path(folder_at(app), nullptr);
  EXPECT_EQ(landed(folder, folder.set("$TEMP")), app + "/temp");
  // Without an application name there is no standard folder, so asking to make one with the
  // fallback off fails.
  EXPECT_FALSE(folder.set("$USERDATA", true, nullptr, true));
}

TEST_F(FolderTest, RootsAndHere) {
  FOLDER folder;
  // $ROOT0 is home and $ROOT1 is "/". The number selects from the mount table, and with a single
  // mount $ROOT2 fails and leaves the folder at $APP.
  EXPECT_EQ(landed(folder, folder.set("$ROOT0")), home);
  EXPECT_EQ(landed(folder, folder.set("$root1")), "/");
  EXPECT_EQ(landed(folder, folder.set("$ROOT2")), "failed: " + app);
  // $ROOT with no number is refused, not fatal.
  EXPECT_FALSE(folder.set("$ROOT"));

  FOLDER base = folder_at(home);
  // $HERE is the folder passed as the third argument, or the folder itself when none is passed.
  EXPECT_EQ(landed(folder, folder.set("$HERE", false, &base)), home);
  folder = folder_at("/tmp");
  EXPECT_EQ(landed(folder, folder.set("$HERE")), "/tmp");
}

TEST_F(FolderTest, FontAndIconData) {
  FOLDER folder;
  // No fonts folder exists anywhere, so the search fails and leaves the folder at $APP.
  EXPECT_EQ(landed(folder, folder.set("$FONTDATA")), "failed: " + app);

  make_dirs(scratch.file("vorn_libs/data/icons"));
  // $ICONDATA searches upward like $INSTDATA, vorn_libs/data included. $APP/data then outranks
  // that, and /opt outranks both, as each is made in turn.
  EXPECT_EQ(landed(folder, folder.set("$ICONDATA")), scratch.file("vorn_libs/data/icons"));
  make_dirs(app + "/data/icons");
  EXPECT_EQ(landed(folder, folder.set("$ICONDATA")), app + "/data/icons");
  make_dirs(root + "/opt/vorntest/data/icons");
  EXPECT_EQ(landed(folder, folder.set("$ICONDATA")), root + "/opt/vorntest/data/icons");
  make_dirs(user_data() + "/fonts");
  EXPECT_EQ(landed(folder, folder.set("$FONTDATA")), user_data() + "/fonts");

  set_icon_path(folder_at(app));  // a longer path first: nothing of it stays behind
  set_icon_path(folder_at("/tmp"));
  EXPECT_EQ(landed(folder, folder.set("$ICONDATA")), "/tmp");
  FOLDER icons = folder_at("/");
  // get_icon_path moves the folder to the icon override.
  icons.get_icon_path();
  EXPECT_STREQ(icons.path, "/tmp");
  clear_icon_path();
  // Once the override is cleared the normal search order applies again.
  EXPECT_EQ(landed(folder, folder.set("$ICONDATA")), root + "/opt/vorntest/data/icons");
}

TEST_F(FolderTest, RegisteredVariablesMatchExactly) {
  make_dirs(app + "/mine");
  FOLDER mine = folder_at(app + "/mine");
  // A registered name maps to its folder and is matched case-sensitively, unlike the built-ins, so
  // "$mine" is fatal.
  ASSERT_TRUE(register_path_variable("$MINE", mine));
  FOLDER folder;
  EXPECT_TRUE(folder.set_path("$MINE"));
  EXPECT_TRUE(same_path(folder, mine));
  EXPECT_EXIT(folder.set("$mine"), ::testing::ExitedWithCode(255), "Path type constant");

  // A registered name wins over a built-in one, but only spelt exactly.
  ASSERT_TRUE(register_path_variable("$APP", folder_at("/tmp")));
  EXPECT_EQ(landed(folder, folder.set("$APP")), "/tmp");
  EXPECT_EQ(landed(folder, folder.set("$app")), app);

  ASSERT_TRUE(register_path_variable("$MINE", folder_at("/")));  // replaces
  EXPECT_EQ(landed(folder, folder.set("$MINE")), "/");

  ASSERT_TRUE(register_path_variable(nullptr, mine));
  // A braced list evaluates its elements left to right, so the calls run in the order shown. Each
  // returns whether a name was removed, and the null name was registered too. Removing "$APP"
  // brings the built-in back.
  EXPECT_EQ((std::vector<bool>{unregister_path_variable(nullptr), unregister_path_variable(nullptr), unregister_path_variable("$APP"),
                               unregister_path_variable("$MINE"), unregister_path_variable("$MINE")}),  // in this order
            (std::vector<bool>{true, false, true, true, false}));
  EXPECT_EQ(landed(folder, folder.set("$APP")), app);
}

TEST_F(FolderTest, VariableTextNamesTheNearestVariable) {
  // The text uses the nearest variable whose folder holds the path. $USERDATA, $SYSAPP and
  // $APPDATA apply only once their folders exist, and otherwise a wider variable such as $ROOT0 or
  // $ROOT1 is used.
  EXPECT_EQ(variable_text(folder_at(app)), "$APP");
  EXPECT_EQ(variable_text(folder_at(app + "/x/y/")), "$APP/x/y");
  make_dirs(user_data() + "/x");
  EXPECT_EQ(variable_text(folder_at(user_data() + "/x")), "$USERDATA/x");
  make_dirs(root + "/opt/vorntest/bin");
  EXPECT_EQ(variable_text(folder_at(root + "/opt/vorntest/bin/p")), "$SYSAPP/p");
  make_dirs(app + "/data");
  EXPECT_EQ(variable_text(folder_at(app + "/data/z")), "$APPDATA/z");

  EXPECT_EQ(variable_text(folder_at(home + "/other")), "$ROOT0/other");
  EXPECT_EQ(variable_text(folder_at("/")), "$ROOT1");
  // Scratch paths outside every other variable fall to $ROOT1 with the absolute path appended.
  EXPECT_EQ(variable_text(folder_at(scratch.path() + "/q")), "$ROOT1" + scratch.path() + "/q");

  make_dirs(scratch.file("mnt/a"));
  // Writing a second mount gives $ROOT2 that mount point.
  ASSERT_TRUE(ts::write_file(mounts, "/dev/root / ext4 rw 0 0\n/dev/sdb1 " + scratch.file("mnt") +
                                         " vfat rw 0 0\n"));
  EXPECT_EQ(variable_text(folder_at(scratch.file("mnt/a"))), "$ROOT2/a");

  char small[8];
  // An 8-byte buffer is too small for "$APP/longer", and a relative path has no variable text, so
  // both fail.
  EXPECT_FALSE(folder_at(app + "/longer").get_variable_text(small, sizeof small));
  EXPECT_FALSE(folder_at("relative").get_variable_text(small, sizeof small));
}

TEST_F(FolderTest, RelativePaths) {
  FOLDER from = folder_at(app + "/a/b");
  FOLDER to = folder_at(app + "/a/c/d");
  char text[FOLDER_PATH_SIZE];
  FOLDER up = folder_at(app + "/a");
  // Relative text starts at $HERE. Going down into other folders ends with a slash, while the
  // folder itself or a pure climb does not.
  for (auto [a, b, want] : {std::tuple{&from, &to, "$HERE/../c/d/"}, {&from, &from, "$HERE"},
                            {&to, &from, "$HERE/../../b/"}, {&from, &up, "$HERE/.."}}) {
    ASSERT_TRUE(a->get_relative_path(*b, text, sizeof text));
    EXPECT_STREQ(text, want);
  }

  // Back again through set_path.
  make_dirs(app + "/a/b");
  make_dirs(app + "/a/c/d");
  ASSERT_TRUE(from.get_relative_path(to, text, sizeof text));
  FOLDER back = folder_at("/");
  // The third argument serves as $HERE, so set_path brings back the target. The folders must exist
  // because set_path walks real folders.
  EXPECT_TRUE(back.set_path(text, false, &from));
  EXPECT_TRUE(same_path(back, to));

  // Another drive: the target's own variable text.
  ASSERT_TRUE(from.get_relative_path(folder_at(home + "/h"), text, sizeof text));
  EXPECT_STREQ(text, "$ROOT0/h");
  // get_path_text gives the relative form when a base is passed and the variable text when it is
  // not.
  ASSERT_TRUE(to.get_path_text(text, sizeof text, &from));
  EXPECT_STREQ(text, "$HERE/../c/d/");
  ASSERT_TRUE(to.get_path_text(text, sizeof text, nullptr));
  EXPECT_STREQ(text, "$APP/a/c/d");

  char small[10];
  // Ten bytes cannot hold "$HERE/../../b/", so the call fails.
  EXPECT_FALSE(to.get_relative_path(from, small, sizeof small));
}

TEST_F(FolderTest, StoredFormIsMarkerAndFixedField) {
  make_dirs(app + "/sub");
  FOLDER folder = folder_at(app + "/sub");
  MEMORY_DEVICE device;
  // A folder inside $APP is written as its variable text under marker 255, padded to the full
  // field.
  ASSERT_TRUE(device.write_object(folder));
  EXPECT_EQ(device.text(), stored_form("$APP/sub"));
  EXPECT_EQ(device.error, 0);

  device.position = 0;
  FOLDER read_back = folder_at("/");
  ASSERT_TRUE(device.read_object(read_back));
  EXPECT_TRUE(same_path(read_back, folder));
  // Reading consumes exactly one marker byte plus the field.
  EXPECT_EQ(device.tell(), 1u + FOLDER_PATH_SIZE);
}

TEST_F(FolderTest, StoredFormsThatNoLongerFitReadAsApp) {
  make_dirs(user_data() + "/x");
  std::string deepest = user_data();  // a path of the most a stored field holds
  while (deepest.size() < 1800) deepest += "/" + std::string(200, 'd');
  // The final component pads deepest to FOLDER_PATH_SIZE - 2 characters, the most these rows
  // store.
  deepest += "/" + std::string(FOLDER_PATH_SIZE - 2 - deepest.size(), 'e');
  make_dirs(deepest);
  struct CASE {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {stored_form("$USERDATA/x"), user_data() + "/x"},
      {stored_form("$USERDATA/gone"), app},
      {stored_form("$NOT_KNOWN_HERE/x"), app},
      {stored_form(user_data(), 1), user_data()},
      {stored_form(deepest, 1), deepest},
      {stored_form("/no/such/folder", 1), app},
      {stored_form("$USERDATA/x", 7), app},
      {std::string(1, '\x01') + std::string(FOLDER_PATH_SIZE, 'A'), app},
  };
  for (const CASE& c : cases) {
    MEMORY_DEVICE device(c.bytes);
    FOLDER folder = folder_at("/");
    // Reading succeeds even where the stored folder is gone, so a stale path does not make the
    // read fail.
    EXPECT_TRUE(folder.get_from_data_device(&device)) << c.bytes.substr(0, 20);
    EXPECT_EQ(std::string(folder.path), c.expected) << c.bytes.substr(0, 20);
    EXPECT_EQ(device.error, 0);
  }

  // A device cut to 100 bytes fails the read and sets its error to 1, and the folder stays at "/".
  MEMORY_DEVICE short_device(stored_form("$APP").substr(0, 100));
  FOLDER folder = folder_at("/");
  EXPECT_FALSE(folder.get_from_data_device(&short_device));
  EXPECT_EQ(short_device.error, 1);
  EXPECT_STREQ(folder.path, "/");
  EXPECT_FALSE(folder.put_to_data_device(nullptr) || folder.get_from_data_device(nullptr));
}

// Known variables are told from unknown ones without making their folders.
TEST_F(FolderTest, KnownVariablesAreToldWithoutTouchingTheDisk) {
  ASSERT_TRUE(register_path_variable("$MINE", folder_at("/")));
  // Built-ins in any case, any $ROOT number, $HERE, and exactly spelt registered names all count
  // as known.
  for (const char* known : {"$APP/x", "$app", "$SYSDATA/log", "$TEMP", "$ROOT7/a", "$HERE", "$MINE/b"})
    EXPECT_TRUE(is_known_path_variable(known)) << known;
  for (const char* unknown : {"$NOT_KNOWN/a", "$mine", "APP", "", "../x"})
    EXPECT_FALSE(is_known_path_variable(unknown)) << unknown;
  EXPECT_FALSE(is_known_path_variable(nullptr));
  EXPECT_TRUE(unregister_path_variable("$MINE"));
  // None of these checks may make the standard folders they named.
  EXPECT_EQ((std::vector<bool>{ts::file_exists(root + "/opt/vorntest"), ts::file_exists(root + "/tmp/vorntest"),
                               ts::file_exists(user_data())}), std::vector<bool>(3, false));
}

TEST_F(FolderTest, ResolvePathText) {
  // A standard folder not made yet names where it will be, and is not made.
  ASSERT_FALSE(ts::file_exists(user_data()));
  const struct {
    const char* text;
    const char* file;
    std::string path;
  } rows[] = {{"$APP/x/../y", "f.txt", app + "/y/f.txt"}, {"a//b/", nullptr, app + "/a/b"}, {"$ROOT1/..", nullptr, "/"},
              {"$ROOT1/usr/$ROOT0/z", nullptr, home + "/z"}, {"$NOT_KNOWN/a", nullptr, app + "/a"},
              {"$USERDATA/Demo Notes", nullptr, user_data() + "/Demo Notes"},
              {"$SYSAPP", nullptr, root + "/opt/vorntest/bin"}, {nullptr, "f", app + "/f"}};
  // The file name, when given, is appended as a last component.
  for (const auto& r : rows) EXPECT_EQ(std::string(resolve_path_text(r.text, r.file)), r.path) << r.path;
  EXPECT_FALSE(ts::file_exists(user_data()));
  // The program's own variable named like a standard folder is the program's.
  ASSERT_TRUE(register_path_variable("$USERDATA", folder_at("/")));
  EXPECT_EQ(std::string(resolve_path_text("$USERDATA/x", nullptr)), "/x");
  EXPECT_TRUE(unregister_path_variable("$USERDATA"));
  // "/" and 2046 letters is the longest path there is room for; one letter
  // more is refused, even when a ".." after it would take it off again.
  const std::string longest = "$ROOT1/" + std::string(2046, 'a');
  EXPECT_STREQ(resolve_path_text((longest + "/..").c_str(), nullptr), "/");
  // Each of these exceeds the room before any ".." can be applied.
  for (const std::string& text : {longest + "a", longest + "a/..", longest + "/b/c"})
    EXPECT_EQ(resolve_path_text(text.c_str(), nullptr), nullptr);
}

TEST_F(FolderTest, ListEntriesByKind) {
  for (const char* name : {"a.txt", "b.png", ".hidden", "big"})
    ASSERT_TRUE(ts::write_file(app + "/" + name, "12345"));
  ASSERT_EQ(chmod((app + "/a.txt").c_str(), 0444), 0);
  for (const char* dir : {"/d1", "/.hd"}) make_dirs(app + dir);
  // A 5 GiB sparse file shows that the size saturates at 0xFFFFFFFF.
  ASSERT_EQ(truncate((app + "/big").c_str(), 5ll << 30), 0);

  FOLDER folder;
  FOLDER_ENTRY* entries = nullptr;
  int32_t count = 0;
  // In these calls the first flag picks folders over files, the second takes in hidden names, and
  // the third appends to the array. This first call lists visible files only.
  ASSERT_TRUE(folder.list_entries(false, false, false, entries, count, nullptr, 0, 0, 0));
  ASSERT_EQ(count, 3);
  std::map<std::string, FOLDER_ENTRY> by_name;
  for (int i = 0; i < count; ++i) by_name[entries[i].name] = entries[i];
  EXPECT_EQ(by_name.count("a.txt") + by_name.count("b.png") + by_name.count("big"), 3u);
  // The sparse file reports 0xFFFFFFFF, the 0444 file is read-only, and each entry records the
  // folder it was listed from.
  EXPECT_EQ(std::tuple(by_name["big"].size, by_name["a.txt"].size, int{by_name["a.txt"].read_only}, int{by_name["b.png"].read_only},
                       int{by_name["b.png"].is_folder}, std::string(by_name["b.png"].folder)),
            std::tuple(0xFFFFFFFFu, 5u, 1, 0, 0, app));

  // Appending folders, hidden ones included.
  ASSERT_TRUE(folder.list_entries(true, true, true, entries, count, nullptr, 0, 2, 1));
  ASSERT_EQ(count, 5);
  std::set<std::string> folders = {entries[3].name, entries[4].name};
  EXPECT_EQ(folders, (std::set<std::string>{"d1", ".hd"}));
  EXPECT_EQ(entries[3].is_folder, 1);
  EXPECT_EQ(entries[4].hidden, entries[4].name[0] == '.' ? 1 : 0);

  // Without appending the old array goes and the pattern applies to files.
  ASSERT_TRUE(folder.list_entries(false, true, false, entries, count, ".png", 0, 1, 1));
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(entries[0].name, "b.png");
  ASSERT_TRUE(folder.list_entries(true, false, false, entries, count, ".png", 0, 1, 1));
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(entries[0].name, "d1");
  count = INT32_MAX;  // no count can tell one more entry: refused, with the array left as it was
  EXPECT_FALSE(folder.list_entries(true, false, true, entries, count, nullptr, 0, 1, 1));
  EXPECT_EQ(count, INT32_MAX); EXPECT_STREQ(entries[0].name, "d1");
  // free_entries releases the array and sets the pointer to null.
  FOLDER::free_entries(entries);
  EXPECT_EQ(entries, nullptr);

  make_dirs(app + "/empty");
  EXPECT_TRUE(folder_at(app + "/empty").list_entries(false, true, false, entries, count, nullptr, 0, 1, 1));
  EXPECT_EQ(count, 0);
  // A pattern longer than any file name is refused, even where nothing would be listed.
  for (const auto& [length, ok] : {std::pair{size_t{255}, true}, std::pair{size_t{256}, false}}) {
    const std::string pattern(length, 'p');
    EXPECT_EQ(folder_at(app + "/empty").list_entries(false, true, false, entries, count,
                                                     pattern.c_str(), 0, 1, 1), ok) << length;
  }
  // A missing folder fails.
  EXPECT_FALSE(folder_at(app + "/missing").list_entries(false, true, false, entries, count, nullptr, 0, 1, 1));
  FOLDER::free_entries(entries);
}

TEST_F(FolderTest, RemoveContentsNeverFollowsLinks) {
  std::string outside = scratch.file("outside");
  make_dirs(outside);
  ASSERT_TRUE(ts::write_file(outside + "/keep", "k"));
  std::string target = app + "/x";
  make_dirs(target + "/sub/deeper");
  ASSERT_TRUE(ts::write_file(target + "/.hidden", "h"));
  ASSERT_TRUE(ts::write_file(target + "/sub/deeper/file", "f"));
  ASSERT_EQ(symlink(outside.c_str(), (target + "/sub/link_dir").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/keep").c_str(), (target + "/link_file").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (app + "/link").c_str()), 0);

  FOLDER folder;
  // A name that is a link, or one that does not exist, is refused.
  EXPECT_FALSE(folder.remove_contents("link"));
  EXPECT_FALSE(folder.remove_contents("missing"));
  // Everything inside x goes, including hidden files and deeper levels, and links are removed as
  // links, so outside/keep survives. x itself stays.
  EXPECT_TRUE(folder.remove_contents("x"));
  EXPECT_TRUE(is_directory(target.c_str()));
  FOLDER_ENTRY* entries = nullptr;
  // count starts at -1 so that a listing which never set it would be caught.
  int32_t count = -1;
  folder_at(target).list_entries(false, true, false, entries, count, nullptr, 0, 1, 1);
  EXPECT_EQ(count, 0);
  FOLDER::free_entries(entries);
  EXPECT_EQ(ts::read_file(outside + "/keep"), "k");

  // An already empty folder succeeds. Emptying $APP removes the link at its top without touching
  // what the link points to.
  EXPECT_TRUE(folder_at(app + "/x").remove_contents());
  EXPECT_TRUE(folder.remove_contents());
  EXPECT_FALSE(ts::file_exists(app + "/link"));
  EXPECT_EQ(ts::read_file(outside + "/keep"), "k");
}

TEST_F(FolderTest, UniqueFileNames) {
  FOLDER folder;
  char name[32];
  // 16 bytes cannot hold 8 hex digits, an 8-character suffix and the terminator, which together
  // need 17.
  EXPECT_FALSE(folder.make_unique_file_name(name, 16, "12345678"));
  EXPECT_FALSE(folder.make_unique_file_name(nullptr, 32, ".tmp"));
  EXPECT_FALSE(folder.make_unique_file_name(name, sizeof name, nullptr));
  // With exactly 17 bytes the name is 8 uppercase hex digits followed by the suffix.
  ASSERT_TRUE(folder.make_unique_file_name(name, 17, "_suffix_"));
  EXPECT_EQ(strlen(name), 16u);
  EXPECT_EQ(strspn(name, "0123456789ABCDEF"), 8u);

  // Occupy the names the clock is about to give, with files, folders and
  // dangling links: none of them may be handed out.
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Milliseconds from the monotonic clock, cut to 32 bits. The names about to be tried are taken
  // to be this count and the ones after it, in eight hex digits.
  uint32_t start = static_cast<uint32_t>(now.tv_sec * 1000u + now.tv_nsec / 1000000u);
  for (uint32_t i = 0; i < 300; ++i) {
    char taken[32];
    snprintf(taken, sizeof taken, "%s/%08X.tmp", app.c_str(), start + i);
    // Every third name becomes a file, a folder or a dangling link. 300 names span the time until
    // the call below.
    if (i % 3 == 0) ts::write_file(taken, "");
    else if (i % 3 == 1) mkdir(taken, 0755);
    else symlink("/nonexistent/target", taken);
  }
  // The name handed out must be free and keep the suffix.
  ASSERT_TRUE(folder.make_unique_file_name(name, sizeof name, ".tmp"));
  EXPECT_FALSE(ts::file_exists(app + "/" + name)) << name;
  EXPECT_STREQ(name + 8, ".tmp");
}

TEST_F(FolderTest, EntryTexts) {
  FOLDER_ENTRY entry = {};
  struct CASE {
    uint32_t size;
    const char* text;
  } cases[] = {{0, "0.0 b"},          {1023, "1023.0 b"},     {1024, "1.0 k"},
               {1536, "1.5 k"},       {1048576, "1.0 M"},     {1572864, "1.5 M"},
               {1u << 30, "1.0 G"},   {1u << 31, "2.0 G"},   {0xFFFFFFFFu, "4.0 G"}};
  FILE_INFO info = {};  // what a folder listing hands out
  for (const CASE& c : cases) {
    entry.size = info.size = c.size;
    EXPECT_STREQ(size_to_text(entry), c.text);
    EXPECT_STREQ(size_to_text(info), c.text);
  }
  entry.modified = info.modified = 1000000000u;
  time_t when = 1000000000;
  // The expected text is ctime without its newline, so it follows the local time zone.
  std::string expected = ctime(&when);
  expected.pop_back();
  EXPECT_EQ(std::string(time_to_text(entry)), expected);
  EXPECT_EQ(std::string(time_to_text(info)), expected);
  entry.modified = 0xFFFFFFFFu;  // far beyond 2038, still a date
  EXPECT_GT(strlen(time_to_text(entry)), 0u);
  EXPECT_EQ(strchr(time_to_text(entry), '\n'), nullptr);
}

TEST_F(FolderTest, TraceListsEveryVariable) {
  // path_trace_stream is registered under "Default Path Trace". With console output on, changing
  // the icon path prints the trace.
  DEBUG_STREAM& stream = path_trace_stream();
  EXPECT_EQ(DEBUG_STREAM::find("Default Path Trace"), &stream);
  stream.flags = DEBUG_TO_CONSOLE;
  ::testing::internal::CaptureStdout();
  set_icon_path(folder_at("/tmp"));
  std::string out = ::testing::internal::GetCapturedStdout();
  stream.flags = 0;

  // The trace opens with a heading naming the change. Each variable then gets a line with its path
  // and, in parentheses, the path it would have without standard folders.
  ASSERT_EQ(out.rfind("\nIcon Path Changed:\n\n", 0), 0u) << out;
  const char* order[] = {"$APP",   "$APPDATA", "$USERAPP", "$USERDATA", "$USERPREFS",
                         "$SYSAPP", "$SYSDATA", "$SYSPREFS", "$DATA",     "$TEMP",
                         "$ROOT0",  "$ROOT1",   "$ROOT2",    "$FONTDATA", "$ICONDATA"};
  size_t at = 0;
  for (const char* variable : order) {
    // Each search starts at the previous hit, so the variables must appear in this order.
    at = out.find(std::string(variable) + " => ", at);
    ASSERT_NE(at, std::string::npos) << variable;
  }
  EXPECT_NE(out.find("$APP => " + app + " (" + app + ")\n"), std::string::npos) << out;
  EXPECT_NE(out.find("$ROOT0 => " + home + " (" + home + ")\n"), std::string::npos) << out;
  EXPECT_NE(out.find("$ICONDATA => /tmp (/tmp)\n"), std::string::npos) << out;
  // The temporary folder is a standard one; without standard folders it is the program's own.
  EXPECT_NE(out.find(" (" + app + "/temp)\n", out.find("$TEMP => " + root + "/tmp/vorntest-")), std::string::npos) << out;

  // Silent while the stream has no output.
  ::testing::internal::CaptureStdout();
  // With the stream's flags at 0, neither an explicit trace nor clearing the icon path prints
  // anything.
  trace_default_paths();
  clear_icon_path();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// Armed in a child: the icon path changes and the paths are traced as the program ends, after the trace has gone.
struct ICON_PATH_AT_EXIT {
  bool armed = false;
  // This runs during exit's static cleanup, after the trace stream may already have been
  // destroyed. The parent's line count shows it prints nothing then.
  ~ICON_PATH_AT_EXIT() { if (armed) { set_icon_path(folder_at("/tmp")); trace_default_paths(); } }
} icon_path_at_exit;

[[noreturn]] void set_paths_after_start_up(const std::string& output) {
  // Redirects stdout to the file so the parent can read the output once the child has exited.
  int fd = open(output.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  dup2(fd, 1);
  close(fd);
  static char arg0[] = "folder_test";
  static char* argv[] = {arg0, nullptr};
  save_arguments(argv, environ);
  path_trace_stream().flags = DEBUG_TO_CONSOLE;
  FOLDER folder;
  // Still starting (as while main reads the debug streams' settings): no
  // trace yet.
  folder.set_path("$ROOT1");
  // Flushes first so nothing buffered lands after the marker line.
  fflush(stdout);
  printf("-- started --\n");
  // Once started, the first set_path prints the full trace and later calls do not.
  set_platform_started(true);
  folder.set_path("$APP");
  folder.set_path("$ROOT1");
  icon_path_at_exit.armed = true;  // the trace stays silent from here on
  // exit runs static destructors, which triggers the armed object above.
  exit(0);
}

TEST_F(FolderTest, FirstPathAfterStartUpPrintsTheTraceOnce) {
  std::string output = scratch.file("trace.txt");
  EXPECT_EXIT(set_paths_after_start_up(output), ::testing::ExitedWithCode(0), "");
  std::string out = ts::read_file(output);
  // The output must start with the marker, then the heading, then the $APP line.
  EXPECT_EQ(out.rfind("-- started --\n\nStarting Default Paths:\n\n$APP => " + app + " (", 0), 0u) << out;
  size_t lines = static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
  // One marker line, three heading lines (blank, heading, blank) and 15 variable lines. Anything
  // printed again or at exit would raise the count.
  EXPECT_EQ(lines, 1u + 3u + 15u) << out;
}

}  // namespace
