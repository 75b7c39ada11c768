#pragma once
// Where a search starts: the bit rate the updater last found a converter at
// on a port, kept per port argument in a small state file, and the
// configuration's bit rate that the configurator passes in the updater's
// environment.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "common/result.h"

namespace busflash {

// The state file's name, in the program's folder of the state home.
inline constexpr std::string_view kBitRateMemoryName = "bit-rates";

// $XDG_STATE_HOME/busflash/bit-rates (an XDG_STATE_HOME that is no absolute
// path counts as unset), else ~/.local/state/busflash/bit-rates; nothing
// without a home folder.
std::optional<std::filesystem::path> Default_Bit_Rate_Memory_File();

class Bit_Rate_Memory;
// The memory in the default file; null without a home folder.
std::shared_ptr<const Bit_Rate_Memory> Default_Bit_Rate_Memory();

// The configuration's CAN bit rate from common::updater::
// kConfiguredBitRateVariable, in bit/s; nothing when it is unset or not a
// whole number of bit/s.
std::optional<std::uint32_t> Configured_Bit_Rate();

class Bit_Rate_Memory {
 public:
  explicit Bit_Rate_Memory(std::filesystem::path file) : file_(std::move(file)) {}

  // The rate last remembered for `port_argument`. A file that is damaged or
  // no file of ours counts as empty.
  std::optional<std::uint32_t> Recall(std::string_view port_argument) const;
  // Remembers `bit_rate` for `port_argument`, most recent first; the file
  // is replaced atomically and keeps a few dozen ports.
  [[nodiscard]] common::Status Remember(std::string_view port_argument, std::uint32_t bit_rate) const;

  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
};

}  // namespace busflash
