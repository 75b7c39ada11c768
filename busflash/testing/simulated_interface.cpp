/*
 * Puts two simulated back ends behind one set of calls. The constructor makes exactly one of
 * serial_ and stand_in_, by the table's serial_device flag, and calls such as Factories, Setup and
 * Counts go to the one that is set. Session joins the factories, clock and timing into what a
 * Converter_Session needs; Open_Channel uses the same pieces for a bare channel. Those channels
 * reach into the back end, so this object must outlive them.
 */
#include "busflash/testing/simulated_interface.h"

namespace busflash::testing {

std::vector<Interface_Kind> All_Interface_Kinds() {
  std::vector<Interface_Kind> kinds;
  for (const common::updater::Interface_Kind_Info& info : common::updater::kInterfaceKinds) kinds.push_back(info.kind);
  return kinds;
}

std::vector<Interface_Kind> Serial_Interface_Kinds() {
  std::vector<Interface_Kind> kinds;
  for (const common::updater::Interface_Kind_Info& info : common::updater::kInterfaceKinds) {
    if (info.serial_device) kinds.push_back(info.kind);
  }
  return kinds;
}

std::string Test_Name(Interface_Kind kind) {
  std::string name(common::updater::Interface_Info(kind).name);
  for (char& c : name) {
    // GoogleTest allows only letters, digits and underscores in such names: "USB-CAN adapter"
    // becomes "USB_CAN_adapter". Other punctuation would pass through unchanged.
    if (c == ' ' || c == '-') c = '_';
  }
  return name;
}

Simulated_Interface::Simulated_Interface(Interface_Kind kind, sim::Sim_Settings settings) : kind_(kind) {
  if (common::updater::Interface_Info(kind).serial_device) {
    // The kind decides the protocol, whatever the caller's settings say.
    settings.protocol = kind == Interface_Kind::kSlcan ? sim::Sim_Protocol::kSlcan : sim::Sim_Protocol::kUsbCan;
    serial_ = std::make_unique<Simulated_Converter>(std::move(settings));
  } else {
    // Only the converter's settings and its presence carry over; the link starts from its
    // defaults, up and at 125000 bit/s.
    stand_in_ = std::make_unique<SocketCan_Stand_In>(std::move(settings.converter), Stand_In_Link{},
                                                     settings.converter_present);
  }
}

std::string Simulated_Interface::Port_Argument() const {
  const std::string device = kind_ == Interface_Kind::kSocketCan ? "can0"
                             : kind_ == Interface_Kind::kSlcan   ? "ttyACM0"
                                                                 : "ttyUSB0";
  return std::string(common::updater::Interface_Info(kind_).prefix) + device;
}

Channel_Factories Simulated_Interface::Factories() {
  Channel_Factories factories;
  if (serial_) {
    factories.serial_ports = serial_->Ports();
  } else {
    factories.can_sockets = stand_in_->Access();
  }
  return factories;
}

Channel_Setup Simulated_Interface::Setup() {
  if (serial_) return Channel_Setup{&serial_->Clock(), {}};
  return Stand_In_Setup();
}

Session_Setup Simulated_Interface::Session(int max_tries) {
  Session_Setup setup;
  const Channel_Setup channel = Setup();
  setup.clock = channel.clock;
  // At a scale of 0.05 a pause of 1000 ms lasts 50 ms. The serial kinds keep the full pauses,
  // which cost nothing on the virtual clock.
  if (stand_in_) setup.timing = Session_Timing{}.Scaled(kStandInTimeScale);
  // Must follow the line above, which replaces the whole timing. The link's part comes from Setup,
  // already scaled and with its own poll.
  setup.timing.link = channel.timing;
  setup.factories = Factories();
  setup.max_tries = max_tries;
  return setup;
}

std::unique_ptr<Can_Channel> Simulated_Interface::Open_Channel() {
  common::Result<std::unique_ptr<Can_Channel>> channel = Channel_For(Port_Argument(), Factories(), Setup());
  // A port argument that names no channel and a failed open both give null, without the error's
  // text.
  if (!channel || !(*channel)->Open().ok()) return nullptr;
  return std::move(*channel);
}

common::serial::Clock& Simulated_Interface::Clock() {
  return serial_ ? static_cast<common::serial::Clock&>(serial_->Clock()) : common::serial::Real_Clock();
}

sim::Converter_Counts Simulated_Interface::Counts() const { return serial_ ? serial_->Counts() : stand_in_->Counts(); }

bool Simulated_Interface::In_Boot_Loader() const {
  return serial_ ? serial_->In_Boot_Loader() : stand_in_->In_Boot_Loader();
}

std::string Simulated_Interface::Memory(std::uint32_t address, std::size_t count) const {
  return serial_ ? serial_->Memory(address, count) : stand_in_->Memory(address, count);
}

std::vector<std::string> Simulated_Interface::Log() const { return serial_ ? serial_->Log() : stand_in_->Log(); }

std::vector<std::string> Simulated_Interface::Requests() const {
  std::vector<std::string> requests;
  for (const std::string& line : Log()) {
    if (line.starts_with("BOOT: ")) requests.push_back(line);
  }
  return requests;
}

std::size_t Simulated_Interface::Traffic() const {
  if (stand_in_) return stand_in_->Sent_Identifiers().size();
  return serial_->Port() != nullptr ? serial_->Port()->Events().size() : 0;
}

int Simulated_Interface::Violations() const { return serial_ ? serial_->Violations() : stand_in_->Violations(); }

}  // namespace busflash::testing
