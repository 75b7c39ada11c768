// What busflash-cli prints of a listening: the table and the JSON object,
// character for character, for a tally with every kind of entry, for one
// that heard nothing, and for a listening a stop cut short.
#include "busflash/listen/listen_report.h"

#include <gtest/gtest.h>

namespace busflash {
namespace {

using namespace std::chrono_literals;

// Frames go in neither by identifier nor by time, so the order of the expected rows must come from
// the tally, not from the order of adding.
Listen_Result Heard() {
  Listen_Result result;
  result.bit_rate = 250000;
  result.listened = 5s;
  Can_Frame standard;
  standard.id = 0x123;
  standard.length = 8;
  standard.data = {0, 1, 2, 3, 4, 5, 6, 0xAB};
  // Three frames span 199 ms with two gaps between them: 199 / 2 gives the 99.5 ms period that the
  // reports must print.
  result.tally.Add(standard, 0ms);
  result.tally.Add(standard, 100ms);
  result.tally.Add(standard, 199ms);
  Can_Frame extended;
  extended.id = 0x18FF0001;
  extended.extended = true;
  extended.length = 2;
  extended.data = {0xCA, 0xFE};
  result.tally.Add(extended, 50ms);
  Can_Frame remote;
  remote.id = 0x7DF;
  remote.remote = true;
  remote.length = 8;
  result.tally.Add(remote, 70ms);
  // Only the identifier is set, so this entry covers a DLC of 0 with no data bytes.
  Can_Frame empty;
  empty.id = 0x5;
  result.tally.Add(empty, 10ms);
  result.tally.Add(empty, 1010ms);
  return result;
}

// Standard identifiers are padded to three digits and extended ones to eight. One frame has no
// period, hence the dash.
TEST(ListenReport, TheTableListsEveryEntry) {
  EXPECT_EQ(Listen_Table(Heard()),
            "Heard at 250000 bit/s in 5 s: 7 frames of 4 identifiers\n"
            "ID        Format  DLC     Count  Period ms  Last data\n"
            "005       11-bit    0         2     1000.0  \n"
            "123       11-bit    8         3       99.5  00 01 02 03 04 05 06 AB\n"
            "7DF       11-bit    8         1          -  remote frame\n"
            "18FF0001  29-bit    2         1          -  CA FE\n");
}

// JSON has no hexadecimal numbers, so 0x123 appears as 291. The "remote" key is written for the
// remote entry alone.
TEST(ListenReport, TheJsonObjectCarriesNumbersBooleansNullAndHexData) {
  EXPECT_EQ(Listen_Json(Heard()),
            "{\"bit_rate\":250000,\"seconds\":5,\"frames\":["
            "{\"id\":5,\"extended\":false,\"dlc\":0,\"count\":2,\"period_ms\":1000.0,\"data\":\"\"},"
            "{\"id\":291,\"extended\":false,\"dlc\":8,\"count\":3,\"period_ms\":99.5,\"data\":\"00010203040506AB\"},"
            "{\"id\":2015,\"extended\":false,\"dlc\":8,\"count\":1,\"period_ms\":null,\"data\":\"\",\"remote\":true},"
            "{\"id\":419364865,\"extended\":true,\"dlc\":2,\"count\":1,\"period_ms\":null,\"data\":\"CAFE\"}]}\n");
}

// Neither expected text mentions the stop itself. The time does: 2340 ms prints as 2.3, while the
// whole 5 s of the tests above prints without a decimal.
TEST(ListenReport, NothingHeardAndAListeningCutShortSayHowLongItListened) {
  Listen_Result result;
  result.bit_rate = 500000;
  result.listened = 2340ms;
  result.stopped_early = true;
  EXPECT_EQ(Listen_Table(result),
            "Nothing was heard at 500000 bit/s in 2.3 s: no other node sends, or the bus runs at another bit rate.\n");
  EXPECT_EQ(Listen_Json(result), "{\"bit_rate\":500000,\"seconds\":2.3,\"frames\":[]}\n");
}

}  // namespace
}  // namespace busflash
