/*
 * Stores the simulated flash in pages created on the first store, with a written flag beside each
 * byte. Preset and Write both store data, but Write alone sets the flags, and the report functions
 * build on those flags through Written_Runs. Reading a page that does not exist gives 0xFF without
 * creating it.
 */
#include "converter_memory.h"

namespace busflash::sim {

const Memory_Area* Area_Holding(std::uint32_t address, std::uint32_t count) {
  // Computed in 64 bits so that an address near the top of the 32-bit range cannot wrap round and
  // seem to fit.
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

Converter_Memory::Converter_Memory(std::uint32_t protection_word) : pages_(kMemoryEnd / kPageSize) {
  // The word the converter was made with; it counts as never written.
  std::uint8_t word[4];
  for (std::uint32_t i = 0; i < 4; ++i) word[i] = static_cast<std::uint8_t>(protection_word >> (24 - 8 * i));
  Preset(kProtectionWordArea.first, word);
}

Converter_Memory::Page& Converter_Memory::Page_At(std::uint32_t address) {
  std::unique_ptr<Page>& page = pages_[address / kPageSize];
  if (!page) {
    page = std::make_unique<Page>();
    page->bytes.fill(0xFF);
    page->written.fill(false);
  }
  return *page;
}

// The address must lie below kMemoryEnd, as the page index is not checked.
std::uint8_t Converter_Memory::At(std::uint32_t address) const {
  const std::unique_ptr<Page>& page = pages_[address / kPageSize];
  return page ? page->bytes[address % kPageSize] : std::uint8_t{0xFF};
}

bool Converter_Memory::Written(std::uint32_t address) const {
  const std::unique_ptr<Page>& page = pages_[address / kPageSize];
  return page && page->written[address % kPageSize];
}

void Converter_Memory::Preset(std::uint32_t address, std::span<const std::uint8_t> data) {
  for (std::size_t i = 0; i < data.size() && address + i < kMemoryEnd; ++i) {
    const auto at = static_cast<std::uint32_t>(address + i);
    Page_At(at).bytes[at % kPageSize] = data[i];
  }
}

// Bytes that would fall at or past kMemoryEnd are left out without notice.
void Converter_Memory::Write(std::uint32_t address, std::span<const std::uint8_t> data) {
  for (std::size_t i = 0; i < data.size() && address + i < kMemoryEnd; ++i) {
    const auto at = static_cast<std::uint32_t>(address + i);
    Page& page = Page_At(at);
    page.bytes[at % kPageSize] = data[i];
    page.written[at % kPageSize] = true;
  }
}

std::uint32_t Converter_Memory::Protection_Word() const {
  std::uint32_t word = 0;
  for (std::uint32_t i = 0; i < 4; ++i) word = (word << 8) | At(kProtectionWordArea.first + i);
  return word;
}

std::uint32_t Converter_Memory::Little_Endian_32(std::uint32_t address) const {
  std::uint32_t value = 0;
  for (std::uint32_t i = 4; i-- > 0;) value = (value << 8) | At(address + i);
  return value;
}

bool Converter_Memory::Any_Written(const Memory_Area& area) const {
  return !Written_Runs(area).empty();
}

// Walks the area in address order and joins neighbours, so writes to 0x8000-0x807F and
// 0x8080-0x80FF form one run.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Converter_Memory::Written_Runs(const Memory_Area& area) const {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  for (std::uint32_t a = area.first; a < area.end; ++a) {
    if (!pages_[a / kPageSize]) {
      // Moves to the last byte of the missing page, and the loop's increment then enters the next
      // page: 0x8000 becomes 0x8FFF, then 0x9000.
      a = (a / kPageSize + 1) * kPageSize - 1;
      continue;
    }
    if (!Written(a)) continue;
    if (!runs.empty() && runs.back().second + 1 == a) {
      runs.back().second = a;
    } else {
      runs.emplace_back(a, a);
    }
  }
  return runs;
}

// Preset bytes ahead of the last written one are included with their stored values.
std::string Converter_Memory::Area_Contents(const Memory_Area& area) const {
  const auto runs = Written_Runs(area);
  if (runs.empty()) return {};
  std::string contents;
  for (std::uint32_t a = area.first; a <= runs.back().second; ++a) contents += static_cast<char>(At(a));
  return contents;
}

}  // namespace busflash::sim
