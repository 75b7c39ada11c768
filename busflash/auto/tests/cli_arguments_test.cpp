/*
 * Checks how a list of argument strings becomes an action with its values, or an error that says
 * what was wrong. Without a subcommand the arguments that are not options are passed on in order
 * for the updater; with one they are taken as port, index and, for the reading commands, a file.
 * Options are picked out wherever they stand, and some are refused unless the subcommand they
 * belong to is present. The last test formats the summary of each subcommand for the help text.
 */
#include "busflash/auto/cli_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "busflash/auto/help_text.h"

namespace busflash {
namespace {

using Args = std::vector<std::string>;

// Both spellings of an option are mixed in, "--max-tries 5" and "--time-scale=0.05". The "-1"
// begins with a dash but is a number, so it has to stay in second place among the updater's
// arguments instead of being refused as an unknown option.
TEST(Parse_Cli_Arguments, Takes_Options_Anywhere_And_Keeps_Negative_Numbers) {
  const auto parsed = Parse_Cli_Arguments(
      Args{"--max-tries", "5", "ttyUSB0", "-1", "--time-scale=0.05", "FW", "NO", "NO", "NO", "fw.bin", "p.bin"});
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(parsed->action, Cli_Action::kRun);
  EXPECT_EQ(parsed->max_tries, 5);
  EXPECT_DOUBLE_EQ(parsed->time_scale, 0.05);
  EXPECT_EQ(parsed->updater_arguments, (Args{"ttyUSB0", "-1", "FW", "NO", "NO", "NO", "fw.bin", "p.bin"}));
}

// After "--" nothing is an option any more: "--odd-port" becomes the first updater argument, and
// the "--" itself is dropped.
TEST(Parse_Cli_Arguments, Defaults_And_Double_Dash) {
  const auto parsed = Parse_Cli_Arguments(Args{"--", "--odd-port", "8", "FW"});
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(parsed->max_tries, kDefaultMaxTries);
  EXPECT_DOUBLE_EQ(parsed->time_scale, 1.0);
  EXPECT_EQ(parsed->updater_arguments, (Args{"--odd-port", "8", "FW"}));
}

TEST(Parse_Cli_Arguments, Help_And_Port_List_Need_No_Updater_Arguments) {
  EXPECT_EQ(Parse_Cli_Arguments(Args{"--help"})->action, Cli_Action::kHelp);
  EXPECT_EQ(Parse_Cli_Arguments(Args{"-h"})->action, Cli_Action::kHelp);
  EXPECT_EQ(Parse_Cli_Arguments(Args{"--list-ports"})->action, Cli_Action::kListPorts);
  // Help wins even when another action was asked for first.
  EXPECT_EQ(Parse_Cli_Arguments(Args{"--list-ports", "--help"})->action, Cli_Action::kHelp);
}

TEST(Parse_Cli_Arguments, Refuses_What_It_Cannot_Use) {
  // No arguments at all is an error too. 0.0009 and 1000.5 lie just outside the accepted time
  // scales, "nan" would slip through a check that only asks whether a value is too small or too
  // large, and the last row has nine plain arguments where eight are the limit.
  const Args refused[] = {
      {},
      {"--max-tries"},
      {"--max-tries", "-2", "ttyUSB0"},
      {"--max-tries=many", "ttyUSB0"},
      {"--time-scale", "0", "ttyUSB0"},
      {"--time-scale", "-1", "ttyUSB0"},
      {"--time-scale", "nan", "ttyUSB0"},
      {"--time-scale", "0.5x", "ttyUSB0"},
      {"--time-scale", "0.0009", "ttyUSB0"},
      {"--time-scale", "1000.5", "ttyUSB0"},
      {"--verbose", "ttyUSB0"},
      {"a", "b", "c", "d", "e", "f", "g", "h", "i"},
  };
  for (const Args& args : refused) {
    EXPECT_FALSE(Parse_Cli_Arguments(args).ok()) << ::testing::PrintToString(args);
  }
}

// Both ends of the range belong to it; the values just beyond them are refused in the test above.
TEST(Parse_Cli_Arguments, The_Time_Scale_Bounds_Are_Accepted) {
  EXPECT_DOUBLE_EQ(Parse_Cli_Arguments(Args{"--time-scale=0.001", "p"})->time_scale, 0.001);
  EXPECT_DOUBLE_EQ(Parse_Cli_Arguments(Args{"--time-scale=1000", "p"})->time_scale, 1000);
}

// Zero is a valid count here although -2 is refused. The single "p" also shows that the parser
// does not insist on all eight updater arguments.
TEST(Parse_Cli_Arguments, Zero_Tries_Means_Unlimited_And_Hex_Is_Read) {
  EXPECT_EQ(Parse_Cli_Arguments(Args{"--max-tries=0", "p"})->max_tries, 0);
  EXPECT_EQ(Parse_Cli_Arguments(Args{"--max-tries=0x10", "p"})->max_tries, 16);
}

TEST(Parse_Cli_Arguments, A_Subcommand_Takes_Port_Index_And_File) {
  // An empty file stands for a subcommand that takes none. The index may be hexadecimal, 0x0B
  // being 11, and options may stand before the subcommand or after its last argument.
  const struct {
    Args args;
    Cli_Action action;
    const char* port;
    std::int32_t index;
    const char* file;
    bool json;
  } cases[] = {
      {{"identify", "ttyUSB0", "0"}, Cli_Action::kIdentify, "ttyUSB0", 0, "", false},
      {{"--json", "identify", "slcan:ttyACM0", "8"}, Cli_Action::kIdentify, "slcan:ttyACM0", 8, "", true},
      {{"identify", "can:can0", "0x0B", "--json"}, Cli_Action::kIdentify, "can:can0", 11, "", true},
      {{"read-project", "ttyUSB0", "8", "backup.bin"}, Cli_Action::kReadProject, "ttyUSB0", 8, "backup.bin", false},
      {{"read-firmware", "ttyUSB0", "0", "fw.bin", "--time-scale", "0.5"},
       Cli_Action::kReadFirmware,
       "ttyUSB0",
       0,
       "fw.bin",
       false},
      {{"go-to-application", "ttyUSB0", "8"}, Cli_Action::kGoToApplication, "ttyUSB0", 8, "", false},
      {{"boot", "ttyUSB0", "3"}, Cli_Action::kBoot, "ttyUSB0", 3, "", false},
  };
  for (const auto& c : cases) {
    const auto parsed = Parse_Cli_Arguments(c.args);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    EXPECT_EQ(parsed->action, c.action);
    EXPECT_EQ(parsed->port, c.port);
    EXPECT_EQ(parsed->index, c.index);
    EXPECT_EQ(parsed->file, c.file);
    EXPECT_EQ(parsed->json, c.json);
  }
}

TEST(Parse_Cli_Arguments, A_Subcommand_Refuses_What_It_Cannot_Use) {
  // Each text is only a part of the expected message, so the rest of the wording can change
  // freely. An index of 0 means a search and is fine for boot, but listen refuses it, as it needs
  // one definite rate. An option that belongs to another subcommand is an error and is not
  // silently ignored, also when there is no subcommand at all.
  const struct {
    Args args;
    const char* says;
  } refused[] = {
      {{"identify", "ttyUSB0"}, "identify takes PORT INDEX"},
      {{"identify", "ttyUSB0", "0", "extra"}, "identify takes PORT INDEX"},
      {{"read-project", "ttyUSB0", "0"}, "read-project takes PORT INDEX FILE"},
      {{"read-firmware", "ttyUSB0", "0", ""}, "FILE is empty"},
      {{"boot", "ttyUSB0", "12"}, "INDEX must be 0 (search) or 1 to 11"},
      {{"boot", "ttyUSB0", "-1"}, "INDEX must be 0"},
      {{"boot", "ttyUSB0", "fast"}, "INDEX must be 0"},
      {{"--json", "boot", "ttyUSB0", "0"}, "--json belongs to identify"},
      {{"--json", "ttyUSB0", "0", "FW", "NO", "NO", "NO", "f", "p"}, "--json belongs to identify"},
      {{"listen", "slcan:ttyACM0", "0"}, "listen needs a bit rate: INDEX must be 1 to 11, not \"0\""},
      {{"listen", "slcan:ttyACM0", "12"}, "listen needs a bit rate"},
      {{"listen", "slcan:ttyACM0", "8", "--seconds", "0"}, "--seconds needs a whole number of seconds from 1"},
      {{"listen", "slcan:ttyACM0", "8", "--seconds=2.5"}, "--seconds needs a whole number"},
      {{"listen", "slcan:ttyACM0", "8", "--seconds=86401"}, "--seconds needs a whole number"},
      {{"--seconds", "3", "identify", "ttyUSB0", "0"}, "--seconds belongs to listen"},
      {{"--seconds", "3", "ttyUSB0", "0", "FW", "NO", "NO", "NO", "f", "p"}, "--seconds belongs to listen"},
  };
  for (const auto& c : refused) {
    const auto parsed = Parse_Cli_Arguments(c.args);
    // Ends the test here if the arguments were accepted, before the message of an error that does
    // not exist is asked for.
    ASSERT_FALSE(parsed.ok()) << ::testing::PrintToString(c.args);
    EXPECT_NE(parsed.error().message.find(c.says), std::string::npos) << parsed.error().message;
  }
}

TEST(Parse_Cli_Arguments, Listen_Takes_A_Known_Bit_Rate_Seconds_And_Json) {
  const auto parsed = Parse_Cli_Arguments(Args{"listen", "can:vcan0", "8", "--seconds", "2", "--json"});
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(parsed->action, Cli_Action::kListen);
  EXPECT_EQ(parsed->port, "can:vcan0");
  EXPECT_EQ(parsed->index, 8);
  EXPECT_EQ(parsed->listen_seconds, 2);
  EXPECT_TRUE(parsed->json);
  // Without --seconds the parser fills in the default itself, so the caller need not tell a
  // missing option from a given one.
  EXPECT_EQ(Parse_Cli_Arguments(Args{"listen", "slcan:ttyACM0", "1"})->listen_seconds, kDefaultListenSeconds);
}

TEST(Help, Each_Subcommand_Has_One_Line) {
  for (const Subcommand& subcommand : kSubcommands) {
    const std::string line = Help_Entry(subcommand.name, 2, 20, subcommand.summary);
    // Exactly one line break, the one that ends the entry: a summary that ran on to a second line
    // would fail here.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  }
}

}  // namespace
}  // namespace busflash
