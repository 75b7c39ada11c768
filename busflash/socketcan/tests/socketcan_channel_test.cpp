// The SocketCAN channel on a stand-in for the kernel's CAN socket: a
// socketpair carries the same `struct can_frame`, and the bit rate is set
// through the same calls as through netlink. Real time, with the long pauses
// of the dialogue scaled down.
#include "busflash/socketcan/socketcan_channel.h"

#include <gtest/gtest.h>
#include <linux/can.h>
#include <linux/can/error.h>
#include <poll.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "busflash/boot/boot_protocol.h"
#include "busflash/boot/compare_files.h"
#include "busflash/boot/usb_can.h"
#include "busflash/testing/socketcan_stand_in.h"
#include "common/testing/temp_folder.h"

namespace busflash {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Guards against a hang only.
constexpr auto kHangGuard = std::chrono::milliseconds(30000);

using testing::Stand_In_Setup;

// A channel whose socket's other end the test holds.
class SocketCanFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0, ends), 0);
    bus_ = ends[1];
    access_.open = [fd = ends[0]](const std::string&) -> common::Result<int> { return fd; };
    access_.bit_rates = rates_;
    channel_ = std::make_unique<SocketCan_Channel>("can0", access_, Stand_In_Setup());
    ASSERT_TRUE(channel_->Open().ok());
  }
  void TearDown() override {
    channel_.reset();
    ::close(bus_);
  }

  struct Fixed_Rate final : Can_Bit_Rates {
    std::optional<std::uint32_t> Bit_Rate(const std::string&) override { return std::nullopt; }
    bool May_Configure() override { return false; }
    common::Status Configure(const std::string&, std::uint32_t) override { return common::Error{"not here"}; }
  };

  int bus_ = -1;
  std::shared_ptr<Fixed_Rate> rates_ = std::make_shared<Fixed_Rate>();
  Can_Socket_Access access_;
  std::unique_ptr<SocketCan_Channel> channel_;
};

TEST_F(SocketCanFrames, IdentifierFieldsGoOutAsExtendedFramesAndComeBackAsFields) {
  struct Case {
    std::uint32_t field;
    std::uint8_t length;
    canid_t on_bus;
  };
  for (const Case c : {Case{0x220559FF, 8, 0x020559FF | CAN_EFF_FLAG}, Case{0x2FFFFFFF, 8, 0x0FFFFFFF | CAN_EFF_FLAG},
                       Case{0x22055000, 3, 0x02055000 | CAN_EFF_FLAG}, Case{0x123, 2, 0x123}}) {
    Can_Frame frame = c.field > kMaxStandardIdentifier ? Frame_Of_Field(c.field, Frame_Data{1, 2, 3, 4, 5, 6, 7, 8})
                                                       : Can_Frame{c.field, false, 8, {1, 2, 3, 4, 5, 6, 7, 8}};
    frame.length = c.length;
    ASSERT_TRUE(channel_->Send(frame).ok());
    can_frame sent{};
    ASSERT_EQ(::read(bus_, &sent, sizeof sent), static_cast<ssize_t>(sizeof sent));
    EXPECT_EQ(sent.can_id, c.on_bus) << std::hex << c.field;
    EXPECT_EQ(sent.len, c.length);
    EXPECT_EQ(std::memcmp(sent.data, frame.data.data(), c.length), 0);

    // The same frame heard on the bus stands for the same field.
    ASSERT_EQ(::write(bus_, &sent, sizeof sent), static_cast<ssize_t>(sizeof sent));
    const common::Result<std::vector<Can_Frame>> heard = channel_->Collect_Replies();
    ASSERT_TRUE(heard.ok());
    ASSERT_EQ(heard->size(), 1u);
    EXPECT_EQ(Field_Of(heard->front()), c.field);
    EXPECT_EQ(heard->front().length, c.length);
  }
}

TEST_F(SocketCanFrames, ErrorAndRemoteFramesAreNotAnswers) {
  for (const canid_t id : {canid_t{CAN_ERR_FLAG | CAN_ERR_BUSOFF}, canid_t{0x020559FF | CAN_EFF_FLAG | CAN_RTR_FLAG},
                           canid_t{0x020559FF | CAN_EFF_FLAG}}) {
    can_frame frame{};
    frame.can_id = id;
    frame.len = 8;
    ASSERT_EQ(::write(bus_, &frame, sizeof frame), static_cast<ssize_t>(sizeof frame));
  }
  const common::Result<std::vector<Can_Frame>> heard = channel_->Collect_Replies();
  ASSERT_TRUE(heard.ok());
  ASSERT_EQ(heard->size(), 1u);
  EXPECT_TRUE(Comes_From(heard->front(), 0x220559FF));
}

TEST_F(SocketCanFrames, AGoneInterfaceFailsTheWaitInsteadOfWaitingOut) {
  ::shutdown(bus_, SHUT_RDWR);
  const common::Result<std::vector<Can_Frame>> heard = channel_->Collect_Replies();
  EXPECT_FALSE(heard.ok());
  EXPECT_TRUE(channel_->Port_Failed());
}

// What the channel does about the interface's bit rate.
TEST(SocketCanBitRate, ChangesOnlyWhatNeedsChangingAndSaysWhatIsMissing) {
  struct Case {
    const char* name;
    bool fixed;
    bool may_configure;
    std::uint32_t wanted;
    bool ok;
    std::vector<std::uint32_t> configured;
    int warnings;
    const char* error_part;
  };
  const std::vector<Case> cases = {
      {"set through netlink", false, true, 250000, true, {250000}, 0, ""},
      {"already at the rate: no right needed", false, false, 125000, true, {}, 0, ""},
      {"without CAP_NET_ADMIN", false, false, 250000, false, {}, 0, "setcap cap_net_admin+ep"},
      {"vcan: used at its rate", true, false, 250000, true, {}, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SocketCan_Stand_In bus;
    if (c.fixed) bus.Fix_Bit_Rate(500000);
    if (!c.may_configure) bus.Deny_Configure();
    std::vector<std::string> warnings;
    SocketCan_Channel channel("vcan0", bus.Access(), Stand_In_Setup(),
                              [&warnings](const std::string& text) { warnings.push_back(text); });
    ASSERT_TRUE(channel.Open().ok());
    const common::Status started = channel.Start(c.wanted);
    EXPECT_EQ(started.ok(), c.ok);
    if (!c.ok) {
      EXPECT_NE(started.error().message.find(c.error_part), std::string::npos) << started.error().message;
      EXPECT_NE(started.error().message.find("CAP_NET_ADMIN"), std::string::npos);
      EXPECT_NE(started.error().message.find(std::to_string(c.wanted)), std::string::npos);
    }
    // A second change at the same rate is not warned about again.
    if (c.ok) {
      EXPECT_TRUE(channel.Set_Bit_Rate(c.wanted).ok());
    }
    EXPECT_EQ(bus.Configured(), c.configured);
    EXPECT_EQ(static_cast<int>(warnings.size()), c.warnings);
    if (c.warnings > 0) {
      EXPECT_NE(warnings.front().find("vcan0"), std::string::npos);
    }
  }
}

TEST(SocketCanOpen, AMissingInterfaceIsNamed) {
  const common::Result<int> fd = Open_Can_Socket("nosuchcan9");
  ASSERT_FALSE(fd.ok());
  // Either this kernel has no CAN sockets, or it has and the name is wrong:
  // both are said in words.
  const std::string& text = fd.error().message;
  EXPECT_TRUE(text.find("nosuchcan9") != std::string::npos || text.find("no CAN sockets") != std::string::npos)
      << text;
}

// The whole dialogue over the stand-in: a search finds the converter at its
// application rate, the boot-loader takes a project and gives it back.
class SocketCanWorker : public common::testing_support::Temp_Folder_Test {};

TEST_F(SocketCanWorker, SearchesWritesAndReadsBackAProject) {
  sim::Converter_Settings settings;
  settings.application_rate = 50000;
  testing::SocketCan_Stand_In bus(settings);
  TUSB_CAN can(std::make_unique<SocketCan_Channel>("can0", bus.Access(), Stand_In_Setup()), 0);
  can.Start();
  ASSERT_TRUE(can.Wait_Port_Opened(kHangGuard));
  const common::Result<std::int32_t> found = can.Enter_Boot(0);
  ASSERT_TRUE(found.ok()) << found.error().message;
  EXPECT_EQ(Bit_Rate_Of_Index(*found), 50000u);
  EXPECT_TRUE(bus.In_Boot_Loader());

  std::string bytes(150, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + 1);
  const fs::path source = Write("bank1.bin", bytes);
  std::uint32_t size = 0;
  ASSERT_EQ(can.Start_File_Write(Area::kProject, source, size), Start_Result::kStarted);
  ASSERT_TRUE(can.Wait_Idle(kHangGuard));
  ASSERT_TRUE(can.Last_Operation().Succeeded());
  const fs::path copy = dir_ / "bank1.binParGen_1.b79";
  ASSERT_EQ(can.Start_File_Read(Area::kProject, size, copy), Start_Result::kStarted);
  ASSERT_TRUE(can.Wait_Idle(kHangGuard));
  EXPECT_TRUE(can.Last_Operation().Succeeded());
  EXPECT_EQ(Compare_Files(source, copy).verdict, Comparison::Verdict::kEqual);
  EXPECT_EQ(bus.Violations(), 0);
  // Every frame of the dialogue went out as the field's low 29 bits.
  for (const std::uint32_t id : bus.Sent_Identifiers()) EXPECT_LE(id, kMaxExtendedIdentifier);
  can.Stop();
}

// Only where the system has a vcan0 (modprobe vcan; ip link add vcan0 type
// vcan; ip link set vcan0 up): the real socket carries a frame to a second
// socket on the same interface.
TEST(SocketCanVcan, TheRealSocketCarriesAnExtendedFrame) {
  if (::if_nametoindex("vcan0") == 0) GTEST_SKIP() << "no vcan0 on this system";
  const common::Result<int> listener = Open_Can_Socket("vcan0");
  if (!listener.ok()) GTEST_SKIP() << listener.error().message;
  SocketCan_Channel channel("vcan0", {}, Stand_In_Setup());
  ASSERT_TRUE(channel.Open().ok());
  ASSERT_TRUE(channel.Start(250000).ok());
  ASSERT_TRUE(channel.Send(Frame_Of_Field(0x220559FF, Frame_Data{'B', 'O', 'O', 'T'})).ok());
  ::pollfd input{*listener, POLLIN, 0};
  ASSERT_EQ(::poll(&input, 1, 2000), 1);
  can_frame heard{};
  ASSERT_EQ(::read(*listener, &heard, sizeof heard), static_cast<ssize_t>(sizeof heard));
  EXPECT_EQ(heard.can_id, 0x020559FFU | CAN_EFF_FLAG);
  ::close(*listener);
}

}  // namespace
}  // namespace busflash
