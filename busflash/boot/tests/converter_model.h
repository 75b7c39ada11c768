#pragma once
// A small stand-in for the adapter and the converter behind a fake port: it
// follows the adapter's CAN bit rate, enters the boot-loader on the BOOT
// frame, assembles request messages and answers them from its memory. Tests
// make it drop or spoil replies to see the retries.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/serial/testing/fake_port.h"

namespace busflash::fixtures {

class Converter_Model {
 public:
  Converter_Model();

  // Installs the model as the port's responder.
  void Attach(common::serial::testing::Fake_Port& port);

  // The application's CAN bit rate; 0: no converter on the bus.
  std::uint32_t application_bit_rate = 250000;
  // Replies to the request messages with these numbers (counted from 0,
  // identify included) are not sent.
  std::vector<int> drop_replies;
  // From this request on nothing is answered (-1: never).
  int silent_from = -1;

  std::vector<std::uint8_t> memory;  // 0x80000 bytes, erased (FF)
  void Set_Protection_Word(std::uint32_t word);

  std::vector<std::string> Messages() const;  // every request message's text
  int Boot_Entries() const;
  int Go_To_Application_Count() const;
  bool In_Boot_Loader() const;

 private:
  void On_Write(common::serial::testing::Fake_Port& port, const std::string& written);
  void On_Message(common::serial::testing::Fake_Port& port, const std::string& text);
  std::string Reply_Record(const std::string& text8) const;

  mutable std::mutex mutex_;
  std::uint32_t adapter_bit_rate_ = 0;
  bool in_boot_ = false;
  int boot_entries_ = 0;
  int go_to_application_ = 0;
  std::map<int, std::string> frames_;
  std::vector<std::string> messages_;
};

}  // namespace busflash::fixtures
