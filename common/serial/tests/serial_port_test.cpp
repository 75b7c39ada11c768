/*
 * Runs the real system port against pseudo-terminals, so opening, raw transfer, time-outs,
 * exclusive use and hang-up are tested without an adapter. The fixture holds the controlling side
 * and plays the adapter, while the port opens the slave by its path. Tests outside the fixture
 * cover closed ports, failed opens and the text helpers, which need no partner on the line. Waits
 * here run in real time.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "common/serial/serial_port.h"

using namespace common::serial;

namespace {

// The span only views the string. A temporary made from a literal lives until the end of the full
// call expression, so pass the result straight to Write and do not store it.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The controlling side of a pseudo-terminal, opened in-process; the port
// under test opens its slave like any serial device.
class Pty : public testing::Test {
 protected:
  void SetUp() override {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    // Copied into a string at once, since ptsname returns a static buffer that a later call may
    // overwrite.
    slave_ = ::ptsname(master_);
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
  }
  std::string Read_Master() {
    std::string got;
    char buffer[256];
    pollfd p{master_, POLLIN, 0};
    // Collects until the line has been silent for 200 ms, so a message that arrives in several
    // pieces is still returned whole.
    while (::poll(&p, 1, 200) > 0) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  int master_ = -1;
  std::string slave_;
};

TEST_F(Pty, CarriesBytesBothWaysAndReportsWhatWaits) {
  auto port = Create_System_Port();
  ASSERT_TRUE(port->Open(slave_).ok());
  EXPECT_TRUE(port->Is_Open());

  const common::Result<int> written = port->Write(Bytes("DISABLE BIN MODE\r\n"));
  ASSERT_TRUE(written.ok());
  // 16 characters plus CR and LF.
  EXPECT_EQ(*written, 18);
  // Raw mode: the CR LF arrives untranslated.
  EXPECT_EQ(Read_Master(), "DISABLE BIN MODE\r\n");

  // Nothing has been sent yet: an expired wait is a successful result holding false, not an error.
  const common::Result<bool> nothing = port->Wait_For_Data(std::chrono::milliseconds(20));
  ASSERT_TRUE(nothing.ok());
  EXPECT_FALSE(*nothing);

  const std::string reply = "PR=220559FF 3433323138373635\r\n";
  ASSERT_EQ(::write(master_, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
  const common::Result<bool> input = port->Wait_For_Data(std::chrono::seconds(2));
  ASSERT_TRUE(input.ok());
  EXPECT_TRUE(*input);
  // Wait_For_Data may return at the first bytes, so the rest gets up to 100 rounds of about 1 ms
  // to arrive before the exact count is checked.
  for (int i = 0; i < 100 && port->Bytes_Waiting() < static_cast<int>(reply.size()); ++i) ::usleep(1000);
  EXPECT_EQ(port->Bytes_Waiting(), static_cast<int>(reply.size()));
  std::uint8_t buffer[64];
  const common::Result<int> n = port->Read(buffer);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(std::string(buffer, buffer + *n), reply);
}

TEST_F(Pty, PurgingTheTransmitQueueKeepsLinesAlreadyWritten) {
  auto port = Create_System_Port();
  ASSERT_TRUE(port->Open(slave_).ok());
  const std::string line = "SEND_PACKET=2FFFFFFF000000000000000008\r\n";
  constexpr int kLines = 300;
  std::string received;
  // The reader has to run alongside the writes: the terminal's buffer is finite, and
  // Purge_Transmit waits for written bytes to leave. If bytes were lost, the 2000 ms poll limit
  // ends the loop and the size check fails instead of the test hanging.
  std::thread reader([&] {
    char buffer[4096];
    pollfd p{master_, POLLIN, 0};
    while (received.size() < line.size() * kLines && ::poll(&p, 1, 2000) > 0) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
    }
  });
  for (int i = 0; i < kLines; ++i) {
    ASSERT_TRUE(port->Write(Bytes(line)).ok());
    port->Purge_Transmit();
  }
  // Joining first makes it valid to look at received, which the thread fills without a lock.
  reader.join();
  EXPECT_EQ(received.size(), line.size() * kLines);
}

TEST_F(Pty, SecondOpenIsRefusedAsBusy) {
  auto first = Create_System_Port();
  ASSERT_TRUE(first->Open(slave_).ok());
  auto second = Create_System_Port();
  const Open_Status status = second->Open(slave_);
  EXPECT_EQ(status.error_number, EBUSY);
  EXPECT_NE(status.message.find("busy"), std::string::npos) << status.message;
  first->Close();
  // The refused object can be used again: once the first port is closed, the same second port
  // opens.
  EXPECT_TRUE(second->Open(slave_).ok());
}

// Takes the full kCallTimeout of 2 seconds. A time-out is a value, so ok() is true and the result
// is kTimedOut.
TEST_F(Pty, ReadWithoutInputTimesOut) {
  auto port = Create_System_Port();
  ASSERT_TRUE(port->Open(slave_).ok());
  std::uint8_t buffer[8];
  const common::Result<int> n = port->Read(buffer);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, kTimedOut);
}

TEST_F(Pty, HangupIsAPortError) {
  auto port = Create_System_Port();
  ASSERT_TRUE(port->Open(slave_).ok());
  ::close(master_);
  // Keeps TearDown from closing the same descriptor number a second time.
  master_ = -1;
  const common::Result<bool> wait = port->Wait_For_Data(std::chrono::seconds(2));
  ASSERT_FALSE(wait.ok());
  // Error 5 is EIO; the hang-up has to end the wait as an error, not as false after 2 seconds.
  EXPECT_EQ(wait.error().message, "Read error (Error: 5) ");
  const common::Result<int> write = port->Write(Bytes("x"));
  ASSERT_FALSE(write.ok());
  EXPECT_EQ(write.error().message, "Write error (Error: 5) ");
}

TEST(SerialPort, ClosedPortRefusesEveryCall) {
  auto port = Create_System_Port();
  EXPECT_FALSE(port->Is_Open());
  EXPECT_EQ(port->Bytes_Waiting(), -1);
  const common::Result<int> write = port->Write(Bytes("x"));
  ASSERT_FALSE(write.ok());
  // Error 9 is EBADF, the same number that Fake_Port gives for a closed port.
  EXPECT_EQ(write.error().message, "Write error (Error: 9) ");
  std::uint8_t buffer[4];
  const common::Result<int> read = port->Read(buffer);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().message, "Read error (Error: 9) ");
  // The purges return nothing, so this only checks that calling them on a closed port is harmless.
  port->Purge_Receive();
  port->Purge_Transmit();
}

TEST(SerialPort, OpenFailuresKeepTheirReason) {
  struct Case {
    const char* path;
    int error_number;
    const char* words;
  };
  // The first path fails at open itself. /dev/null can be opened but is not a terminal, so it
  // fails at a later step, and the port must still end up closed.
  const Case cases[] = {
      {"/dev/ttyNoSuchDevice7", ENOENT, "no such device"},
      {"/dev/null", ENOTTY, "not a serial device"},
  };
  for (const Case& c : cases) {
    auto port = Create_System_Port();
    const Open_Status status = port->Open(c.path);
    EXPECT_EQ(status.error_number, c.error_number) << c.path;
    EXPECT_EQ(status.message, std::string(c.path) + ": " + c.words);
    EXPECT_FALSE(port->Is_Open());
  }
}

// Calls the text function directly, so no open has to be denied and the test also works when run
// as root.
TEST(SerialPort, PermissionDeniedNamesTheOwningGroup) {
  // /dev/null belongs to group root everywhere.
  EXPECT_EQ(Describe_Open_Error(EACCES, "/dev/null"),
            "/dev/null: permission denied (add the user to the group \"root\" that owns the device)");
  EXPECT_EQ(Describe_Open_Error(EBUSY, "/dev/ttyUSB0"), "/dev/ttyUSB0: busy (another program is using it)");
}

TEST(SerialPort, PortNamesAndErrorTexts) {
  EXPECT_EQ(Device_Path("ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_EQ(Device_Path("/dev/pts/3"), "/dev/pts/3");
  // A slash inside the name does not make it absolute; only one at the front does.
  EXPECT_EQ(Device_Path("serial/by-id/usb-x"), "/dev/serial/by-id/usb-x");
  EXPECT_EQ(Write_Error_Text(6), "Write error (Error: 6) ");
  EXPECT_EQ(Read_Error_Text(121), "Read error (Error: 121) ");
}

}  // namespace
