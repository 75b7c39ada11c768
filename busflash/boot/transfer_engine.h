#pragma once
// The block operations of the converter's boot-loader, each one call on the
// caller's thread that returns when it is over: write an area from bytes,
// read a range into memory, read or write one memory word. A block, or a
// single request, whose reply is lost or spoilt is asked again, up to
// max_tries times in a row.
//
// Stopping comes from other threads through the channel: its stop request
// ends a transfer before its next request (and gives up the wait for a
// reply at once); its Stop ends everything at once, also a pause.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "busflash/boot/boot_dialogue.h"
#include "busflash/boot/boot_protocol.h"
#include "common/updater_failures.h"

namespace busflash {

using common::updater::Failure;
using common::updater::Failure_Kind;
using Update_Status = common::Basic_Status<Failure>;
template <typename T>
using Update_Result = common::Result<T, Failure>;

// The converter's words that one request reads or writes.
enum class Memory_Word { kProtectionWord, kProjectHeader, kFirmwareInformation };
std::uint32_t Word_Address(Memory_Word word);
// "protection word", "project header", "firmware information".
std::string_view Word_Name(Memory_Word word);
// One request reads this many bytes of a word.
inline constexpr std::uint32_t kWordReadSize = 16;

// What a firmware write leaves for its firmware information: first
// address, that address plus the size, and the sum of the bytes modulo 2^32.
struct Firmware_Figures {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t byte_sum = 0;
};

// A transfer's state after each block: `address` is that of the next block,
// blocks go from `start` while their address is not above `end`.
struct Transfer_Progress {
  std::uint32_t address = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  int blocks = 0;
};
using Progress_Observer = std::function<void(const Transfer_Progress& progress)>;

// Why `size` bytes are not written into `area`: there are none, or the last
// block would reach past the area. Nothing when they may be written.
std::optional<Failure> Area_Refusal(Area area, std::uintmax_t size);

class Transfer_Engine {
 public:
  // `max_tries`: tries of one block or request before it counts as failed;
  // 0 tries without limit, as the window does.
  Transfer_Engine(Can_Channel& channel, int max_tries);

  // Writes `bytes` from the area's start in blocks of 64 while the block's
  // address is not above the start plus the size: the last block is filled
  // up with zeros, and a size that is a multiple of 64 gets a block of zeros
  // more. Refused, with nothing sent, when the bytes are none or the last
  // block would reach past the area.
  [[nodiscard]] Update_Result<Firmware_Figures> Write_Area(Area area, std::span<const std::uint8_t> bytes,
                                                           const Progress_Observer& progress = {});
  // Reads the `size` bytes from `start` in whole blocks; `what` names the
  // read in messages ("project read-back").
  [[nodiscard]] Update_Result<std::vector<std::uint8_t>> Read_Range(std::uint32_t start, std::uint32_t size,
                                                                    std::string_view what,
                                                                    const Progress_Observer& progress = {});
  // The kWordReadSize bytes at the word's address.
  [[nodiscard]] Update_Result<std::vector<std::uint8_t>> Read_Word(Memory_Word word);
  // `data` (one block at most) at the word's address, with the word's
  // command.
  [[nodiscard]] Update_Status Write_Word(Memory_Word word, std::span<const std::uint8_t> data);

  int Max_Tries() const { return max_tries_; }

 private:
  // Runs `attempt` (one request and its reply) until it succeeds, the
  // channel stops or fails, or max_tries say to give up. `retry_pause`:
  // reads wait before they ask again, writes send again at once.
  template <typename Attempt>
  Update_Status Ask(std::string_view what, std::uint32_t address, bool block, bool retry_pause, Attempt attempt);
  // Why `what` ended early at `address`, having been tried `tries` times.
  Failure Ended(std::string_view what, std::uint32_t address, int tries, bool block) const;
  // One read request of `count` bytes, or one write request of `data`,
  // asked until it is answered; `block`: a block of a transfer.
  Update_Result<std::vector<std::uint8_t>> Read_At(std::string_view what, std::uint32_t address, std::uint32_t count,
                                                   bool block);
  Update_Status Write_At(std::string_view what, std::uint32_t address, std::uint8_t command,
                         std::span<const std::uint8_t> data, bool block);

  Can_Channel& channel_;
  Boot_Dialogue dialogue_;
  const int max_tries_;
};

}  // namespace busflash
