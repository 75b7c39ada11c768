#pragma once
// converter-sim's converter behind each kind of interface the updater
// knows (common::updater::kInterfaceKinds), in-process, for the suites that
// run over every kind: the serial kinds on fake ports and a virtual clock,
// where pauses cost no real time and the wire is recorded; SocketCAN on its
// stand-in in real time, with the long pauses scaled down.
#include <memory>
#include <string>
#include <vector>

#include "busflash/auto/converter_session.h"
#include "busflash/auto/port_argument.h"
#include "busflash/channel/can_channel.h"
#include "busflash/testing/simulated_converter.h"
#include "busflash/testing/socketcan_stand_in.h"
#include "common/updater_contract.h"

namespace busflash::testing {

using common::updater::Interface_Kind;

// Every kind, and those on a serial line, in the table's order.
std::vector<Interface_Kind> All_Interface_Kinds();
std::vector<Interface_Kind> Serial_Interface_Kinds();
// A name for a test case: "USB_CAN_adapter", "slcan", "SocketCAN".
std::string Test_Name(Interface_Kind kind);

class Simulated_Interface {
 public:
  explicit Simulated_Interface(Interface_Kind kind, sim::Sim_Settings settings = {});

  Interface_Kind Kind() const { return kind_; }
  // The port argument that names it: "ttyUSB0", "slcan:ttyACM0", "can:can0".
  std::string Port_Argument() const;
  // The channels of the port argument reach the simulated converter.
  Channel_Factories Factories();
  // What a channel needs: the virtual clock and the real timing, or the
  // real clock (null) and the timing scaled down.
  Channel_Setup Setup();
  // A session's setup that reaches it; in real time the steps' pauses shrink
  // with the link's.
  Session_Setup Session(int max_tries = 0);
  // The channel the port argument names, opened.
  std::unique_ptr<Can_Channel> Open_Channel();
  // The clock of the dialogue's pauses (the real one on SocketCAN).
  common::serial::Clock& Clock();

  // The serial kinds' converter with its fake ports; null on SocketCAN.
  Simulated_Converter* Serial() { return serial_.get(); }
  // The SocketCAN stand-in; null on the serial kinds.
  SocketCan_Stand_In* Stand_In() { return stand_in_.get(); }

  sim::Converter_Counts Counts() const;
  bool In_Boot_Loader() const;
  // `count` bytes of flash from `address` (0xFF where nothing was written).
  std::string Memory(std::uint32_t address, std::size_t count) const;
  std::vector<std::string> Log() const;
  // The log lines of the boot-loader's requests ("BOOT: read #1 ...").
  std::vector<std::string> Requests() const;
  int Violations() const;
  // How much went out on the wire so far: the fake port's writes and
  // purges, or the frames on the stand-in's bus.
  std::size_t Traffic() const;

 private:
  Interface_Kind kind_;
  std::unique_ptr<Simulated_Converter> serial_;
  std::unique_ptr<SocketCan_Stand_In> stand_in_;
};

}  // namespace busflash::testing
