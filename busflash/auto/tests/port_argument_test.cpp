/*
 * Walks tables of literal port texts through the parser and the channel factory.
 * Read_Port_Argument must split a text into interface kind, device and serial speed, or refuse it
 * with a message naming the fault; Channel_For must turn the same kind of text into a channel that
 * reports the matching kind and device. The tests share no state, and the text or message printed
 * with a failed check tells which row failed.
 */
#include "busflash/auto/port_argument.h"

#include <gtest/gtest.h>

namespace busflash {
namespace {

// The device stays as typed here, without "/dev/" being added. A serial speed belongs to "slcan:"
// texts: it is 115200 when none is given and 500000 for "@500000", while the other kinds report 0.
TEST(PortArgument, NamesTheInterfaceKindTheDeviceAndTheSerialSpeed) {
  const struct {
    const char* text;
    Interface_Kind kind;
    const char* device;
    int serial_bit_rate;
  } cases[] = {
      {"ttyUSB0", Interface_Kind::kUsbCanAdapter, "ttyUSB0", 0},
      {"/dev/serial/by-id/usb-FTDI_x-if00", Interface_Kind::kUsbCanAdapter, "/dev/serial/by-id/usb-FTDI_x-if00", 0},
      {"slcan:ttyACM0", Interface_Kind::kSlcan, "ttyACM0", 115200},
      {"slcan:/dev/ttyUSB1@500000", Interface_Kind::kSlcan, "/dev/ttyUSB1", 500000},
      // An "@" that is not followed by digits alone belongs to the path.
      {"slcan:/dev/serial/by-path/pci@0:1-port0", Interface_Kind::kSlcan, "/dev/serial/by-path/pci@0:1-port0", 115200},
      {"can:can0", Interface_Kind::kSocketCan, "can0", 0},
      {"can:vcan0", Interface_Kind::kSocketCan, "vcan0", 0},
  };
  for (const auto& c : cases) {
    const common::Result<Port_Argument> port = Read_Port_Argument(c.text);
    ASSERT_TRUE(port.ok()) << c.text;
    EXPECT_EQ(port->kind, c.kind) << c.text;
    EXPECT_EQ(port->device, c.device) << c.text;
    EXPECT_EQ(port->serial_bit_rate, c.serial_bit_rate) << c.text;
  }
}

// In "slcan:@115200" the digits still count as the speed, which leaves the device empty.
// 99999999999 exceeds a 32-bit int and must be refused, not wrapped.
TEST(PortArgument, SaysWhatIsWrong) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {{"", "no port chosen"},
               {"slcan:", "names no serial device"},
               {"slcan:@115200", "names no serial device"},
               {"slcan:ttyACM0@0", "serial speed"},
               {"slcan:ttyACM0@99999999999", "serial speed"},
               {"can:", "names no CAN interface"},
               {"can:../../etc", "names no CAN interface"},
               {"can:averyveryverylongname", "names no CAN interface"}};
  for (const auto& c : cases) {
    const common::Result<Port_Argument> port = Read_Port_Argument(c.text);
    ASSERT_FALSE(port.ok()) << c.text;
    EXPECT_NE(port.error().message.find(c.says), std::string::npos) << port.error().message;
  }
}

// A bare serial name has gained "/dev/" by the time the channel reports it; a SocketCAN name stays
// as it is.
TEST(PortArgument, MakesTheChannelOfItsKind) {
  const struct {
    const char* text;
    const char* kind;
    const char* device;
  } cases[] = {{"ttyUSB0", "USB-CAN adapter", "/dev/ttyUSB0"},
               {"slcan:ttyACM0", "slcan", "/dev/ttyACM0"},
               {"can:can0", "SocketCAN", "can0"}};
  for (const auto& c : cases) {
    const common::Result<std::unique_ptr<Can_Channel>> channel = Channel_For(c.text, {}, {});
    ASSERT_TRUE(channel.ok());
    EXPECT_EQ((*channel)->Kind_Name(), c.kind);
    EXPECT_EQ((*channel)->Device(), c.device);
  }
}

}  // namespace
}  // namespace busflash
