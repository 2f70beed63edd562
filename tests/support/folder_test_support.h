#pragma once
// A folder object for an absolute path, for tests that name folders by text.
#include <gtest/gtest.h>
#include <string>
#include "folder.h"

namespace test_support {
inline FOLDER folder_at(const std::string& path) {
  FOLDER folder;
  EXPECT_TRUE(folder.set_absolute(path.c_str()));
  return folder;
}
}  // namespace test_support
