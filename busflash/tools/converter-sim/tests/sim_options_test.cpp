/*
 * Checks how the simulator's command line turns into settings and how mistakes in it are reported.
 * The tests pass argument lists straight to Parse_Sim_Options and compare the fields of the
 * result, without starting a simulator. A refused list comes back as an error whose message names
 * the option. Preset files take a second step: parsing succeeds first, then Load_Presets reads the
 * files into the same options object.
 */
#include "sim_options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

using busflash::sim::Parse_Sim_Options;
using busflash::sim::Request_Kind;

TEST(Sim_Options, FaultsTakeTheirCountsAndNumbersFollowTheIntegerRule) {
  // Numbers may be decimal, or hexadecimal after 0x or $: 0x1E848 is 125000, and 32785 is 0x8011.
  // An option's value may follow as the next argument or after an equals sign.
  const auto options = Parse_Sim_Options({"--protection", "$12345678", "--can-rate=0x1E848", "--drop-reply",
                                          "write:3", "--drop-reply", "read:2", "--drop-count", "0",
                                          "--corrupt-reply", "identify:1", "--readback-flip", "0x8010",
                                          "--readback-flip", "32785", "--hangup-after", "7", "--dump-area",
                                          "project", "p.bin", "--memory-out", "m.txt", "--reply-delay", "0",
                                          "--strict", "--quiet", "--absent"});
  ASSERT_TRUE(options.ok()) << options.error().message;
  const auto& converter = options->settings.converter;
  EXPECT_EQ(converter.protection_word, 0x12345678u);
  EXPECT_EQ(converter.application_rate, 125000u);
  ASSERT_EQ(converter.drops.size(), 2u);
  EXPECT_EQ(converter.drops[0].kind, Request_Kind::Write);
  EXPECT_EQ(converter.drops[0].first, 3u);
  // The count comes after both rules on the command line and still reaches the first, so its
  // position must not matter to rules already given.
  EXPECT_EQ(converter.drops[0].times, 0u) << "the count applies to every drop rule";
  EXPECT_EQ(converter.drops[1].kind, Request_Kind::Read);
  ASSERT_EQ(converter.corruptions.size(), 1u);
  // No count is given for corrupted replies, so this is the default of one.
  EXPECT_EQ(converter.corruptions[0].times, 1u);
  EXPECT_EQ(converter.readback_flips, (std::vector<std::uint32_t>{0x8010, 0x8011}));
  EXPECT_EQ(converter.hangup_after, 7u);
  ASSERT_EQ(options->dumps.size(), 1u);
  EXPECT_EQ(options->dumps[0].area->name, "project");
  EXPECT_EQ(options->dumps[0].file, "p.bin");
  EXPECT_EQ(options->memory_out, "m.txt");
  EXPECT_EQ(options->reply_delay_ms, 0);
  EXPECT_TRUE(options->strict && options->quiet && !options->settings.converter_present);
}

TEST(Sim_Options, ProtectionWordCoversAllThirtyTwoBits) {
  // The largest 32-bit value must survive, which a signed 32-bit conversion would not allow;
  // 0x100000000 is among the refused values below. Zero is a valid word here, unlike for
  // --can-rate.
  EXPECT_EQ(Parse_Sim_Options({"--protection", "0xFFFFFFFF"})->settings.converter.protection_word, 0xFFFFFFFFu);
  EXPECT_EQ(Parse_Sim_Options({"--protection", "0"})->settings.converter.protection_word, 0u);
}

TEST(Sim_Options, CanPutsTheConverterOnAnInterface) {
  // The bit rate and the reply faults belong to the converter, so they combine with --can; options
  // about the adapter or its line are refused with it below.
  const auto options = Parse_Sim_Options({"--can", "vcan0", "--can-rate", "125000", "--drop-reply", "read:2"});
  ASSERT_TRUE(options.ok()) << options.error().message;
  EXPECT_EQ(options->can_interface, "vcan0");
  EXPECT_FALSE(Parse_Sim_Options({})->can_interface.has_value());
}

TEST(Sim_Options, BusTrafficTakesIdentifierLengthPeriodAndFlags) {
  // The fields are identifier, length, period in milliseconds and optional flags, x for extended
  // and r for remote, written together as xr when both apply. The identifier 2015 is decimal for
  // 0x7DF.
  const auto options = Parse_Sim_Options({"--bus-traffic", "0x123:8:20", "--bus-traffic=0x18FF0001:3:50:x",
                                          "--bus-traffic", "2015:2:100:r", "--bus-traffic", "0x1FFFFFFF:0:1:xr"});
  ASSERT_TRUE(options.ok()) << options.error().message;
  const struct {
    std::uint32_t id;
    std::uint8_t length;
    bool remote;
    std::chrono::milliseconds period;
  } expected[] = {{0x123, 8, false, std::chrono::milliseconds(20)},
                  {0x18FF0001 | busflash::sim::kExtendedMark, 3, false, std::chrono::milliseconds(50)},
                  {0x7DF, 2, true, std::chrono::milliseconds(100)},
                  {0x1FFFFFFF | busflash::sim::kExtendedMark, 0, true, std::chrono::milliseconds(1)}};
  const auto& traffic = options->settings.bus_traffic;
  // The loop runs to the size of traffic but also indexes expected, so a mismatch has to end the
  // test here.
  ASSERT_EQ(traffic.size(), std::size(expected));
  for (std::size_t i = 0; i < traffic.size(); ++i) {
    EXPECT_EQ(traffic[i].id, expected[i].id) << i;
    EXPECT_EQ(traffic[i].length, expected[i].length) << i;
    EXPECT_EQ(traffic[i].remote, expected[i].remote) << i;
    EXPECT_EQ(traffic[i].period, expected[i].period) << i;
  }
}

TEST(Sim_Options, MistakesAreRefusedWithTheOptionNamed) {
  // The option at fault stands first in each row, because the check below looks for that name in
  // the message. Several values sit just past a limit: 0x800 needs more than 11 bits, 0x20000000
  // more than 29, and a length of 9 exceeds the 8 data bytes of a classic CAN frame.
  const std::vector<std::vector<std::string>> bad = {
      {"--drop-reply", "write"},
      {"--drop-reply", "erase:1"},
      {"--drop-reply", "read:0"},
      {"--corrupt-reply", "read:x"},
      {"--can-rate", "0"},
      {"--can-rate", "fast"},
      {"--protection", "0x100000000"},
      {"--readback-flip", "0x7FFF"},
      {"--readback-flip", "0x80000"},
      {"--hangup-after", "0"},
      {"--dump-area", "boot", "x.bin"},
      {"--dump-area", "firmware"},
      {"--reply-delay", "-1"},
      {"--memory-out"},
      {"--strict=1"},
      {"--frobnicate"},
      {"--can"},
      // The converter on a CAN interface has no adapter and no line.
      {"--protocol", "slcan", "--can", "vcan0"},
      {"--hangup-after", "3", "--can", "vcan0"},
      {"--slcan-time-stamps", "--can", "vcan0"},
      {"--bus-traffic", "0x123:8:20", "--can", "vcan0"},
      {"--bus-traffic", "0x800:8:20"},
      {"--bus-traffic", "0x20000000:8:20:x"},
      {"--bus-traffic", "0x123:9:20"},
      {"--bus-traffic", "0x123:8:0"},
      {"--bus-traffic", "0x123:8"},
      {"--bus-traffic", "0x123:8:20:e"},
      {"--bus-traffic", "0x123:8:20:x:r"},
      {"--preset-firmware"},
      {"--preset-firmware-info", "1:2"},
      {"--preset-firmware-info", "1:2:x"},
  };
  for (const auto& arguments : bad) {
    const auto options = Parse_Sim_Options(arguments);
    ASSERT_FALSE(options.ok()) << arguments[0];
    // The name is cut at an equals sign, so --strict=1 is looked for as --strict. Without one,
    // find returns npos and substr keeps the whole argument.
    EXPECT_NE(options.error().message.find(arguments[0].substr(0, arguments[0].find('='))), std::string::npos)
        << options.error().message;
  }
}

TEST(Sim_Options, PresetsAreReadFromTheirFilesWithTheInformationGiven) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "sim_presets";
  std::filesystem::create_directories(folder);
  // The temporary stream closes at the end of this statement, so the three bytes are in the file
  // before Load_Presets reads it.
  std::ofstream(folder / "firmware.bin", std::ios::binary) << "ABC";
  auto options = Parse_Sim_Options(
      {"--preset-firmware", (folder / "firmware.bin").string(), "--preset-firmware-info", "0x8000:0x9000:$10"});
  ASSERT_TRUE(options.ok()) << options.error().message;
  ASSERT_TRUE(busflash::sim::Load_Presets(*options).ok());
  EXPECT_EQ(options->settings.converter.firmware, "ABC");
  EXPECT_EQ(options->settings.converter.firmware_info, (std::array<std::uint32_t, 3>{0x8000, 0x9000, 0x10}));
  // Parsing accepts a path to a file that does not exist; the failure appears only in
  // Load_Presets, whose message has to name the file.
  auto missing = Parse_Sim_Options({"--preset-project", (folder / "none.bin").string()});
  ASSERT_TRUE(missing.ok());
  const common::Status loaded = busflash::sim::Load_Presets(*missing);
  ASSERT_FALSE(loaded.ok());
  EXPECT_NE(loaded.error().message.find("none.bin"), std::string::npos);
  std::filesystem::remove_all(folder);
}

}  // namespace
