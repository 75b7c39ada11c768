// The SocketCAN channel on a stand-in for the kernel's CAN socket: a
// socketpair carries the same `struct can_frame`, and the bit rate is set
// through the same calls as through netlink. Real time, with the long pauses
// of the dialogue scaled down.
#include "busflash/socketcan/socketcan_channel.h"

// Before the kernel's headers, which then leave out what it defines.
#include <net/if.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/can.h>
#include <linux/can/error.h>
#include <linux/can/netlink.h>
#include <linux/if_arp.h>
#include <linux/rtnetlink.h>
#include <linux/tty.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "busflash/boot/boot_dialogue.h"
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
    access_.links = links_;
    channel_ = std::make_unique<SocketCan_Channel>("can0", access_, Stand_In_Setup());
    ASSERT_TRUE(channel_->Open().ok());
  }
  void TearDown() override {
    channel_.reset();
    ::close(bus_);
  }

  // An interface up at the rate every test starts it at.
  struct Ready_Link final : Can_Links {
    common::Result<Can_Link> Link(const std::string&) override {
      Can_Link link;
      link.is_can = link.up = link.bit_rate_settable = true;
      link.bit_rate = 250000;
      return link;
    }
    int Set_Up(int, bool) override { return EPERM; }
    int Set_Bit_Rate(int, std::uint32_t) override { return EPERM; }
  };

  int bus_ = -1;
  std::shared_ptr<Ready_Link> links_ = std::make_shared<Ready_Link>();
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

// What the channel does about the interface's bit rate, situation by
// situation: what it changes, in which order, and what it says.
TEST(SocketCanBitRate, ChangesOnlyWhatNeedsChangingAndSaysWhatIsMissing) {
  using Changes = std::vector<std::string>;
  const std::vector<std::uint32_t> slcan_rates = {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000};
  struct Case {
    const char* name;
    const char* interface;
    testing::Stand_In_Link link;
    std::uint32_t wanted;
    Changes changes;
    int warnings;
    // Parts of the error; none: the change succeeds.
    std::vector<std::string> error_parts;
  };
  auto link = [](bool settable, bool up, std::uint32_t rate) {
    testing::Stand_In_Link l;
    l.settable = settable;
    l.up = up;
    l.bit_rate = rate;
    return l;
  };
  auto with = [](testing::Stand_In_Link l, auto change) {
    change(l);
    return l;
  };
  const std::vector<Case> cases = {
      {"another rate: down, set, up",
       "can0",
       link(true, true, 125000),
       250000,
       {"down", "bit rate 250000", "up"},
       0,
       {}},
      {"slcan with no rate known: set all the same",
       "slcan0",
       with(link(true, true, 0), [&](auto& l) { l.fixed_bit_rates = slcan_rates; }),
       1000000,
       {"down", "bit rate 1000000", "up"},
       0,
       {}},
      {"bare slcand, down and no rate: set, then up",
       "slcan0",
       link(true, false, 0),
       125000,
       {"bit rate 125000", "up"},
       0,
       {}},
      {"at the rate: nothing changed, no right needed",
       "can0",
       with(link(true, true, 125000), [](auto& l) { l.refuse_changes = EPERM; }),
       125000,
       {},
       0,
       {}},
      {"down at the rate: brought up", "can0", link(true, false, 125000), 125000, {"up"}, 0, {}},
      {"without CAP_NET_ADMIN: nothing changed",
       "slcan0",
       with(link(true, true, 0), [](auto& l) { l.refuse_changes = EPERM; }),
       250000,
       {},
       0,
       {"250000 bit/s", "slcan0", "CAP_NET_ADMIN", "setcap cap_net_admin+ep"}},
      {"vcan: used at its rate, one warning", "vcan0", link(false, true, 0), 250000, {}, 1, {}},
      {"vcan down: brought up", "vcan0", link(false, false, 0), 250000, {"up"}, 1, {}},
      {"vcan down without CAP_NET_ADMIN",
       "vcan0",
       with(link(false, false, 0), [](auto& l) { l.refuse_changes = EPERM; }),
       250000,
       {},
       1,
       {"bringing vcan0 up", "CAP_NET_ADMIN", "sudo ip link set vcan0 up"}},
      {"a set the driver does not support: back up, one warning",
       "can0",
       with(link(true, true, 125000), [](auto& l) { l.refuse_set = EOPNOTSUPP; }),
       250000,
       {"down", "up"},
       1,
       {}},
      {"a set refused: back up, the error names rate and interface",
       "can0",
       with(link(true, true, 125000), [](auto& l) { l.refuse_set = EINVAL; }),
       250000,
       {"down", "up"},
       0,
       {"setting 250000 bit/s on can0 failed: Invalid argument"}},
      {"cannot be brought up: named",
       "can0",
       with(link(true, true, 125000), [](auto& l) { l.refuse_up = EIO; }),
       250000,
       {"down", "bit rate 250000"},
       0,
       {"can0 cannot be brought up: Input/output error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SocketCan_Stand_In bus({}, c.link);
    std::vector<std::string> warnings;
    SocketCan_Channel channel(c.interface, bus.Access(), Stand_In_Setup(),
                              [&warnings](const std::string& text) { warnings.push_back(text); });
    ASSERT_TRUE(channel.Open().ok());
    const common::Status started = channel.Start(c.wanted);
    EXPECT_EQ(started.ok(), c.error_parts.empty());
    for (const std::string& part : c.error_parts) {
      EXPECT_NE(started.error().message.find(part), std::string::npos) << started.error().message;
    }
    if (started.ok()) {
      // What succeeded leaves the interface up, and a second change to the
      // same rate changes nothing and warns no more.
      EXPECT_TRUE(bus.Link().up);
      EXPECT_TRUE(channel.Set_Bit_Rate(c.wanted).ok());
    }
    EXPECT_EQ(bus.Changes(), c.changes);
    EXPECT_EQ(static_cast<int>(warnings.size()), c.warnings);
    for (const std::string& warning : warnings) EXPECT_NE(warning.find(c.interface), std::string::npos) << warning;
    EXPECT_TRUE(bus.Sent_Identifiers().empty());
  }
}

TEST(SocketCanBitRate, AnInterfaceThatIsNoCanInterfaceIsRefusedAndLeftAlone) {
  testing::Stand_In_Link lo;
  lo.is_can = false;
  lo.up = false;
  testing::SocketCan_Stand_In bus({}, lo);
  SocketCan_Channel channel("lo", bus.Access(), Stand_In_Setup());
  // No rate is refused for it: the opening says what is wrong.
  EXPECT_TRUE(channel.Can_Set(62500));
  const common::serial::Open_Status opened = channel.Open();
  EXPECT_FALSE(opened.ok());
  EXPECT_EQ(opened.message, "lo is not a CAN interface");
  EXPECT_FALSE(channel.Start(250000).ok());
  EXPECT_TRUE(bus.Changes().empty());
  EXPECT_FALSE(bus.Link().up);
}

// A rate outside the interface's list is refused before anything is sent,
// and a search passes over it once.
TEST(SocketCanBitRate, ARateOutsideTheFixedListIsRefusedOrPassedOver) {
  testing::Stand_In_Link slcan;
  slcan.bit_rate = 0;
  slcan.fixed_bit_rates = {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000};
  sim::Converter_Settings settings;
  settings.application_rate = 100000;
  testing::SocketCan_Stand_In bus(settings, slcan);
  SocketCan_Channel channel("slcan0", bus.Access(), Stand_In_Setup());
  EXPECT_FALSE(channel.Can_Set(62500));
  EXPECT_TRUE(channel.Can_Set(125000));
  EXPECT_EQ(channel.Refusal_Text(62500),
            "62500 bit/s cannot be set on slcan0 (it takes 10000, 20000, 50000, 100000, 125000, 250000, 500000, "
            "800000 and 1000000 bit/s)");
  Boot_Dialogue dialogue(channel);
  ASSERT_TRUE(channel.Open().ok());
  const common::Result<std::int32_t> refused = dialogue.Enter_Boot(5);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, channel.Refusal_Text(62500));
  EXPECT_TRUE(bus.Changes().empty());
  EXPECT_TRUE(bus.Sent_Identifiers().empty());

  std::vector<Search_Event> skipped;
  const common::Result<std::int32_t> found = dialogue.Enter_Boot(0, [&skipped](const Search_Event& event) {
    if (event.kind == Search_Event::Kind::kSkipped) skipped.push_back(event);
  });
  ASSERT_TRUE(found.ok()) << found.error().message;
  EXPECT_EQ(Bit_Rate_Of_Index(*found), 100000u);
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped.front().bit_rate, 62500u);
  for (const std::string& change : bus.Changes()) EXPECT_NE(change, "bit rate 62500");
}

// The system's own netlink answers, on any Linux: lo is there and carries
// no CAN frames.
TEST(SocketCanOpen, AMissingInterfaceAndOneThatIsNoCanInterfaceAreNamed) {
  const std::pair<const char*, const char*> cases[] = {
      {"nosuchcan9", "no CAN interface nosuchcan9"},
      {"lo", "lo is not a CAN interface"},
      {"much-too-long-name", "no CAN interface much-too-long-name"},
  };
  for (const auto& [name, says] : cases) {
    const common::Result<int> fd = Open_Can_Socket(name);
    ASSERT_FALSE(fd.ok()) << name;
    EXPECT_EQ(fd.error().message, says);
  }
  const common::Result<Can_Link> lo = System_Can_Links()->Link("lo");
  ASSERT_TRUE(lo.ok()) << lo.error().message;
  EXPECT_GT(lo->index, 0);
  EXPECT_FALSE(lo->is_can);
  EXPECT_FALSE(lo->bit_rate_settable);
}

// RTM_NEWLINK messages laid out as the kernel sends them, the interface's
// name first.
class Link_Message {
 public:
  Link_Message(const std::string& name, unsigned short type, unsigned int flags) {
    bytes_.resize(NLMSG_LENGTH(sizeof(ifinfomsg)));
    ifinfomsg info{};
    info.ifi_index = 4;
    info.ifi_type = type;
    info.ifi_flags = flags;
    std::memcpy(bytes_.data() + NLMSG_HDRLEN, &info, sizeof info);
    Put_Text(IFLA_IFNAME, name);
  }
  Link_Message& Put(std::uint16_t type, const void* data, std::size_t size) {
    rtattr header{};
    header.rta_type = type;
    header.rta_len = static_cast<std::uint16_t>(RTA_LENGTH(size));
    Append(&header, sizeof header);
    Append(data, size);
    return *this;
  }
  Link_Message& Put(std::uint16_t type, const Link_Message& nested) {
    return Put(type, nested.bytes_.data(), nested.bytes_.size());
  }
  Link_Message& Put_Text(std::uint16_t type, const std::string& text) {
    return Put(type, text.c_str(), text.size() + 1);
  }
  // Only attributes, for nesting.
  static Link_Message Nest() { return Link_Message(); }

  std::vector<std::byte> Bytes() const {
    std::vector<std::byte> out = bytes_;
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(out.size());
    header.nlmsg_type = RTM_NEWLINK;
    std::memcpy(out.data(), &header, sizeof header);
    return out;
  }

 private:
  Link_Message() = default;
  void Append(const void* data, std::size_t size) {
    const auto* first = static_cast<const std::byte*>(data);
    if (size > 0) bytes_.insert(bytes_.end(), first, first + size);
    bytes_.resize(RTA_ALIGN(bytes_.size()));
  }
  std::vector<std::byte> bytes_;
};

TEST(SocketCanLink, ReadsWhatTheKernelSaysOfAnInterface) {
  can_bittiming at_500k{};
  at_500k.bitrate = 500000;
  can_bittiming unknown{};
  unknown.bitrate = 0xFFFFFFFF;
  const std::uint32_t slcan_rates[] = {10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000};
  const Link_Message slcan_data = Link_Message::Nest().Put(IFLA_CAN_BITRATE_CONST, slcan_rates, sizeof slcan_rates);
  const Link_Message can_data = Link_Message::Nest().Put(IFLA_CAN_BITTIMING, &at_500k, sizeof at_500k);
  const Link_Message unknown_data = Link_Message::Nest().Put(IFLA_CAN_BITTIMING, &unknown, sizeof unknown);
  struct Case {
    const char* name;
    std::vector<std::byte> message;
    bool is_can, up, settable;
    std::uint32_t bit_rate;
    std::size_t fixed_rates;
  };
  const Case cases[] = {
      {"slcan0 from slcand: no bit timing, a list of rates",
       Link_Message("slcan0", ARPHRD_CAN, IFF_UP)
           .Put(IFLA_LINKINFO, Link_Message::Nest().Put_Text(IFLA_INFO_KIND, "can").Put(IFLA_INFO_DATA, slcan_data))
           .Bytes(),
       true, true, true, 0, 9},
      {"can0 at 500000, down",
       Link_Message("can0", ARPHRD_CAN, 0)
           .Put(IFLA_LINKINFO, Link_Message::Nest().Put_Text(IFLA_INFO_KIND, "can").Put(IFLA_INFO_DATA, can_data))
           .Bytes(),
       true, false, true, 500000, 0},
      {"a rate marked unknown",
       Link_Message("can1", ARPHRD_CAN, IFF_UP)
           .Put(IFLA_LINKINFO, Link_Message::Nest().Put_Text(IFLA_INFO_KIND, "can").Put(IFLA_INFO_DATA, unknown_data))
           .Bytes(),
       true, true, true, 0, 0},
      {"vcan0: no bit rate at all",
       Link_Message("vcan0", ARPHRD_CAN, IFF_UP)
           .Put(IFLA_LINKINFO, Link_Message::Nest().Put_Text(IFLA_INFO_KIND, "vcan"))
           .Bytes(),
       true, true, false, 0, 0},
      {"lo", Link_Message("lo", ARPHRD_LOOPBACK, IFF_UP).Bytes(), false, true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const common::Result<Can_Link> link = Parse_Link_Message(c.message);
    ASSERT_TRUE(link.ok()) << link.error().message;
    EXPECT_EQ(link->index, 4);
    EXPECT_EQ(link->is_can, c.is_can);
    EXPECT_EQ(link->up, c.up);
    EXPECT_EQ(link->bit_rate_settable, c.settable);
    EXPECT_EQ(link->bit_rate, c.bit_rate);
    EXPECT_EQ(link->fixed_bit_rates.size(), c.fixed_rates);
  }
}

TEST(SocketCanLink, AMessageCutShortIsAnErrorOrLosesOnlyWhatIsCut) {
  const std::uint32_t rates[] = {10000, 20000};
  std::vector<std::byte> message =
      Link_Message("slcan0", ARPHRD_CAN, IFF_UP)
          .Put(IFLA_LINKINFO,
               Link_Message::Nest()
                   .Put_Text(IFLA_INFO_KIND, "can")
                   .Put(IFLA_INFO_DATA, Link_Message::Nest().Put(IFLA_CAN_BITRATE_CONST, rates, sizeof rates)))
          .Bytes();
  // The link header itself cut: no link.
  EXPECT_FALSE(Parse_Link_Message(std::span(message).first(NLMSG_HDRLEN + 4)).ok());
  // A length that says more than the message holds: not taken.
  std::vector<std::byte> lying = message;
  const std::uint32_t longer = static_cast<std::uint32_t>(lying.size() + 64);
  std::memcpy(lying.data(), &longer, sizeof longer);
  EXPECT_FALSE(Parse_Link_Message(lying).ok());
  // An attribute whose length runs past its nest is dropped with the rest
  // of that nest; what came before stays.
  std::vector<std::byte> broken = message;
  const std::size_t rates_length_at = broken.size() - sizeof rates - sizeof(rtattr);
  const std::uint16_t too_long = 200;
  std::memcpy(broken.data() + rates_length_at, &too_long, sizeof too_long);
  const common::Result<Can_Link> link = Parse_Link_Message(broken);
  ASSERT_TRUE(link.ok());
  EXPECT_TRUE(link->is_can);
  EXPECT_TRUE(link->fixed_bit_rates.empty());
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

// Only in a kernel with CAN (the kernel tests boot one): the links as the
// kernel reports and changes them, which the bit-rate policy relies on. The
// kernel test makes vcan0 (up) and slcan0 from a bare slcand (down, no rate)
// with converter-sim behind it.
TEST(SocketCanKernel, TheKernelReportsAndChangesTheLinksAsThePolicyExpects) {
  if (::if_nametoindex("vcan0") == 0 || ::if_nametoindex("slcan0") == 0) {
    GTEST_SKIP() << "no vcan0 and slcan0 on this system";
  }
  const std::shared_ptr<Can_Links> system = System_Can_Links();
  Can_Links& links = *system;
  const common::Result<Can_Link> vcan = links.Link("vcan0");
  ASSERT_TRUE(vcan.ok()) << vcan.error().message;
  EXPECT_TRUE(vcan->is_can);
  EXPECT_FALSE(vcan->bit_rate_settable);
  EXPECT_EQ(links.Set_Bit_Rate(vcan->index, 250000), EOPNOTSUPP);

  const common::Result<Can_Link> slcan = links.Link("slcan0");
  ASSERT_TRUE(slcan.ok()) << slcan.error().message;
  EXPECT_TRUE(slcan->is_can);
  EXPECT_TRUE(slcan->bit_rate_settable);
  EXPECT_FALSE(slcan->up);
  EXPECT_EQ(slcan->bit_rate, 0u);
  EXPECT_EQ(slcan->fixed_bit_rates,
            (std::vector<std::uint32_t>{10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000, 1000000}));
  EXPECT_EQ(links.Set_Bit_Rate(slcan->index, 62500), EINVAL);
  EXPECT_EQ(links.Set_Bit_Rate(slcan->index, 1000000), 0);
  EXPECT_EQ(links.Set_Up(slcan->index, true), 0);
  EXPECT_EQ(links.Set_Bit_Rate(slcan->index, 125000), EBUSY);
  const common::Result<Can_Link> after = links.Link("slcan0");
  ASSERT_TRUE(after.ok());
  EXPECT_TRUE(after->up);
  EXPECT_EQ(after->bit_rate, 1000000u);
}

// The policy against the kernel: slcan0 at 1000000 bit/s and up is set to
// 125000 (down, set, up), and the socket sends at once afterwards; the
// kernel test finds the frame at the adapter.
TEST(SocketCanKernel, TheChannelSetsSlcan0AndSendsRightAfter) {
  if (::if_nametoindex("slcan0") == 0) GTEST_SKIP() << "no slcan0 on this system";
  const std::shared_ptr<Can_Links> links = System_Can_Links();
  const common::Result<Can_Link> before = links->Link("slcan0");
  ASSERT_TRUE(before.ok()) << before.error().message;
  ASSERT_EQ(links->Set_Up(before->index, false), 0);
  ASSERT_EQ(links->Set_Bit_Rate(before->index, 1000000), 0);
  ASSERT_EQ(links->Set_Up(before->index, true), 0);
  SocketCan_Channel channel("slcan0", {}, Stand_In_Setup());
  ASSERT_TRUE(channel.Open().ok());
  const common::Status started = channel.Start(125000);
  ASSERT_TRUE(started.ok()) << started.error().message;
  const common::Result<Can_Link> link = links->Link("slcan0");
  ASSERT_TRUE(link.ok());
  EXPECT_TRUE(link->up);
  EXPECT_EQ(link->bit_rate, 125000u);
  const common::Status sent =
      channel.Send(Frame_Of_Field(0x220559FF, Frame_Data{'B', 'O', 'O', 'T', 'B', 'O', 'O', 'T'}));
  EXPECT_TRUE(sent.ok()) << sent.error().message;
}

// An slcan interface whose adapter stops taking bytes (nobody reads its
// terminal): the kernel's queue fills and refuses frames with ENOBUFS while
// the socket still polls writable. A send must give up after its time, not
// try again and again for ever.
TEST(SocketCanKernel, ASendIntoAFullQueueGivesUpInsteadOfTryingForEver) {
  if (::if_nametoindex("slcan0") == 0) GTEST_SKIP() << "no slcan0 on this system";
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  int discipline = N_SLCAN;
  ASSERT_EQ(::ioctl(terminal, TIOCSETD, &discipline), 0) << std::strerror(errno);
  char name[IFNAMSIZ] = {};
  ASSERT_EQ(::ioctl(terminal, SIOCGIFNAME, name), 0) << std::strerror(errno);

  SocketCan_Channel channel(name, {}, Stand_In_Setup());
  ASSERT_TRUE(channel.Open().ok());
  // Bringing the interface up waits until the adapter took its commands,
  // which a reader of the terminal tells the driver; after that, nobody
  // reads. The reader sleeps in poll() until bytes come or it is told to end.
  int started_pipe[2];
  ASSERT_EQ(::pipe(started_pipe), 0);
  std::thread adapter([master, done = started_pipe[0]] {
    char bytes[256];
    for (;;) {
      pollfd watched[2] = {{master, POLLIN, 0}, {done, POLLIN, 0}};
      if (::poll(watched, 2, -1) < 0 && errno != EINTR) return;
      if (watched[1].revents != 0) return;
      if (watched[0].revents != 0 && ::read(master, bytes, sizeof bytes) <= 0) return;
    }
  });
  const common::Status started = channel.Start(125000);
  ::close(started_pipe[1]);
  adapter.join();
  ::close(started_pipe[0]);
  ASSERT_TRUE(started.ok()) << started.error().message;
  const Can_Frame frame = Frame_Of_Field(0x220559FF, Frame_Data{'B', 'O', 'O', 'T', 'B', 'O', 'O', 'T'});
  common::Status sent = common::Status::Ok();
  // Far more frames than the terminal's buffer and the queue together hold.
  for (int count = 0; count < 100000 && sent.ok(); ++count) sent = channel.Send(frame);
  ASSERT_FALSE(sent.ok());
  EXPECT_NE(sent.error().message.find("took no frame"), std::string::npos) << sent.error().message;
  channel.Close();
  ::close(terminal);
  ::close(master);
}

}  // namespace
}  // namespace busflash
