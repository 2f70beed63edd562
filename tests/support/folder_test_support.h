#pragma once
// Folder helpers for the platform's file tests: a folder object for an
// absolute path, and a fixture whose home folder, system root (with its
// /opt and /tmp) and mount table all lie in one scratch folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <optional>
#include <string>
#include "errors.h"
#include "file_services.h"
#include "folder.h"
#include "test_support.h"

namespace test_support {
inline FOLDER folder_at(const std::string& path) {
  FOLDER folder;
  EXPECT_TRUE(folder.set_absolute(path.c_str()));
  return folder;
}

class ScratchRootTest : public ::testing::Test {
protected:
  explicit ScratchRootTest(const char* table) : table_(table) {}
  void SetUp() override {
    set_message_box_handler(message_box_to_stderr);
    for (const std::string& dir : {home, root, root + "/opt", root + "/tmp"})
      ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    set_home_folder_override(home.c_str());
    set_system_root_override(root.c_str());
    ASSERT_TRUE(write_file(mounts, table_));
    set_mounts_file_override(mounts.c_str());
    env.set("TMPDIR", std::nullopt);  // "$TEMP" lies under the scratch root's /tmp
  }
  void TearDown() override {
    remove_temporary_folder();
    set_home_folder_override(nullptr);
    set_system_root_override(nullptr);
    set_mounts_file_override(nullptr);
  }

  ScratchDir scratch;
  EnvironmentGuard env;
  const std::string home = scratch.file("home"), root = scratch.file("root"), mounts = scratch.file("mounts");
  const std::string table_;  // the mount table's text
};
}  // namespace test_support
