#pragma once
// Test fixture: a fresh folder per test for the files it writes and reads,
// removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <fstream>
#include <sstream>
#include <string>

namespace common::testing_support {

class Temp_Folder_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = std::filesystem::temp_directory_path() / ("suite_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
  }

  std::filesystem::path File(const std::string& name) const { return dir_ / name; }

  // Writes `bytes` to `file`; a relative path lies inside the test's folder.
  std::filesystem::path Write(const std::filesystem::path& file, const std::string& bytes) const {
    // Before SetUp there is no folder yet, and a relative path would land in
    // the working folder that every test process shares.
    if (dir_.empty()) throw std::logic_error("Temp_Folder_Test::Write before SetUp");
    const std::filesystem::path path = file.is_absolute() ? file : dir_ / file;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::filesystem::path dir_;
};

}  // namespace common::testing_support
