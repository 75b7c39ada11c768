/*
 * Runs the file comparison on real files in a temporary folder and checks the verdict, the message
 * and what is left on disk. The parameterized test writes a source and, if the case asks for it, a
 * copy, then calls Compare_Files once. The copy must be gone afterwards whatever the verdict,
 * while the source stays. A missing source has its own test, because the shared body always
 * creates one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "busflash/boot/compare_files.h"

namespace fs = std::filesystem;

namespace {

using Verdict = busflash::Comparison::Verdict;

struct Compare_Case {
  // Also becomes the test's name through the generator below, so it must be unique and made of
  // letters, digits or underscores.
  const char* name;
  std::string source;
  std::string copy;
  // Tells a missing copy from an empty one; when false, the copy text is ignored.
  bool copy_exists;
  Verdict verdict;
};

class CompareFiles : public ::testing::TestWithParam<Compare_Case> {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("compare_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

std::string Bytes(std::size_t n, char fill = 'x') { return std::string(n, fill); }

TEST_P(CompareFiles, ComparesOverTheSourceLengthAndDeletesTheCopy) {
  const fs::path source = dir_ / "sim52830.sim";
  const fs::path copy = dir_ / "USB20243597245.b79";
  // The unnamed stream is closed at the end of the statement, so the bytes are in the file before
  // Compare_Files opens it.
  std::ofstream(source, std::ios::binary) << GetParam().source;
  if (GetParam().copy_exists) std::ofstream(copy, std::ios::binary) << GetParam().copy;
  const busflash::Comparison comparison = busflash::Compare_Files(source, copy);
  EXPECT_EQ(comparison.verdict, GetParam().verdict);
  // An unreadable file is named, with the system's reason.
  if (GetParam().verdict == Verdict::kUnreadable) {
    // The one unreadable case in this suite is the missing copy, so the copy's path is the one
    // expected in the message.
    EXPECT_NE(comparison.message.find(copy.string() + ": cannot be read"), std::string::npos) << comparison.message;
    EXPECT_NE(comparison.message.find("No such file"), std::string::npos) << comparison.message;
  }
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(fs::exists(source));
}

// The source's length decides: 128 bytes against the same 128 and 64 zeros are equal, but 450
// against a copy of 449 differ.
INSTANTIATE_TEST_SUITE_P(Cases, CompareFiles,
                         ::testing::Values(Compare_Case{"Identical", Bytes(450), Bytes(450), true, Verdict::kEqual},
                                         Compare_Case{"CopyLongerWithExtraBlock", Bytes(128),
                                                      Bytes(128) + Bytes(64, '\0'), true, Verdict::kEqual},
                                         Compare_Case{"DifferenceInLastPartialChunk", Bytes(450), Bytes(449) + "y",
                                                      true, Verdict::kDifferent},
                                         Compare_Case{"DifferenceAtFirstByte", Bytes(10), "y" + Bytes(9), true,
                                                      Verdict::kDifferent},
                                         Compare_Case{"CopyShorter", Bytes(450), Bytes(449), true, Verdict::kDifferent},
                                         Compare_Case{"CopyMissing", Bytes(10), "", false, Verdict::kUnreadable},
                                         Compare_Case{"BothEmpty", "", "", true, Verdict::kEqual}),
                         [](const auto& info) { return info.param.name; });

TEST(CompareFilesMissingSource, IsNoDifferenceButNamesTheSourceAndStillDeletesTheCopy) {
  const fs::path dir = fs::temp_directory_path() / ("compare_missing_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "copy.b79") << "abc";
  // Failing to read the source must not skip the deletion of the copy.
  const busflash::Comparison comparison = busflash::Compare_Files(dir / "nothing.bin", dir / "copy.b79");
  EXPECT_EQ(comparison.verdict, Verdict::kUnreadable);
  EXPECT_NE(comparison.message.find("nothing.bin"), std::string::npos) << comparison.message;
  EXPECT_FALSE(fs::exists(dir / "copy.b79"));
  fs::remove_all(dir);
}

}  // namespace
