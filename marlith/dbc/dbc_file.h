#pragma once
// Our reader of CAN databases (DBC files), for what the configurator takes
// from them: the nodes, the messages with their identifiers, lengths and
// senders, the receivers of their signals, their comments and the cycle
// time attribute. VERSION, NS_, BS_, BU_, BO_, SG_, CM_, BA_DEF_,
// BA_DEF_DEF_, BA_, VAL_ and VAL_TABLE_ are read by their syntax; every other
// statement is skipped up to its ";" (or up to the next statement that starts
// a line). A file that breaks the syntax is an error naming the line and
// what was expected there.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace marlith {

struct Dbc_Signal {
  std::string name;
  std::string multiplex;  // "M", "m0", "m1M", ... or empty
  int start_bit = 0;
  int size = 0;
  bool little_endian = true;  // @1; @0 is big-endian
  std::vector<std::string> receivers;
};

struct Dbc_Message {
  int line = 0;                  // of its BO_
  std::uint32_t identifier = 0;  // without the extended mark
  bool extended = false;         // bit 31 of the BO_ identifier
  std::string name;
  int size = 0;  // data bytes; above 8 only on CAN FD
  std::string transmitter;
  std::vector<std::string> more_transmitters;  // BO_TX_BU_: further nodes that send it
  std::vector<Dbc_Signal> signal_list;
  std::string comment;
  std::optional<std::int64_t> cycle_time;  // its own GenMsgCycleTime, in ms
  friend bool operator==(const Dbc_Message&, const Dbc_Message&) = default;
};

inline bool operator==(const Dbc_Signal& a, const Dbc_Signal& b) {
  return a.name == b.name && a.multiplex == b.multiplex && a.start_bit == b.start_bit && a.size == b.size &&
         a.little_endian == b.little_endian && a.receivers == b.receivers;
}

struct Dbc_Database {
  std::vector<std::string> nodes;  // BU_, in file order
  // Real messages in file order; the pseudo-message that holds signals of
  // no message (VECTOR__INDEPENDENT_SIG_MSG) is left out.
  std::vector<Dbc_Message> messages;
  std::optional<std::int64_t> default_cycle_time;  // BA_DEF_DEF_ of GenMsgCycleTime
};

// The cycle time a message is sent with: its own attribute, else the file's
// default; nullopt when neither says more than 0.
std::optional<std::int64_t> Cycle_Time_Of(const Dbc_Database& database, const Dbc_Message& message);

// `file_name` names the file in error messages.
common::Result<Dbc_Database> Parse_Dbc(std::string_view text, std::string_view file_name);

// Reads and parses a file; a file that cannot be read names the reason.
common::Result<Dbc_Database> Read_Dbc_File(const std::filesystem::path& file);

}  // namespace marlith
