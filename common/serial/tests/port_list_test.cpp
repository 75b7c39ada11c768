/*
 * Checks port discovery against a made-up sysfs and /dev in a temporary folder, so the result does
 * not depend on the hardware of the machine. Tests add ports or network interfaces to that tree,
 * hand its folders to the scan through Port_Scan or Net_Scan, and compare the names, order,
 * descriptions and notes that come back. The ordering of names and the building of the choices
 * offered to the user are tested on plain values, without the tree.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "common/serial/port_list.h"

namespace fs = std::filesystem;
using common::serial::Get_COM_Ports;
using common::serial::Natural_Less;
using common::serial::Port_Scan;

namespace {

// Runs of digits compare as numbers and the rest as text: 2 comes before 10 although "1" sorts
// before "2", and 007 comes before 8. Equal names must give false, as a strict ordering for
// sorting requires, and a name that is a prefix of another comes first.
TEST(NaturalOrder, NumbersCompareByValue) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  const Case cases[] = {
      {"ttyUSB2", "ttyUSB10", true},  {"ttyUSB10", "ttyUSB2", false}, {"ttyACM0", "ttyS0", true},
      {"ttyS9", "ttyS10", true},      {"ttyUSB1", "ttyUSB1", false},  {"ttyUSB", "ttyUSB0", true},
      {"ttyUSB007", "ttyUSB8", true}, {"ttyS0", "ttyUSB0", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Natural_Less(c.a, c.b), c.less) << c.a << " < " << c.b;
}

// A made-up sysfs and /dev: each port folder with a "device" entry pointing
// into a device tree (with a bound driver unless told otherwise), USB ones
// with their manufacturer and product, and a node in the made-up /dev.
class PortList : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart. Tests within one process
    // share the folder name, so leftovers are removed before the tree is built.
    root_ = fs::temp_directory_path() / ("port_list_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (const char* folder : {"class", "devices", "dev", "net", "drivers/ftdi_sio"}) fs::create_directories(root_ / folder);
  }
  void TearDown() override { fs::remove_all(root_); }

  static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text << "\n"; }

  // The defaults describe a port that has a driver and a node but no USB data. Tests fill the
  // fields by position, so their order matters.
  struct Made_Up_Port {
    std::string name = {};
    int usb_levels = 0;  // folders between the tty's device and the USB device (ttyUSB: 2, ttyACM: 1)
    std::string manufacturer = {};
    std::string product = {};
    std::string type = {};  // the ttyS "type" attribute
    bool driver = true;
    bool node = true;
  };

  // Builds the tree from the USB device down to the tty's device. With usb_levels 2, ttyUSB0 gets
  // devices/usb_ttyUSB0/level0/level1 as its device, while idVendor, manufacturer and product lie
  // two folders higher, so the scan has to climb to find them. With 0 levels no USB attributes are
  // written.
  void Add_Port(const Made_Up_Port& port) {
    fs::path usb = root_ / "devices" / ("usb_" + port.name);
    fs::path device = usb;
    for (int i = 0; i < port.usb_levels; ++i) device /= "level" + std::to_string(i);
    fs::create_directories(device);
    if (port.usb_levels > 0) {
      Write(usb / "idVendor", "0403");
      // An empty text leaves the attribute file out altogether, which stands for a device that
      // does not report it.
      if (!port.manufacturer.empty()) Write(usb / "manufacturer", port.manufacturer);
      if (!port.product.empty()) Write(usb / "product", port.product);
    }
    if (port.driver) fs::create_directory_symlink(root_ / "drivers" / "ftdi_sio", device / "driver");
    const fs::path entry = root_ / "class" / port.name;
    fs::create_directories(entry);
    // The link leads out of the class folder into the device tree, so parent folders have to be
    // taken from the link's target, not from the entry's own path.
    fs::create_directory_symlink(device, entry / "device");
    if (!port.type.empty()) Write(entry / "type", port.type);
    if (port.node) Write(root_ / "dev" / port.name, "");
  }

  Port_Scan Scan() {
    Port_Scan scan;
    scan.tty_class = root_ / "class";
    scan.device_folder = root_ / "dev";
    // Replaces the real permission check, which would depend on the user running the tests. The
    // lambda reads denied_ when it is called, so names inserted after Scan() count too, and the
    // fixture must outlive the scan.
    scan.access_note = [this](const std::string& path) {
      return denied_.count(fs::path(path).filename().string()) ? "no permission: join the group \"dialout\""
                                                                : std::string();
    };
    return scan;
  }

  fs::path root_;
  std::set<std::string> denied_;
};

TEST_F(PortList, ListsSerialKindsInNaturalOrderWithUsbDescription) {
  // Added out of order on purpose: the list has to come back sorted, with ttyUSB2 ahead of
  // ttyUSB10. The four ports also cover a description made of both texts, of either one alone, and
  // of none.
  Add_Port({"ttyUSB10", 2, "FTDI", "USB-CAN Adapter"});
  Add_Port({"ttyUSB2", 2, "", "Only Product"});
  Add_Port({"ttyACM0", 1, "Maker", ""});
  Add_Port({"ttyS0", 0, "", "", "4"});
  const auto ports = Get_COM_Ports(Scan());
  ASSERT_EQ(ports.size(), 4u);
  EXPECT_EQ(ports[0].name, "ttyACM0");
  EXPECT_EQ(ports[0].description, "Maker");
  EXPECT_EQ(ports[1].name, "ttyS0");
  EXPECT_EQ(ports[1].description, "");
  EXPECT_EQ(ports[2].name, "ttyUSB2");
  EXPECT_EQ(ports[2].device_path, (root_ / "dev" / "ttyUSB2").string());
  EXPECT_EQ(ports[2].description, "Only Product");
  EXPECT_EQ(ports[3].name, "ttyUSB10");
  EXPECT_EQ(ports[3].description, "FTDI USB-CAN Adapter");
}

// Presence comes from sysfs and /dev alone: nothing here can be opened, and
// the list is still right.
TEST_F(PortList, LeavesOutPlaceholdersUnboundDevicesAndMissingNodes) {
  Add_Port({"ttyS1", 0, "", "", "0"});  // serial8250 placeholder
  Add_Port({"ttyS2", 0, "", "", "4"});
  // Has a driver and a node like a real port, so those two alone must not be enough to get listed.
  Add_Port({"tty5"});                   // a virtual terminal
  Add_Port({"ttyUSB0", 2, "A", "B"});
  // This port and the next each lack just one thing, the driver or the node, so each condition is
  // tested by itself.
  Add_Port({.name = "ttyUSB1", .usb_levels = 2, .driver = false});
  Add_Port({.name = "ttyUSB3", .usb_levels = 2, .node = false});
  fs::create_directories(root_ / "class" / "ttyUSB9");  // no device behind it
  const auto ports = Get_COM_Ports(Scan());
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].name, "ttyS2");
  EXPECT_EQ(ports[1].name, "ttyUSB0");
}

TEST_F(PortList, MarksPortsTheUserMayNotOpen) {
  Add_Port({"ttyUSB0", 2, "FTDI", "USB-CAN"});
  Add_Port({"ttyUSB1", 2, "FTDI", "USB-CAN"});
  // A denied port stays in the list and carries the reason in its note; it is not dropped.
  denied_.insert("ttyUSB1");
  const auto ports = Get_COM_Ports(Scan());
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].note, "");
  EXPECT_EQ(ports[1].note, "no permission: join the group \"dialout\"");
}

TEST_F(PortList, MissingClassFolderGivesEmptyList) {
  Port_Scan scan = Scan();
  // A folder that does not exist has to end in an empty list, not in an exception.
  scan.tty_class = root_ / "nothing";
  EXPECT_TRUE(Get_COM_Ports(scan).empty());
}

TEST_F(PortList, CanInterfacesAreTheNetworkInterfacesOfType280) {
  // Makes one network interface. Only the USB ones get a device link, with the vendor data one
  // folder above its target.
  const auto add = [this](const std::string& name, const std::string& type, bool usb) {
    const fs::path entry = root_ / "net" / name;
    fs::create_directories(entry);
    Write(entry / "type", type);
    if (usb) {
      const fs::path device = root_ / "devices" / ("usb_" + name) / "level0";
      fs::create_directories(device);
      Write(device.parent_path() / "idVendor", "0c72");
      Write(device.parent_path() / "manufacturer", "PEAK-System Technik GmbH");
      Write(device.parent_path() / "product", "PCAN-USB");
      fs::create_directory_symlink(device, entry / "device");
    }
  };
  add("can10", "280", true);
  add("vcan0", "280", false);
  add("can2", "280", true);
  // On USB like can2 but of type 1, so a USB device behind the interface must not be enough; lo
  // fails on its type as well.
  add("eth0", "1", true);
  add("lo", "772", false);
  common::serial::Net_Scan scan;
  scan.net_class = root_ / "net";
  const auto interfaces = common::serial::Get_Can_Interfaces(scan);
  ASSERT_EQ(interfaces.size(), 3u);
  EXPECT_EQ(interfaces[0].name, "can2");
  EXPECT_EQ(interfaces[0].description, "PEAK-System Technik GmbH PCAN-USB");
  EXPECT_EQ(interfaces[1].name, "can10");
  // Natural order again puts can2 before can10. With no device link, vcan0 gets the description
  // "virtual".
  EXPECT_EQ(interfaces[2].name, "vcan0");
  EXPECT_EQ(interfaces[2].description, "virtual");
}

TEST(PortChoices, AdapterPortsFirstThenSlcanThenSocketCan) {
  // The fields are device path, name, description and note. One port has only a description and
  // the other only a note, so each part of the label is seen alone.
  const std::vector<common::serial::Port_Info> ports = {
      {"/dev/ttyACM0", "ttyACM0", "CANable", ""},
      {"/dev/ttyUSB0", "ttyUSB0", "", "no permission: join the group \"dialout\""},
  };
  const std::vector<common::serial::Can_Interface_Info> interfaces = {{"can0", "gs_usb"}};
  const auto choices = common::serial::Port_Choices(ports, interfaces);
  std::vector<std::pair<std::string, std::string>> seen;
  for (const auto& choice : choices) seen.emplace_back(choice.argument, choice.label);
  // Each serial port appears twice, first under its bare name and then with the "slcan:" prefix,
  // so two ports and one interface give five choices. The port without permission is still
  // offered, with its note in brackets.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"ttyACM0", "ttyACM0  (CANable)"},
      {"ttyUSB0", "ttyUSB0  [no permission: join the group \"dialout\"]"},
      {"slcan:ttyACM0", "slcan:ttyACM0  (CANable)"},
      {"slcan:ttyUSB0", "slcan:ttyUSB0  [no permission: join the group \"dialout\"]"},
      {"can:can0", "can:can0  (gs_usb)"},
  };
  EXPECT_EQ(seen, expected);
}

}  // namespace
