// The configurator and the updater meet only in the updater's eight
// arguments: what the update dialog builds must read back, with the
// updater's own reader, as exactly what the user chose.
#include <gtest/gtest.h>

#include "busflash/auto/command_line.h"
#include "busflash/auto/port_argument.h"
#include "busflash/boot/boot_protocol.h"
#include "common/updater_contract.h"
#include "marlith/update/update_command.h"

namespace {

// One update choice and what the updater must read from it. The first four fields go into the
// command, and the last four are the expected steps, written out by hand so that the test does not
// repeat the mapping it checks. Option 1 without read-back, for example, expects only
// firmware_write to be true.
struct Choice {
  const char* port;
  int baud_index;
  int option;
  bool read_back;
  bool firmware_write, firmware_read_back, project_write, project_read_back;
};

class Contract : public ::testing::TestWithParam<Choice> {};

TEST_P(Contract, TheUpdaterReadsBackWhatTheConfiguratorChose) {
  const Choice& c = GetParam();
  marlith::Workspace_State state;
  // The folders come first because Make_Active builds Path_Project from Dir_Projects. The accented
  // letter, the blanks and the quotes check that such paths reach the updater unchanged.
  marlith::Set_Workspace_Folders(state, "/home/u/Werkzeugé Tools");
  state.executable_folder = "/opt/suite/bin";
  marlith::Make_Active(state, "Hall 3 \"east\"");

  const marlith::Updater_Command command =
      marlith::Build_Updater_Command(state, c.port, c.baud_index, c.option, c.read_back);
  // An ASSERT ends this case at once, so a wrong argument count is not followed by misleading
  // failures from the reader.
  ASSERT_EQ(command.arguments.size(), common::updater::kArgumentCount);
  EXPECT_EQ(command.program.filename(), common::updater::kProgram);

  const busflash::Command_Line line = busflash::Read_Command_Line(command.arguments);
  EXPECT_TRUE(line.Auto_Mode);
  EXPECT_EQ(line.Port_Name, c.port);
  EXPECT_EQ(line.Baud_Index, c.baud_index);
  EXPECT_EQ(line.Do_Firmware_Write, c.firmware_write);
  EXPECT_EQ(line.Do_Firmware_Read_Back, c.firmware_read_back);
  EXPECT_EQ(line.Do_Project_Write, c.project_write);
  EXPECT_EQ(line.Do_Project_Read_Back, c.project_read_back);
  EXPECT_EQ(line.Firmware_File, (state.Dir_Master / common::updater::kFirmwareImageName).string());
  EXPECT_EQ(line.Project_File, (state.Path_Project / common::updater::kImageRelativePath).string());
  // The list entry the user picked names the bit rate the updater uses.
  EXPECT_EQ(busflash::Bit_Rate_Of_Index(line.Baud_Index),
            common::updater::kBitRateChoices[static_cast<std::size_t>(c.baud_index)].bus_rate);

  // An empty port must come through as empty, but it is not expected to parse as a port argument.
  if (*c.port != '\0') {
    EXPECT_TRUE(busflash::Read_Port_Argument(line.Port_Name).ok()) << line.Port_Name;
  }
}

// Options 0 and 1 run both with and without read-back, option 2 only with it.
INSTANTIATE_TEST_SUITE_P(
    Choices, Contract,
    ::testing::Values(Choice{"ttyUSB0", 0, 0, true, true, true, true, true},
                      Choice{"ttyUSB0", 11, 1, false, true, false, false, false},
                      Choice{"slcan:/dev/ttyACM0@115200", 8, 2, true, false, false, true, true},
                      Choice{"can:can0", 7, 0, false, true, false, true, false},
                      Choice{"", 3, 1, true, true, true, false, false}));

}  // namespace
