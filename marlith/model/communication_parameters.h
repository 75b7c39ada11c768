#pragma once
// The three settings of a configuration that are not per frame, kept in
// "ParGen.xml" inside the configuration folder.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "marlith/texts/text_table.h"

namespace marlith {

struct Communication_Parameters {
  // Code of the CAN bit rate, an index into kCanBaudrateTexts; may hold any
  // number read from a hand-edited file.
  int CAN_BAUDRATE = 9;
  // PROFIBUS DP station address exactly as typed; checked only on confirm.
  std::string PROFIBUS_ID_Device = "10";
  bool PROFIBUS_GDS_CAN_Mapping = false;
};

inline constexpr int kCanBaudrateCount = 10;

// Entries of the CAN bit-rate list, by code (fixed texts, not translated).
inline constexpr std::array<std::string_view, kCanBaudrateCount> kCanBaudrateTexts = {
    "10K", "20K", "50K", "62.5K", "100K", "125K", "250K", "500K", "800K", "1000K"};

// The list entry a code selects, or -1 (no entry) for a code outside 0..9.
int Can_Baudrate_List_Index(int code);

// Bit rate in bit/s that the converter uses for a code: codes other than
// 0..8 (negative ones included) mean 1000000.
std::uint32_t Can_Bit_Rate(int code);

// The code whose bit rate that is (9 for 1000000), nullopt for a bit rate
// outside the table.
std::optional<int> Can_Baudrate_Code(std::uint32_t bit_rate);

// The file's values, or nullopt when the file does not exist. Each value is
// read on its own; a missing element takes its default. A file that is not
// well-formed XML is an error naming the file and the parser's message.
common::Result<std::optional<Communication_Parameters>> Read_Communication_Parameters_File(
    const std::filesystem::path& file_pargen);

// As above, with the defaults for a missing file.
common::Result<Communication_Parameters> Read_Communication_Parameters(
    const std::filesystem::path& file_pargen);

// The confirm-time check: text 416 when the station address does not convert
// to 1..125, nullopt when the parameters may be saved.
std::optional<std::string> Controllo_Dati(const Communication_Parameters& params,
                                          const Text_Table& texts);

// Replaces the file atomically with the root, its three elements in the fixed
// order and the version comment after the root.
[[nodiscard]] common::Status Write_Communication_Parameters(
    const std::filesystem::path& file_pargen, const Communication_Parameters& params);

}  // namespace marlith
