/*
 * Builds the port lists by walking two sysfs class folders, dropping entries that fail the checks,
 * describing the rest from the attributes near their device and sorting them by name. Port_Choices
 * then joins both lists into the arguments and labels of one list. The scans take their folders as
 * parameters, and the overloads without parameters pass the defaults. Entries that cannot be read
 * are skipped or left without a description, so no scan reports an error.
 */
#include "common/serial/port_list.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "common/serial/system_probe.h"
#include "common/updater_contract.h"

namespace fs = std::filesystem;

namespace common::serial {
namespace {

bool Starts_With(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Takes the first line only, less its trailing white space. A file that cannot be opened gives the
// same empty string as an empty attribute.
std::string Read_Attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

// The USB device above the tty's device node holds the manufacturer and
// product strings; ttyUSB ports sit two levels below it, ttyACM ports one.
std::string Usb_Description(const fs::path& device_link) {
  std::error_code ec;
  // Links are resolved first because parent_path merely shortens the text of a path; the climb has
  // to go through the real device folders.
  fs::path node = fs::canonical(device_link, ec);
  if (ec) return {};
  // Tries the resolved folder itself and at most three above it; idVendor marks the USB device.
  for (int level = 0; level < 4 && node.has_relative_path(); ++level, node = node.parent_path()) {
    if (!fs::exists(node / "idVendor", ec)) continue;
    const std::string manufacturer = Read_Attribute(node / "manufacturer");
    const std::string product = Read_Attribute(node / "product");
    if (manufacturer.empty()) return product;
    if (product.empty()) return manufacturer;
    return manufacturer + " " + product;
  }
  return {};
}

// serial8250 registers placeholder ttyS ports with no UART behind them;
// their type is 0 (PORT_UNKNOWN).
bool Placeholder_Uart(const fs::path& tty_entry) {
  std::error_code ec;
  return fs::exists(tty_entry / "type", ec) && Read_Attribute(tty_entry / "type") == "0";
}

// ARPHRD_CAN in /sys/class/net/<name>/type.
constexpr std::string_view kCanInterfaceType = "280";

// Empty parts leave no brackets behind: ttyS0 with no description and the note "busy" becomes
// "ttyS0  [busy]".
std::string Label(std::string_view shown, const std::string& description, const std::string& note) {
  std::string label(shown);
  if (!description.empty()) label += "  (" + description + ")";
  if (!note.empty()) label += "  [" + note + "]";
  return label;
}

}  // namespace

// Walks both names with an index each, since digit runs may differ in length. For ttyUSB2 and
// ttyUSB10 the letters match, then the runs 2 and 10 have lengths 1 and 2, so ttyUSB2 sorts first.
// Runs are compared as text and never converted, so a long one cannot overflow.
bool Natural_Less(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const bool digit_a = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
    const bool digit_b = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
    if (digit_a && digit_b) {
      std::size_t end_a = i;
      std::size_t end_b = j;
      while (end_a < a.size() && std::isdigit(static_cast<unsigned char>(a[end_a]))) ++end_a;
      while (end_b < b.size() && std::isdigit(static_cast<unsigned char>(b[end_b]))) ++end_b;
      // Leading zeros aside, the longer run is the larger number.
      std::size_t start_a = i;
      std::size_t start_b = j;
      while (start_a + 1 < end_a && a[start_a] == '0') ++start_a;
      while (start_b + 1 < end_b && b[start_b] == '0') ++start_b;
      // The trimming stops before the last digit, so a run of 000 is compared as 0 and not as
      // nothing.
      const std::string_view run_a(a.data() + start_a, end_a - start_a);
      const std::string_view run_b(b.data() + start_b, end_b - start_b);
      if (run_a.size() != run_b.size()) return run_a.size() < run_b.size();
      if (run_a != run_b) return run_a < run_b;
      i = end_a;
      j = end_b;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  // At least one name is used up here, and the one with less left sorts first: can before can0.
  if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
  // Reached when the names differ in leading zeros at most. Plain text order keeps can01 and can1
  // from counting as equal and puts can01 first.
  return a < b;
}

std::vector<Port_Info> Get_COM_Ports() { return Get_COM_Ports(Port_Scan{}); }

std::vector<Port_Info> Get_COM_Ports(const Port_Scan& scan) {
  const auto access_note = scan.access_note ? scan.access_note : Access_Note;
  std::vector<Port_Info> ports;
  std::error_code ec;
  // With the error code forms a missing folder gives an empty list instead of an exception, and an
  // error midway ends the walk with the ports found so far.
  for (fs::directory_iterator it(scan.tty_class, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path entry = it->path();
    const std::string name = entry.filename().string();
    const bool serial_kind = Starts_With(name, "ttyUSB") || Starts_With(name, "ttyACM");
    const bool uart_kind = Starts_With(name, "ttyS");
    if (!serial_kind && !uart_kind) continue;
    std::error_code missing;
    // Virtual terminals and pseudo-terminals have no device behind them; a
    // device without a driver cannot be used.
    if (!fs::exists(entry / "device" / "driver", missing)) continue;
    if (uart_kind && Placeholder_Uart(entry)) continue;
    const fs::path node = scan.device_folder / name;
    if (!fs::exists(node, missing)) continue;
    ports.push_back({node.string(), name, Usb_Description(entry / "device"), access_note(node.string())});
  }
  std::sort(ports.begin(), ports.end(),
            [](const Port_Info& a, const Port_Info& b) { return Natural_Less(a.name, b.name); });
  return ports;
}

std::vector<Can_Interface_Info> Get_Can_Interfaces() { return Get_Can_Interfaces(Net_Scan{}); }

std::vector<Can_Interface_Info> Get_Can_Interfaces(const Net_Scan& scan) {
  std::vector<Can_Interface_Info> interfaces;
  std::error_code ec;
  for (fs::directory_iterator it(scan.net_class, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path entry = it->path();
    // An entry without a readable type gives an empty string here and is passed over too.
    if (Read_Attribute(entry / "type") != kCanInterfaceType) continue;
    Can_Interface_Info info{entry.filename().string(), Usb_Description(entry / "device")};
    std::error_code missing;
    if (info.description.empty()) {
      // The link is read, not followed, since the last part of its target is already the driver's
      // name. If it cannot be read although the device exists, the description stays empty.
      const fs::path driver = fs::read_symlink(entry / "device" / "driver", missing);
      if (!missing) {
        info.description = driver.filename().string();
      } else if (!fs::exists(entry / "device", missing)) {
        // vcan, or an slcan adapter attached with slcand.
        info.description = "virtual";
      }
    }
    interfaces.push_back(std::move(info));
  }
  std::sort(interfaces.begin(), interfaces.end(),
            [](const Can_Interface_Info& a, const Can_Interface_Info& b) { return Natural_Less(a.name, b.name); });
  return interfaces;
}

std::vector<Port_Choice> Port_Choices(const std::vector<Port_Info>& ports,
                                      const std::vector<Can_Interface_Info>& interfaces) {
  std::vector<Port_Choice> choices;
  // The order of kInterfaceKinds sets the order of the list. Each serial port appears once for
  // every serial kind, with that kind's prefix before its name.
  for (const updater::Interface_Kind_Info& kind : updater::kInterfaceKinds) {
    if (kind.serial_device) {
      for (const Port_Info& port : ports) {
        const std::string argument = std::string(kind.prefix) + port.name;
        choices.push_back({argument, Label(argument, port.description, port.note)});
      }
    } else {
      for (const Can_Interface_Info& interface : interfaces) {
        const std::string argument = std::string(kind.prefix) + interface.name;
        choices.push_back({argument, Label(argument, interface.description, {})});
      }
    }
  }
  return choices;
}

std::vector<Port_Choice> Port_Choices() { return Port_Choices(Get_COM_Ports(), Get_Can_Interfaces()); }

}  // namespace common::serial
