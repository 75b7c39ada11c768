// The bit rate remembered per port argument and the configured bit rate
// from the environment.
#include "busflash/auto/bit_rate_memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "common/testing/temp_folder.h"
#include "common/updater_contract.h"

namespace busflash {
namespace {

// Each test gets its own temporary folder from the base fixture, so the remembered rates of one
// test cannot reach another.
class Memory : public common::testing_support::Temp_Folder_Test {
 protected:
  // Builds a new object over the same path on each call, so two calls share nothing but the file.
  // Neither folder in the path is made here: when the first test's Remember succeeds, the code
  // under test has created them itself.
  Bit_Rate_Memory Kept() const { return Bit_Rate_Memory(File("state") / "busflash" / "bit-rates"); }
};

TEST_F(Memory, KeepsTheLastRatePerPortAndReplacesItsFileAtomically) {
  const Bit_Rate_Memory memory = Kept();
  EXPECT_EQ(memory.Recall("ttyUSB0"), std::nullopt);
  ASSERT_TRUE(memory.Remember("ttyUSB0", 250000).ok());
  ASSERT_TRUE(memory.Remember("slcan:/dev/serial/by-id/usb-CANable 2.0-if00", 125000).ok());
  // Comes after the entry for the other port on purpose: the text expected below then shows that a
  // renewed port moves to the front and that its old 250000 line is gone.
  ASSERT_TRUE(memory.Remember("ttyUSB0", 500000).ok());
  EXPECT_EQ(memory.Recall("ttyUSB0"), 500000u);
  EXPECT_EQ(memory.Recall("slcan:/dev/serial/by-id/usb-CANable 2.0-if00"), 125000u);
  // A port that is only the beginning of a remembered one must not match it.
  EXPECT_EQ(memory.Recall("ttyUSB"), std::nullopt);
  // The rate stands before the port, so a port argument with a blank in it, such as the slcan one,
  // can still be read back as the rest of its line.
  EXPECT_EQ(Read(memory.File()),
            "busflash bit rates 1\n500000 ttyUSB0\n125000 slcan:/dev/serial/by-id/usb-CANable 2.0-if00\n");
}

TEST_F(Memory, ADamagedOrForeignFileIsIgnoredAndThenReplaced) {
  // In the last row three lines are skipped one by one: no number, a rate of 0, and no port. The
  // search goes on past them to 125000, even though the skipped 0 line names the same port.
  const struct {
    const char* name;
    std::string text;
    std::optional<std::uint32_t> recalled;
  } cases[] = {
      {"binary",
       std::string("\x7F"
                   "ELF\x01\x02\n250000 ttyUSB0\n",
                   16),
       std::nullopt},
      {"another version", "busflash bit rates 2\n250000 ttyUSB0\n", std::nullopt},
      {"empty", "", std::nullopt},
      {"damaged lines", "busflash bit rates 1\nfast ttyUSB0\n0 ttyUSB0\n250000\n125000 ttyUSB0\n", 125000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bit_Rate_Memory memory = Kept();
    std::filesystem::create_directories(memory.File().parent_path());
    Write(memory.File(), c.text);
    EXPECT_EQ(memory.Recall("ttyUSB0"), c.recalled);
    ASSERT_TRUE(memory.Remember("ttyACM0", 50000).ok());
    EXPECT_EQ(memory.Recall("ttyACM0"), 50000u);
    // Only the beginning is compared, because the good ttyUSB0 entry of the last row may follow
    // the new one.
    EXPECT_TRUE(Read(memory.File()).starts_with("busflash bit rates 1\n50000 ttyACM0\n"));
  }
}

TEST_F(Memory, KeepsAFewDozenPortsAndNoneThatWouldBreakItsLine) {
  const Bit_Rate_Memory memory = Kept();
  // Of tty0 to tty39 the newest 32 stay, tty8 to tty39, which is why the checks below sit on
  // either side of tty7 and tty8.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(memory.Remember("tty" + std::to_string(i), 250000).ok());
  EXPECT_EQ(memory.Recall("tty39"), 250000u);
  EXPECT_EQ(memory.Recall("tty8"), 250000u);
  EXPECT_EQ(memory.Recall("tty7"), std::nullopt);
  // Written as it stands, this port would make two lines, "125000 tty" and "fake". Remember
  // reports success all the same and keeps nothing.
  ASSERT_TRUE(memory.Remember("tty\nfake", 125000).ok());
  EXPECT_EQ(memory.Recall("tty\nfake"), std::nullopt);
  EXPECT_EQ(memory.Recall("fake"), std::nullopt);
}

TEST_F(Memory, AFileThatCannotBeWrittenIsAnErrorNotAFailedUpdate) {
  // A regular file in the folder's place makes creating the path fail. Remember has to return that
  // as an error, and Recall just knows no rate.
  Write("state", "a file where the folder should be");
  EXPECT_FALSE(Kept().Remember("ttyUSB0", 250000).ok());
  EXPECT_EQ(Kept().Recall("ttyUSB0"), std::nullopt);
}

// Sets an environment variable for one scope.
class Environment {
 public:
  Environment(const char* name, const char* value) : name_(name) {
    // Copied into a string before the change below, since setenv and unsetenv may invalidate the
    // pointer that getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~Environment() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Not a copy: the text has to outlive this object, because the destructor uses it again.
  const char* name_;
  // Empty when the variable was not set at all, which the destructor restores by unsetting it. A
  // variable set to "" is a different state and comes back as "".
  std::optional<std::string> old_;
};

TEST(Memory_File, LiesUnderXdgStateHomeOrTheHomeFolder) {
  const struct {
    const char* state;
    const char* home;
    std::optional<std::filesystem::path> file;
  } cases[] = {
      {"/var/tmp/state", "/home/user", "/var/tmp/state/busflash/bit-rates"},
      // Not absolute: counts as unset.
      {"state", "/home/user", "/home/user/.local/state/busflash/bit-rates"},
      {nullptr, "/home/user", "/home/user/.local/state/busflash/bit-rates"},
      {nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    const Environment state("XDG_STATE_HOME", c.state);
    const Environment home("HOME", c.home);
    // The environment changes in every round, so the path has to be worked out anew on each call
    // and not kept from the first one.
    EXPECT_EQ(Default_Bit_Rate_Memory_File(), c.file) << (c.state ? c.state : "(unset)");
  }
}

TEST(Configured_Rate, IsAWholeNumberOfBitsPerSecond) {
  // Declared outside the loop because Environment keeps only a pointer to this text.
  const std::string name(common::updater::kConfiguredBitRateVariable);
  const struct {
    const char* text;
    std::optional<std::uint32_t> rate;
  } cases[] = {{"250000", 250000u},
               {"62500", 62500u},
               {"", std::nullopt},
               {"0", std::nullopt},
               {"250 kbit/s", std::nullopt},
               {"-250000", std::nullopt},
               {"99999999999", std::nullopt},
               {nullptr, std::nullopt}};
  // Text after the number, a sign, zero and an empty value all count as no rate. 99999999999 does
  // not fit in 32 bits and must be refused, not cut down to some other rate.
  for (const auto& c : cases) {
    const Environment configured(name.c_str(), c.text);
    EXPECT_EQ(Configured_Bit_Rate(), c.rate) << (c.text ? c.text : "(unset)");
  }
}

}  // namespace
}  // namespace busflash
