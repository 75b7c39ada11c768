#include "converter_memory.h"

namespace busflash::sim {

const Memory_Area* Area_Holding(std::uint32_t address, std::uint32_t count) {
  const std::uint64_t end = std::uint64_t{address} + count;
  for (const Memory_Area& area : kWritableAreas) {
    if (address >= area.first && end <= area.end) return &area;
  }
  return nullptr;
}

const Memory_Area* Area_Named(std::string_view name) {
  for (const Memory_Area& area : kWritableAreas) {
    if (area.name == name) return &area;
  }
  return nullptr;
}

Converter_Memory::Converter_Memory(std::uint32_t protection_word)
    : bytes_(kMemoryEnd, 0xFF), written_(kMemoryEnd, false) {
  for (std::uint32_t i = 0; i < 4; ++i) {
    bytes_[kProtectionWordArea.first + i] = static_cast<std::uint8_t>(protection_word >> (24 - 8 * i));
  }
}

void Converter_Memory::Write(std::uint32_t address, std::span<const std::uint8_t> data) {
  for (std::size_t i = 0; i < data.size() && address + i < kMemoryEnd; ++i) {
    bytes_[address + i] = data[i];
    written_[address + i] = true;
  }
}

std::uint32_t Converter_Memory::Protection_Word() const {
  std::uint32_t word = 0;
  for (std::uint32_t i = 0; i < 4; ++i) word = (word << 8) | bytes_[kProtectionWordArea.first + i];
  return word;
}

std::uint32_t Converter_Memory::Little_Endian_32(std::uint32_t address) const {
  std::uint32_t value = 0;
  for (std::uint32_t i = 4; i-- > 0;) value = (value << 8) | bytes_[address + i];
  return value;
}

bool Converter_Memory::Any_Written(const Memory_Area& area) const {
  for (std::uint32_t a = area.first; a < area.end; ++a) {
    if (written_[a]) return true;
  }
  return false;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> Converter_Memory::Written_Runs(const Memory_Area& area) const {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  for (std::uint32_t a = area.first; a < area.end; ++a) {
    if (!written_[a]) continue;
    if (!runs.empty() && runs.back().second + 1 == a) {
      runs.back().second = a;
    } else {
      runs.emplace_back(a, a);
    }
  }
  return runs;
}

std::string Converter_Memory::Area_Contents(const Memory_Area& area) const {
  std::uint32_t end = area.first;
  for (std::uint32_t a = area.first; a < area.end; ++a) {
    if (written_[a]) end = a + 1;
  }
  return std::string(bytes_.begin() + area.first, bytes_.begin() + end);
}

}  // namespace busflash::sim
