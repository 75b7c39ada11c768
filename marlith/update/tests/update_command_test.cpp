/*
 * Checks how an update request becomes the updater's command: the four option codes, the eight
 * positional arguments, the line shown to the user and the environment entry for the bit rate. The
 * tables run one check over many inputs, while the fixture tests build a whole command from one
 * prepared workspace and compare its parts. A last group puts a file, nothing or a folder in a
 * temporary workspace to see when the firmware image is reported missing.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "common/testing/temp_folder.h"
#include "marlith/update/update_command.h"

namespace marlith {
namespace {

// One row: the option and read-back choice, and the exact text they must add, including the blank
// after each code.
struct Codes_Case {
  int option;
  bool read_back;
  std::string codes;
};

class Update_Codes : public ::testing::TestWithParam<Codes_Case> {};

// The line already holds "COM3 0 ", so the check also proves that the codes go behind existing
// text and leave it alone.
TEST_P(Update_Codes, AppendsTheFourCodesInOrder) {
  const Codes_Case& c = GetParam();
  EXPECT_EQ(Update_Options("COM3 0 ", c.option, c.read_back), "COM3 0 " + c.codes);
}

// Option 0 writes both parts, 1 the firmware alone and 2 the configuration alone; without
// read-back, FR and PR turn into NO. Options 3 and -1 lie outside the list and must add nothing at
// all, not even four times NO.
INSTANTIATE_TEST_SUITE_P(Table, Update_Codes,
                         ::testing::Values(Codes_Case{0, true, "FW FR PW PR "}, Codes_Case{0, false, "FW NO PW NO "},
                                           Codes_Case{1, true, "FW FR NO NO "}, Codes_Case{1, false, "FW NO NO NO "},
                                           Codes_Case{2, true, "NO NO PW PR "}, Codes_Case{2, false, "NO NO PW NO "},
                                           Codes_Case{3, true, ""}, Codes_Case{-1, false, ""}));

class Updater_Command_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The blank in "My Tools" matters: it must stay inside one argument and needs the quotes in
    // the displayed line.
    Set_Workspace_Folders(state_, "/home/u/My Tools");
    state_.executable_folder = "/opt/suite/bin";
    Make_Active(state_, "Demo");
  }
  Workspace_State state_;
};

// The same run is checked in both forms: the argument list holds the two paths bare, one element
// each, while the displayed line puts them in quotes. The bit rate appears as the list index 11,
// not as a rate.
TEST_F(Updater_Command_Test, EightArgumentsAndTheShownLine) {
  const Updater_Command command = Build_Updater_Command(state_, "/dev/ttyUSB0", 11, 0, true);
  EXPECT_EQ(command.program, std::filesystem::path("/opt/suite/bin/busflash"));
  const std::vector<std::string> expected = {"/dev/ttyUSB0",
                                             "11",
                                             "FW",
                                             "FR",
                                             "PW",
                                             "PR",
                                             "/home/u/My Tools/MASTER/sim52830.sim",
                                             "/home/u/My Tools/PROJECTS/Demo/bin/bank1.bin"};
  EXPECT_EQ(command.arguments, expected);
  EXPECT_EQ(command.display_line,
            "/dev/ttyUSB0 11 FW FR PW PR \"/home/u/My Tools/MASTER/sim52830.sim\" "
            "\"/home/u/My Tools/PROJECTS/Demo/bin/bank1.bin\"");
}

// The configuration's bit rate travels in the environment, never as a
// ninth argument: the eight arguments stay exactly what they were.
TEST_F(Updater_Command_Test, ConfiguredBitRateIsSetInTheEnvironment) {
  // Both commands differ in the last value alone, so equal arguments and display lines show that
  // the rate changes nothing but the environment.
  const Updater_Command with = Build_Updater_Command(state_, "ttyUSB0", 0, 0, true, 250000);
  EXPECT_EQ(with.environment, std::vector<std::string>{"BUSFLASH_CONFIGURED_BIT_RATE=250000"});
  const Updater_Command without = Build_Updater_Command(state_, "ttyUSB0", 0, 0, true);
  EXPECT_TRUE(without.environment.empty());
  EXPECT_EQ(with.arguments, without.arguments);
  EXPECT_EQ(with.display_line, without.display_line);
}

// Dropping the firmware leaves something to do only when both parts were asked for. Firmware alone
// would leave nothing, configuration alone has no firmware to drop, and 7 is no known option, so
// these give nullopt.
TEST(Without_Firmware, OnlyFirmwareAndConfigurationHasAConfigurationOnlyPart) {
  EXPECT_EQ(Without_Firmware(kOptionFirmwareAndConfiguration), kOptionConfiguration);
  EXPECT_EQ(Without_Firmware(kOptionFirmware), std::nullopt);
  EXPECT_EQ(Without_Firmware(kOptionConfiguration), std::nullopt);
  EXPECT_EQ(Without_Firmware(7), std::nullopt);
}

// A firmware file the user chose is argument 7; the arguments stay eight.
TEST_F(Updater_Command_Test, ChosenFirmwareIsArgumentSeven) {
  // The chosen path replaces the workspace's own image at index 6, and the configuration image at
  // index 7 stays where it was. The blank in the file name shows that a chosen path is quoted in
  // the displayed line too.
  const Updater_Command command =
      Build_Updater_Command(state_, "ttyUSB0", 0, 0, true, std::nullopt, "/media/usb/firmware 2.1.sim");
  ASSERT_EQ(command.arguments.size(), 8u);
  EXPECT_EQ(command.arguments[6], "/media/usb/firmware 2.1.sim");
  EXPECT_EQ(command.arguments[7], "/home/u/My Tools/PROJECTS/Demo/bin/bank1.bin");
  EXPECT_NE(command.display_line.find("\"/media/usb/firmware 2.1.sim\""), std::string::npos);
}

// An empty port must still take up argument 0, or the index and the codes would each move one
// place forward.
TEST_F(Updater_Command_Test, EmptyPortStaysInPlace) {
  const Updater_Command command = Build_Updater_Command(state_, "", 0, 1, false);
  ASSERT_EQ(command.arguments.size(), 8u);
  EXPECT_EQ(command.arguments[0], "");
  EXPECT_EQ(command.arguments[1], "0");
  EXPECT_EQ(command.arguments[2], "FW");
  EXPECT_EQ(command.arguments[5], "NO");
  // rfind with position 0 can match only at the start, so this is a prefix check: the line opens
  // with the blank that follows the empty port.
  EXPECT_EQ(command.display_line.rfind(" 0 FW NO NO NO \"", 0), 0u);
}

// Option 7 gives no codes, yet places 2 to 5 must be filled with NO so that the firmware path is
// still found at index 6.
TEST_F(Updater_Command_Test, UnknownOptionAsksForNothingWithoutShifting) {
  const Updater_Command command = Build_Updater_Command(state_, "COM1", 3, 7, true);
  const std::vector<std::string> codes(command.arguments.begin() + 2, command.arguments.begin() + 6);
  EXPECT_EQ(codes, std::vector<std::string>(4, "NO"));
  EXPECT_EQ(command.arguments[6], "/home/u/My Tools/MASTER/sim52830.sim");
}

// The entry the user picks in the bit-rate list reaches the updater as its
// position in the list.
struct Bit_Rate_Case {
  const char* entry;
  const char* argument;
};

class Update_Bit_Rate : public ::testing::TestWithParam<Bit_Rate_Case> {};

TEST_P(Update_Bit_Rate, EntryTravelsAsItsIndex) {
  const auto entry = std::find(kUpdateBaudRates.begin(), kUpdateBaudRates.end(), GetParam().entry);
  // Without this stop, an entry gone from the list would be sent on as the list's size, an index
  // past its end.
  ASSERT_NE(entry, kUpdateBaudRates.end());
  // An empty workspace is enough here, since only the index argument is looked at.
  Workspace_State state;
  const Updater_Command command =
      Build_Updater_Command(state, "COM3", static_cast<int>(entry - kUpdateBaudRates.begin()), 0, true);
  EXPECT_EQ(command.arguments[1], GetParam().argument);
}

// The rows pin entries to positions, so inserting or reordering list entries breaks them. The
// tests are named after the argument because test names may not contain blanks, as "Search
// Baudrate" does; the arguments must therefore differ from row to row.
INSTANTIATE_TEST_SUITE_P(Table, Update_Bit_Rate,
                         ::testing::Values(Bit_Rate_Case{"Search Baudrate", "0"}, Bit_Rate_Case{"5000", "1"},
                                           Bit_Rate_Case{"125000", "7"}, Bit_Rate_Case{"1000000", "11"}),
                         [](const auto& info) { return std::string(info.param.argument); });

// The configurator asks before an update whose firmware image is not there;
// only the options that write firmware look for it.
enum class Firmware_On_Disk { File, Absent, Folder };

struct Missing_Firmware_Case {
  const char* name;
  int option;
  Firmware_On_Disk on_disk;
  bool reported;
};

// The temporary folder fixture is already a test class, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class Missing_Firmware : public common::testing_support::Temp_Folder_Test,
                         public ::testing::WithParamInterface<Missing_Firmware_Case> {};

TEST_P(Missing_Firmware, ReportedOnlyWhenFirmwareIsWrittenAndNotThere) {
  const Missing_Firmware_Case& c = GetParam();
  Workspace_State state;
  Set_Workspace_Folders(state, dir_);
  // The folder exists in every case, so with Absent it is the image alone that is lacking.
  std::filesystem::create_directories(state.Dir_Master);
  const std::filesystem::path firmware = state.Dir_Master / "sim52830.sim";
  if (c.on_disk == Firmware_On_Disk::File) Write(firmware, "image");
  // A folder under the image's name exists as a path but is no regular file, so it must be
  // reported like an absent one.
  if (c.on_disk == Firmware_On_Disk::Folder) std::filesystem::create_directory(firmware);

  const std::optional<std::filesystem::path> missing = Missing_Firmware_File(Firmware_File(state), c.option);
  if (c.reported) {
    // Stops the test before an empty optional would be dereferenced.
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(*missing, firmware);
  } else {
    EXPECT_FALSE(missing.has_value());
  }
}

// The last two rows have no image either, but neither option writes firmware, so nothing may be
// reported.
INSTANTIATE_TEST_SUITE_P(
    Table, Missing_Firmware,
    ::testing::Values(Missing_Firmware_Case{"BothWithImage", kOptionFirmwareAndConfiguration, Firmware_On_Disk::File, false},
                      Missing_Firmware_Case{"BothWithoutImage", kOptionFirmwareAndConfiguration, Firmware_On_Disk::Absent, true},
                      Missing_Firmware_Case{"FirmwareWithoutImage", kOptionFirmware, Firmware_On_Disk::Absent, true},
                      Missing_Firmware_Case{"FirmwareImageIsAFolder", kOptionFirmware, Firmware_On_Disk::Folder, true},
                      Missing_Firmware_Case{"ConfigurationOnly", kOptionConfiguration, Firmware_On_Disk::Absent, false},
                      Missing_Firmware_Case{"UnknownOption", 7, Firmware_On_Disk::Absent, false}),
    [](const ::testing::TestParamInfo<Missing_Firmware_Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace marlith
