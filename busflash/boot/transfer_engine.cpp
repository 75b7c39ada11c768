/*
 * Sends and fetches the converter's memory over a CAN channel in blocks of kBlockSize, on the
 * caller's thread. Write_Area and Read_Range walk the addresses and pass each block to Write_At or
 * Read_At, while Read_Word and Write_Word pass them a single request. Both helpers build the
 * request once and hand it to Ask, which repeats it until it is answered, the channel stops or
 * fails, or the tries run out. Ended then turns the channel's state into the Failure that travels
 * back up unchanged. A transfer that fails halfway returns no partial result, though blocks
 * already written stay sent.
 */
#include "busflash/boot/transfer_engine.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace busflash {

// The protection word leaves the switch by break, so the final return serves it and gives the
// function a value on every path.
std::uint32_t Word_Address(Memory_Word word) {
  switch (word) {
    case Memory_Word::kProjectHeader:
      return kProjectAddress;
    case Memory_Word::kFirmwareInformation:
      return kFirmwareInfoAddress;
    case Memory_Word::kProtectionWord:
      break;
  }
  return kProtectionAddress;
}

std::string_view Word_Name(Memory_Word word) {
  switch (word) {
    case Memory_Word::kProjectHeader:
      return "project header";
    case Memory_Word::kFirmwareInformation:
      return "firmware information";
    case Memory_Word::kProtectionWord:
      break;
  }
  return "protection word";
}

std::optional<Failure> Area_Refusal(Area area, std::uintmax_t size) {
  // An empty file would overwrite the area's first block with zeros; one too
  // long would run into the next area or the protection word.
  if (size == 0) return Failure{Failure_Kind::kFileRefused, "the file is empty; nothing was sent"};
  if (size <= Largest_File(area)) return std::nullopt;
  return Failure{Failure_Kind::kFileRefused, std::to_string(size) + " bytes do not fit the " + Area_Name(area) +
                                                 " area (at most " + std::to_string(Largest_File(area)) +
                                                 " bytes); nothing was sent"};
}

// A negative max_tries becomes 0, which Ask takes as no limit. The channel is held by reference
// only, so it must outlive the engine.
Transfer_Engine::Transfer_Engine(Can_Channel& channel, int max_tries)
    : channel_(channel), dialogue_(channel), max_tries_(std::max(0, max_tries)) {}

Failure Transfer_Engine::Ended(std::string_view what, std::uint32_t address, int tries, bool block) const {
  const std::string name(what);
  // A stop is tested before a port failure, so a transfer that was stopped is reported as stopped
  // even if the port has failed as well.
  if (channel_.Stopped() || channel_.Stop_Requested()) return {Failure_Kind::kStopped, "the " + name + " was stopped"};
  if (channel_.Port_Failed()) {
    return {Failure_Kind::kPortLost, "the " + name + " stopped, the port failed: " + channel_.Port_Error()};
  }
  const std::string times = std::to_string(tries) + " times in a row";
  if (block)
    return {Failure_Kind::kTransfer,
            "the " + name + " stopped: the block at " + Hex_Address(address) + " failed " + times};
  return {Failure_Kind::kTransfer, "the " + name + " at " + Hex_Address(address) + " failed " + times};
}

template <typename Attempt>
Update_Status Transfer_Engine::Ask(std::string_view what, std::uint32_t address, bool block, bool retry_pause,
                                   Attempt attempt) {
  for (int tries = 1;; ++tries) {
    // An orderly stop lets the request that is under way end, and sends no
    // other.
    if (channel_.Stop_Requested()) return Ended(what, address, tries - 1, block);
    // An answered request counts as success even when a stop came in meanwhile; in a transfer, the
    // next block's Ask then sees the stop before it sends.
    if (attempt()) return Update_Status::Ok();
    // With max_tries_ 3 the third failure in a row gives up; with 0 this stays false and only the
    // channel can end the loop.
    const bool give_up = max_tries_ > 0 && tries >= max_tries_;
    if (channel_.Stopped() || channel_.Stop_Requested() || channel_.Port_Failed() || give_up) {
      return Ended(what, address, tries, block);
    }
    // Reached only when another try follows. A stop requested during the pause is caught at the
    // top of the loop.
    if (retry_pause) channel_.Clock().Sleep(channel_.Timing().retry_pause);
  }
}

Update_Result<std::vector<std::uint8_t>> Transfer_Engine::Read_At(std::string_view what, std::uint32_t address,
                                                                  std::uint32_t count, bool block) {
  std::optional<std::vector<std::uint8_t>> reply;
  const std::string request = Read_Request(0, address, count);
  const Update_Status read = Ask(what, address, block, true, [&] {
    // Each try replaces the reply, and a request that could not be sent is not waited for.
    reply = dialogue_.Send_Message(request).ok() ? dialogue_.Receive_Data(static_cast<int>(count)) : std::nullopt;
    return reply.has_value();
  });
  if (!read) return read.error();
  // Read_Range appends the blocks one after another, so a block of any other length would shift
  // the bytes after it.
  reply->resize(count);
  return std::move(*reply);
}

Update_Status Transfer_Engine::Write_At(std::string_view what, std::uint32_t address, std::uint8_t command,
                                        std::span<const std::uint8_t> data, bool block) {
  // A request that is asked again goes as it went: the same bytes.
  const std::string request = Write_Request(0, address, command, data);
  return Ask(what, address, block, false,
             [&] { return dialogue_.Send_Message(request).ok() && dialogue_.Receive_Ack(); });
}

Update_Result<Firmware_Figures> Transfer_Engine::Write_Area(Area area, std::span<const std::uint8_t> bytes,
                                                            const Progress_Observer& progress) {
  if (std::optional<Failure> refused = Area_Refusal(area, bytes.size())) return *refused;
  const std::string what = std::string(Area_Name(area)) + " write";
  const std::uint32_t start = Area_Address(area);
  Firmware_Figures figures{start, start + static_cast<std::uint32_t>(bytes.size()), 0};
  int blocks = 0;
  // The end is the start plus the size, and it is included: 100 bytes go as blocks at offsets 0
  // and 64, 128 bytes as blocks at 0, 64 and 128, the last all zeros.
  for (std::uint32_t address = start; address <= figures.end; address += kBlockSize) {
    std::array<std::uint8_t, kBlockSize> block{};
    // In that extra block the offset equals the size, so nothing is copied and the block keeps its
    // zeros. Zeros used as filling leave byte_sum unchanged.
    const std::size_t offset = std::min<std::size_t>(address - start, bytes.size());
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                std::min<std::size_t>(kBlockSize, bytes.size() - offset), block.begin());
    for (const std::uint8_t byte : block) figures.byte_sum += byte;
    if (Update_Status sent = Write_At(what, address, kAreaWriteCommand, block, true); !sent) return sent.error();
    ++blocks;
    // The address reported is already the next block's, so after the last block it lies above the
    // end.
    if (progress) progress({address + kBlockSize, start, figures.end, blocks});
  }
  return figures;
}

Update_Result<std::vector<std::uint8_t>> Transfer_Engine::Read_Range(std::uint32_t start, std::uint32_t size,
                                                                     std::string_view what,
                                                                     const Progress_Observer& progress) {
  // A range past the top of the address space would wrap to address 0.
  if (size == 0 || size - 1 > std::numeric_limits<std::uint32_t>::max() - start) {
    return Failure{Failure_Kind::kOutOfArea, "the " + std::string(what) + " of " + std::to_string(size) + " bytes at " +
                                                 Hex_Address(start) + " reaches no memory"};
  }
  // Blocks go while their address is not above the end: the last one holds
  // the range's last byte.
  const std::uint32_t end = start + (size - 1);
  std::vector<std::uint8_t> bytes;
  // The last block may overshoot the size by up to 63 bytes; the extra room avoids a reallocation
  // before the tail is cut off.
  bytes.reserve(static_cast<std::size_t>(size) + kBlockSize);
  int blocks = 0;
  // The first test ends a read that reaches the top of memory: from 0xFFFFFFC0 with size 64, the
  // next address wraps to 0, which is below the start.
  for (std::uint32_t address = start; address >= start && address <= end; address += kBlockSize) {
    const Update_Result<std::vector<std::uint8_t>> block = Read_At(what, address, kBlockSize, true);
    if (!block) return block.error();
    bytes.insert(bytes.end(), block->begin(), block->end());
    ++blocks;
    if (progress) progress({address + kBlockSize, start, end, blocks});
  }
  // Cuts what the last block brought beyond the range: 100 bytes arrive as 128 and lose 28.
  bytes.resize(size);
  return bytes;
}

Update_Result<std::vector<std::uint8_t>> Transfer_Engine::Read_Word(Memory_Word word) {
  return Read_At(std::string(Word_Name(word)) + " read", Word_Address(word), kWordReadSize, false);
}

Update_Status Transfer_Engine::Write_Word(Memory_Word word, std::span<const std::uint8_t> data) {
  const std::string what = std::string(Word_Name(word)) + " write";
  // A request carries what one block holds.
  if (data.size() > kBlockSize) {
    return Failure{Failure_Kind::kFileRefused, "the " + what + " of " + std::to_string(data.size()) +
                                                   " bytes does not fit one request; nothing was sent"};
  }
  // The project header goes with the command Write_Area uses for its blocks; the other two words
  // take kWordWriteCommand.
  const std::uint8_t command = word == Memory_Word::kProjectHeader ? kAreaWriteCommand : kWordWriteCommand;
  return Write_At(what, Word_Address(word), command, data, false);
}

}  // namespace busflash
