#pragma once
// The converter's flash as its boot-loader sees it: 512 KiB of which the
// firmware area, the project area, the protection word and the firmware
// information block may be written; every byte never written reads 0xFF.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace busflash::sim {

struct Memory_Area {
  std::string_view name;
  std::uint32_t first;
  std::uint32_t end;  // one past the last byte
  // The write command the boot-loader takes for this area.
  std::uint8_t write_command;
};

inline constexpr Memory_Area kFirmwareArea{"firmware", 0x8000, 0x67800, 0x02};
inline constexpr Memory_Area kProjectArea{"project", 0x67800, 0x78000, 0x02};
inline constexpr Memory_Area kProtectionWordArea{"protection_word", 0x78000, 0x78004, 0x0B};
inline constexpr Memory_Area kFirmwareInfoArea{"firmware_info", 0x78100, 0x7810C, 0x0B};
inline constexpr Memory_Area kWritableAreas[] = {kFirmwareArea, kProjectArea, kProtectionWordArea,
                                                 kFirmwareInfoArea};

// Reads are served from the firmware area's start to the end of the flash.
inline constexpr std::uint32_t kReadableFirst = 0x8000;
inline constexpr std::uint32_t kMemoryEnd = 0x80000;

// The writable area that holds the whole range, or nullptr.
const Memory_Area* Area_Holding(std::uint32_t address, std::uint32_t count);

// Looks an area up by its name ("firmware", "project", ...).
const Memory_Area* Area_Named(std::string_view name);

class Converter_Memory {
 public:
  explicit Converter_Memory(std::uint32_t protection_word);

  std::uint8_t At(std::uint32_t address) const;
  void Write(std::uint32_t address, std::span<const std::uint8_t> data);
  // What the converter held before the updater came: stored, but counted as
  // never written.
  void Preset(std::uint32_t address, std::span<const std::uint8_t> data);

  // Most significant byte first, as the boot-loader keeps it.
  std::uint32_t Protection_Word() const;
  // Least significant byte first, as the firmware information is kept.
  std::uint32_t Little_Endian_32(std::uint32_t address) const;
  bool Any_Written(const Memory_Area& area) const;

  // Runs of written bytes inside the area, as first and last address.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Written_Runs(const Memory_Area& area) const;
  // The area's bytes from its start to its last written byte (unwritten gaps
  // read 0xFF); empty when nothing was written there.
  std::string Area_Contents(const Memory_Area& area) const;

 private:
  // Flash is kept in pages made on first use, so that a simulator starts,
  // and reports, in no time whatever the size of the flash.
  static constexpr std::uint32_t kPageSize = 4096;
  struct Page {
    std::array<std::uint8_t, kPageSize> bytes;
    std::array<bool, kPageSize> written;
  };
  Page& Page_At(std::uint32_t address);
  bool Written(std::uint32_t address) const;

  std::vector<std::unique_ptr<Page>> pages_;
};

}  // namespace busflash::sim
