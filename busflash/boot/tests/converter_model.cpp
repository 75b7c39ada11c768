/*
 * Turns the lines written to the fake port into converter behaviour. On_Write follows the
 * adapter's bit rate, drops frames sent at the wrong one, and gathers data frames until the end
 * frame completes a message. On_Message then carries out the command on the memory and queues the
 * reply. The mutex guards the private state, which the port's responder changes while a test may
 * be asking for counts or messages.
 */
#include "converter_model.h"

#include <chrono>

#include "busflash/adapter/adapter_commands.h"
#include "busflash/boot/boot_protocol.h"

namespace busflash::fixtures {
namespace {

// std::stoul throws when the text does not start with a number, so a malformed field does not pass
// as 0.
std::uint32_t Hex(const std::string& text) { return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16)); }

constexpr auto kReplyDelay = std::chrono::milliseconds(1);

}  // namespace

Converter_Model::Converter_Model() : memory(0x80000, 0xFF) {}

void Converter_Model::Attach(common::serial::testing::Fake_Port& port) {
  // The responder keeps a pointer to this model, so the model must outlive the port's use of it.
  port.Set_Responder([this](auto& p, const std::string& written) { On_Write(p, written); });
}

void Converter_Model::Set_Protection_Word(std::uint32_t word) {
  // The most significant byte goes first: 0x48 is stored as 00 00 00 48.
  for (int i = 0; i < 4; ++i) memory[kProtectionAddress + i] = static_cast<std::uint8_t>(word >> (24 - 8 * i));
}

std::vector<std::string> Converter_Model::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

int Converter_Model::Boot_Entries() const {
  std::lock_guard lock(mutex_);
  return boot_entries_;
}

int Converter_Model::Go_To_Application_Count() const {
  std::lock_guard lock(mutex_);
  return go_to_application_;
}

bool Converter_Model::In_Boot_Loader() const {
  std::lock_guard lock(mutex_);
  return in_boot_;
}

std::string Converter_Model::Reply_Record(const std::string& text8) const {
  // Replies use the same swapped halves as requests: READY000 goes out as the characters DAER000Y,
  // in hex.
  const Frame_Data data = Frame_Data_Of_Text(text8);
  std::string digits;
  for (std::uint8_t b : data) digits += Hex_Text(b, 2);
  return "PR=" + Hex_Text(kBootIdentifier, 8) + " " + digits + "\r\n";
}

void Converter_Model::On_Write(common::serial::testing::Fake_Port& port, const std::string& written) {
  // Held through On_Message as well, which therefore must not lock again: std::mutex is not
  // recursive.
  std::lock_guard lock(mutex_);
  // One write is taken as one whole line, and its last two characters as the line ending.
  const std::string line = written.substr(0, written.size() - 2);
  if (line.rfind("BAUDRATE_CAN=", 0) == 0) {
    adapter_bit_rate_ = Hex(line.substr(13));
    return;
  }
  if (line.rfind("SEND_PACKET=", 0) != 0) return;
  const std::uint32_t identifier = Hex(line.substr(12, 8));
  Frame_Data data{};
  for (std::size_t i = 0; i < 8; ++i) data[i] = static_cast<std::uint8_t>(Hex(line.substr(20 + 2 * i, 2)));
  // A frame at another bit rate never reaches the converter.
  const std::uint32_t bus_rate = in_boot_ ? kBootLoaderBitRate : application_bit_rate;
  // The adapter's rate starts at 0, so frames are also ignored until a BAUDRATE_CAN line has set
  // it.
  if (bus_rate == 0 || adapter_bit_rate_ != bus_rate) return;
  if (!in_boot_) {
    // The boot frame gets no reply; from the next frame on, the boot-loader's bit rate applies.
    if (identifier == kBootIdentifier && data == kBootFrameData) {
      in_boot_ = true;
      ++boot_entries_;
    }
    return;
  }
  if (identifier >= kDataIdentifier && identifier < kEndIdentifier && (identifier - kDataIdentifier) % 8 == 0) {
    // Identifiers in steps of 8 give the part's position. The map sorts by it, so parts may arrive
    // in any order, and a repeated part replaces the earlier one.
    frames_[static_cast<int>((identifier - kDataIdentifier) / 8)] = Frame_Text_Of_Data(data);
  } else if (identifier == kEndIdentifier) {
    const std::string end = Frame_Text_Of_Data(data);
    // Cuts off the filling of the last frame: a 14-character request arrives as two frames, 16
    // characters, and 01400000 trims it to 14.
    const auto length = static_cast<std::size_t>(std::stoi(end.substr(0, 3)));
    std::string text;
    for (const auto& [k, part] : frames_) text += part;
    frames_.clear();
    On_Message(port, text.substr(0, length));
  }
}

void Converter_Model::On_Message(common::serial::testing::Fake_Port& port, const std::string& text) {
  // Taken before the message is stored, so the first message is number 0.
  const int number = static_cast<int>(messages_.size());
  messages_.push_back(text);
  const std::uint32_t address = Hex(text.substr(2, 6));
  const std::uint32_t command = Hex(text.substr(8, 2));
  const std::uint32_t count = Hex(text.substr(10, 4));
  std::string reply;
  if (command == kIdentifyCommand) {
    reply = Reply_Record("BOOT52V1") + Reply_Record("READY000");
  } else if (command == kGoToApplicationCommand) {
    in_boot_ = false;
    ++go_to_application_;
  } else if (command == kReadCommand) {
    // One record carries four bytes as eight hex digits, so a read of 64 bytes is answered with 16
    // records.
    for (std::uint32_t i = 0; i < count; i += 4) {
      std::string text8;
      for (std::uint32_t q = 0; q < 4; ++q) text8 += Hex_Text(memory[(address + i + q) % memory.size()], 2);
      reply += Reply_Record(text8);
    }
  } else if (command == kAreaWriteCommand || command == kWordWriteCommand) {
    std::uint8_t check = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto byte = static_cast<std::uint8_t>(Hex(text.substr(14 + 2 * i, 2)));
      memory[(address + i) % memory.size()] = byte;
      check ^= byte;
    }
    // A wrong check digit pair leaves the reply empty, which the sender sees as silence; the bytes
    // are already stored by then.
    if (check == Hex(text.substr(14 + 2 * count, 2))) reply = Reply_Record("O.K.0000");
  }
  // Dropping concerns the reply alone: the command has been carried out, so a repeated request
  // acts on memory that was already changed.
  const bool dropped = std::find(drop_replies.begin(), drop_replies.end(), number) != drop_replies.end() ||
                       (silent_from >= 0 && number >= silent_from);
  if (!dropped) port.Queue_Input(reply, kReplyDelay);
}

}  // namespace busflash::fixtures
