/*
 * Keeps one bit rate per port argument in a small text file: a header line, then one line per
 * port, most recent first. Recall and Remember each read the file afresh through Read_Entries, so
 * nothing is cached between calls, and Remember writes the whole list back in one replacement. The
 * environment decides where the default file lies and can also supply a configured bit rate, which
 * passes through the same strict parser as the rates in the file.
 */
#include "busflash/auto/bit_rate_memory.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/atomic_file.h"
#include "common/updater_contract.h"

namespace busflash {
namespace {

// The first line of the file: the program and the form of what follows.
constexpr std::string_view kHeader = "busflash bit rates 1";
constexpr std::size_t kLongestLine = 4096;
constexpr std::size_t kPortsKept = 32;

std::optional<std::uint32_t> Bit_Rate_Of(std::string_view digits) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be digits that fit 32 bits: "500000" gives 500000, while "500000x" stops
  // short of the end, "-1" has a sign that an unsigned parse does not take, and "4294967296"
  // overflows. Zero is refused as no usable rate.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() || value == 0) {
    return std::nullopt;
  }
  return value;
}

using Entry = std::pair<std::uint32_t, std::string>;

// "<bit rate> <port argument>" a line; the port argument is the rest of the
// line, blanks and all. Lines that say anything else are passed over.
std::vector<Entry> Read_Entries(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  // A file that cannot be opened, an empty one and one with another first line all give no
  // entries. The next Remember then writes a fresh list over it.
  if (!in || !std::getline(in, line) || line != kHeader) return {};
  std::vector<Entry> entries;
  // Only accepted lines count towards the limit, so damaged lines do not use up places.
  while (std::getline(in, line) && entries.size() < kPortsKept) {
    if (line.size() > kLongestLine) continue;
    // Splits at the first blank only: "500000 my port" gives the rate 500000 and the port "my
    // port". A line that ends right after that blank names no port and is skipped.
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos || blank + 1 == line.size()) continue;
    const std::optional<std::uint32_t> rate = Bit_Rate_Of(std::string_view(line).substr(0, blank));
    if (rate) entries.emplace_back(*rate, line.substr(blank + 1));
  }
  return entries;
}

}  // namespace

std::optional<std::filesystem::path> Default_Bit_Rate_Memory_File() {
  std::filesystem::path state;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg == '/') {
    state = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    state = std::filesystem::path(home) / ".local" / "state";
  } else {
    return std::nullopt;
  }
  return state / common::updater::kProgram / kBitRateMemoryName;
}

std::shared_ptr<const Bit_Rate_Memory> Default_Bit_Rate_Memory() {
  const std::optional<std::filesystem::path> file = Default_Bit_Rate_Memory_File();
  return file ? std::make_shared<const Bit_Rate_Memory>(*file) : nullptr;
}

std::optional<std::uint32_t> Configured_Bit_Rate() {
  // getenv needs a terminated name; the temporary string provides it until the call returns.
  const char* text = std::getenv(std::string(common::updater::kConfiguredBitRateVariable).c_str());
  if (text == nullptr) return std::nullopt;
  return Bit_Rate_Of(text);
}

std::optional<std::uint32_t> Bit_Rate_Memory::Recall(std::string_view port_argument) const {
  // The first match is the most recent one, as Remember puts new entries in front.
  for (const auto& [rate, port] : Read_Entries(file_)) {
    if (port == port_argument) return rate;
  }
  return std::nullopt;
}

common::Status Bit_Rate_Memory::Remember(std::string_view port_argument, std::uint32_t bit_rate) const {
  // A port argument that would break its line is not kept.
  if (port_argument.empty() || port_argument.find_first_of("\r\n") != std::string_view::npos ||
      port_argument.size() > kLongestLine) {
    return common::Status::Ok();
  }
  std::vector<Entry> entries = Read_Entries(file_);
  // Removing the old entry first keeps one line per port and lets the new one move to the front.
  std::erase_if(entries, [port_argument](const Entry& entry) { return entry.second == port_argument; });
  entries.insert(entries.begin(), Entry{bit_rate, std::string(port_argument)});
  // With 32 other ports in the list the insertion makes 33, and the one at the back, remembered
  // longest ago, drops out.
  if (entries.size() > kPortsKept) entries.resize(kPortsKept);
  std::string text = std::string(kHeader) + "\n";
  for (const auto& [rate, port] : entries) text += std::to_string(rate) + " " + port + "\n";
  std::error_code ec;
  // A folder that already exists sets no error here.
  std::filesystem::create_directories(file_.parent_path(), ec);
  if (ec) return common::Error{file_.parent_path().string() + ": " + ec.message()};
  return common::Write_File_Atomically(file_, text);
}

}  // namespace busflash
