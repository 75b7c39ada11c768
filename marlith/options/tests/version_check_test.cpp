/*
 * Table-driven tests of reading a version text and of judging a service reply, plus checks of the
 * fixed request values. The expected judgements depend on kProgramVersion being "1.000", which the
 * last test pins.
 */
#include <gtest/gtest.h>

#include "marlith/options/version_check.h"

namespace marlith {
namespace {

// "VER. 1x000" passes because the second character is ignored, and "VER. 1.0105" loses its last
// digit. The é row shows that characters count, not bytes; its literal is split so that the hex
// escape does not swallow "002".
TEST(Conv_Version, ReadsFirstDigitAndThreeAfterThePoint) {
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"1.000", 1000},      {"VER. 1.001", 1001}, {"VER.  2.345  ", 2345}, {"VER. 1.0105", 1010},
      {"VER. 2.1", -1},     {"VER. ", -1},        {"", -1},                {"VER. 1x000", 1000},
      {"VER. a.bcd", -1},   {"VER. $.FFF", -1},   {"A B 1.000", -1},       {"VER.1.000", -1},
      {"VER. 1.00 0", -1},  {"VER. 9.999", 9999}, {"X 0.000", 0},          {"VER. 1\xC3\xA9" "002", 1002},
  };
  for (const auto& c : cases) EXPECT_EQ(Conv_Version(c.text), c.value) << '"' << c.text << '"';
}

// "VER. 1.000" equals the program's own version and so is not newer.
TEST(Is_Newer_Version, JudgesTheServiceReply) {
  const struct {
    const char* reply;
    bool newer;
  } cases[] = {
      {"VER. 1.001", true},
      {"VER. 1.010", true},
      {"  VER. 2.000\r\n", true},
      {"ver. 1.100", true},
      {"VER. 1.000", false},
      {"VER. 0.999", false},
      {"ver. 0.000", false},
      {"VER. 0.000", false},
      {"VER. 2.1", false},
      {"", false},
      {"\r\n", false},
      {"<html><body>500 Internal Server Error</body></html>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Is_Newer_Version(c.reply), c.newer) << '"' << c.reply << '"';
}

TEST(Version_Request, AddressAndHeaders) {
  const std::string url = Version_Request_Url("SW52830");
  EXPECT_NE(url.find("/home/download/GetversionSW.asp?nomesw=SW52830"), std::string::npos);
  // rfind with position 0 matches only at the start of the address.
  EXPECT_EQ(url.rfind("http://", 0), 0u);
  EXPECT_EQ(kVersionUserAgent, "Mozilla/3.0 (compatible; Indy Library)");
  EXPECT_EQ(kProgramVersion, "1.000");
}

}  // namespace
}  // namespace marlith
