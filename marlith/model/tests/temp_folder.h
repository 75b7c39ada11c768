/*
 * Gives each test a folder of its own under the system's temporary directory, named after the
 * process and the test, created before the test body and removed after it.
 */
#pragma once
// A fresh folder per test for the configuration files a test writes and reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace marlith::testing_support {

class Temp_Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      // Parameterised tests have slashes in their names, which would otherwise make nested
      // folders.
      if (c == '/') c = '_';
    }
    dir_ = std::filesystem::temp_directory_path() / ("marlith_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path File(const std::string& name) const { return dir_ / name; }

  std::filesystem::path Write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller gets the path.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }

  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::filesystem::path dir_;
};

}  // namespace marlith::testing_support
