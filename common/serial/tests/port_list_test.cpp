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

// A made-up /sys/class/tty: each port folder with a "device" entry pointing
// into a device tree, USB ones with their manufacturer and product.
class PortList : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("port_list_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "class");
    fs::create_directories(root_ / "devices");
  }
  void TearDown() override { fs::remove_all(root_); }

  static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text << "\n"; }

  // `usb_levels` folders between the tty's device node and the USB device
  // (ttyUSB: 2, ttyACM: 1); 0 for no USB device at all.
  void Add_Port(const std::string& name, int usb_levels, const std::string& manufacturer = {},
                const std::string& product = {}, const std::string& type = {}) {
    fs::path usb = root_ / "devices" / ("usb_" + name);
    fs::path node = usb;
    for (int i = 0; i < usb_levels; ++i) node /= "level" + std::to_string(i);
    fs::create_directories(node);
    if (usb_levels > 0) {
      Write(usb / "idVendor", "0403");
      if (!manufacturer.empty()) Write(usb / "manufacturer", manufacturer);
      if (!product.empty()) Write(usb / "product", product);
    }
    const fs::path entry = root_ / "class" / name;
    fs::create_directories(entry);
    fs::create_directory_symlink(node, entry / "device");
    if (!type.empty()) Write(entry / "type", type);
  }

  Port_Scan Scan() {
    Port_Scan scan;
    scan.tty_class = root_ / "class";
    scan.device_folder = "/dev";
    scan.probe = [this](const std::string& path) {
      probed_.insert(path);
      return absent_.count(path) == 0;
    };
    return scan;
  }

  fs::path root_;
  std::set<std::string> absent_;
  std::set<std::string> probed_;
};

TEST_F(PortList, ListsSerialKindsInNaturalOrderWithUsbDescription) {
  Add_Port("ttyUSB10", 2, "FTDI", "USB-CAN Adapter");
  Add_Port("ttyUSB2", 2, "", "Only Product");
  Add_Port("ttyACM0", 1, "Maker", "");
  Add_Port("ttyS0", 0, "", "", "4");
  const auto ports = Get_COM_Ports(Scan());
  ASSERT_EQ(ports.size(), 4u);
  EXPECT_EQ(ports[0].name, "ttyACM0");
  EXPECT_EQ(ports[0].description, "Maker");
  EXPECT_EQ(ports[1].name, "ttyS0");
  EXPECT_EQ(ports[1].description, "");
  EXPECT_EQ(ports[2].name, "ttyUSB2");
  EXPECT_EQ(ports[2].device_path, "/dev/ttyUSB2");
  EXPECT_EQ(ports[2].description, "Only Product");
  EXPECT_EQ(ports[3].name, "ttyUSB10");
  EXPECT_EQ(ports[3].description, "FTDI USB-CAN Adapter");
}

TEST_F(PortList, LeavesOutPlaceholdersOtherTtysAndAbsentDevices) {
  Add_Port("ttyS1", 0, "", "", "0");   // serial8250 placeholder
  Add_Port("ttyS2", 0, "", "", "4");
  Add_Port("tty5", 0);                 // a virtual terminal
  Add_Port("ttyUSB0", 2, "A", "B");
  Add_Port("ttyUSB1", 2, "A", "B");
  fs::create_directories(root_ / "class" / "ttyUSB9");  // no device behind it
  absent_.insert("/dev/ttyUSB1");
  const auto ports = Get_COM_Ports(Scan());
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].name, "ttyS2");
  EXPECT_EQ(ports[1].name, "ttyUSB0");
  EXPECT_EQ(probed_.count("/dev/ttyS1"), 0u);
  EXPECT_EQ(probed_.count("/dev/tty5"), 0u);
}

TEST_F(PortList, MissingClassFolderGivesEmptyList) {
  Port_Scan scan = Scan();
  scan.tty_class = root_ / "nothing";
  EXPECT_TRUE(Get_COM_Ports(scan).empty());
}

}  // namespace
