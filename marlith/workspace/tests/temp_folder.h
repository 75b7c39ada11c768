/*
 * Gives a test its own place under the system's temporary folder, with helpers that write and read
 * whole files as raw bytes.
 */
#pragma once
// A fresh folder per test, removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace marlith {

class Temp_Folder_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Names of parameterised tests contain slashes, which would otherwise turn into nested
    // folders.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    // The process number keeps test programs that run at the same time apart.
    root_ = std::filesystem::temp_directory_path() / ("marlith_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  static void Write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  static std::string Read(const std::filesystem::path& file) {
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  std::filesystem::path root_;
};

}  // namespace marlith
