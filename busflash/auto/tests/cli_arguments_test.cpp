#include "busflash/auto/cli_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace busflash {
namespace {

using Args = std::vector<std::string>;

TEST(Parse_Cli_Arguments, Takes_Options_Anywhere_And_Keeps_Negative_Numbers) {
  const auto parsed = Parse_Cli_Arguments(
      Args{"--max-tries", "5", "ttyUSB0", "-1", "--time-scale=0.05", "FW", "NO", "NO", "NO", "fw.bin", "p.bin"});
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(parsed->action, Cli_Arguments::Action::kRun);
  EXPECT_EQ(parsed->max_tries, 5);
  EXPECT_DOUBLE_EQ(parsed->time_scale, 0.05);
  EXPECT_EQ(parsed->updater_arguments, (Args{"ttyUSB0", "-1", "FW", "NO", "NO", "NO", "fw.bin", "p.bin"}));
}

TEST(Parse_Cli_Arguments, Defaults_And_Double_Dash) {
  const auto parsed = Parse_Cli_Arguments(Args{"--", "--odd-port", "8", "FW"});
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(parsed->max_tries, kDefaultMaxTries);
  EXPECT_DOUBLE_EQ(parsed->time_scale, 1.0);
  EXPECT_EQ(parsed->updater_arguments, (Args{"--odd-port", "8", "FW"}));
}

TEST(Parse_Cli_Arguments, Help_And_Port_List_Need_No_Updater_Arguments) {
  EXPECT_EQ(Parse_Cli_Arguments(Args{"--help"})->action, Cli_Arguments::Action::kHelp);
  EXPECT_EQ(Parse_Cli_Arguments(Args{"-h"})->action, Cli_Arguments::Action::kHelp);
  EXPECT_EQ(Parse_Cli_Arguments(Args{"--list-ports"})->action, Cli_Arguments::Action::kListPorts);
  EXPECT_EQ(Parse_Cli_Arguments(Args{"--list-ports", "--help"})->action, Cli_Arguments::Action::kHelp);
}

TEST(Parse_Cli_Arguments, Refuses_What_It_Cannot_Use) {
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

TEST(Parse_Cli_Arguments, The_Time_Scale_Bounds_Are_Accepted) {
  EXPECT_DOUBLE_EQ(Parse_Cli_Arguments(Args{"--time-scale=0.001", "p"})->time_scale, 0.001);
  EXPECT_DOUBLE_EQ(Parse_Cli_Arguments(Args{"--time-scale=1000", "p"})->time_scale, 1000);
}

TEST(Parse_Cli_Arguments, Zero_Tries_Means_Unlimited_And_Hex_Is_Read) {
  EXPECT_EQ(Parse_Cli_Arguments(Args{"--max-tries=0", "p"})->max_tries, 0);
  EXPECT_EQ(Parse_Cli_Arguments(Args{"--max-tries=0x10", "p"})->max_tries, 16);
}

}  // namespace
}  // namespace busflash
