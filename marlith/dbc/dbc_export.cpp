/*
 * Turns the two saved frame lists into the text of a DBC file. Both lists are first checked and
 * then placed in the PROFIBUS areas; the placed frames become one vector of Message records,
 * receive frames first, sharing one set of names already taken. The text is then built from that
 * vector in several passes: messages with their signals, comments, and cycle times. The first
 * error ends the work before there is a text to write.
 */
#include "marlith/dbc/dbc_export.h"

#include <cstdio>
#include <set>

#include "common/atomic_file.h"
#include "marlith/dbc/dbc_names.h"
#include "marlith/generators/frame_placement.h"
#include "marlith/model/frame_lists.h"

namespace marlith {

namespace {

// A DBC file has no field of its own for the frame type, so bit 31 of the written identifier tells
// it: a 29-bit 0x123 is written as 2147483939, an 11-bit one as 291.
constexpr std::uint32_t kDbcExtendedBit = 0x80000000u;
constexpr std::uint32_t kMaxIdentifier11 = 0x7FF;
constexpr std::uint32_t kMaxIdentifier29 = 0x1FFFFFFF;
constexpr int kMaxClassicDim = 8;

// The statements a DBC file may hold, as the tools write them.
constexpr std::string_view kHead = R"(VERSION ""


NS_ :
	NS_DESC_
	CM_
	BA_DEF_
	BA_
	VAL_
	CAT_DEF_
	CAT_
	FILTER
	BA_DEF_DEF_
	EV_DATA_
	ENVVAR_DATA_
	SGTYPE_
	SGTYPE_VAL_
	BA_DEF_SGTYPE_
	BA_SGTYPE_
	SIG_TYPE_REF_
	VAL_TABLE_
	SIG_GROUP_
	SIG_VALTYPE_
	SIGTYPE_VALTYPE_
	BO_TX_BU_
	BA_DEF_REL_
	BA_REL_
	BA_DEF_DEF_REL_
	BU_SG_REL_
	BU_EV_REL_
	BU_BO_REL_
	SG_MUL_VAL_

BS_:

)";

struct Message {
  std::uint32_t dbc_id = 0;  // bit 31 set for a 29-bit identifier
  std::string name;
  std::string comment;
  int dim = 0;
  bool transmit = false;
  std::uint32_t first_byte = 0;  // in the PROFIBUS area
  std::optional<std::uint32_t> cycle_time;
};

// Zero-padded to the width of the frame type: 0x12 gives "012" for 11 bits and "00000012" for 29
// bits.
std::string Hex(std::uint32_t value, bool extended) {
  char text[16];
  std::snprintf(text, sizeof text, extended ? "%08X" : "%03X", static_cast<unsigned>(value));
  return text;
}

// A name no other message has: the base itself, else with _2, _3, ...
std::string Unique_Name(const std::string& base, std::set<std::string>& taken) {
  std::string name = base;
  // The insert both tests and reserves the name. The base is shortened to make room for the
  // suffix, so a 32-character base becomes its first 30 characters and "_2", still within the 32 a
  // DBC name may have.
  for (int n = 2; !taken.insert(name).second; ++n) {
    const std::string suffix = "_" + std::to_string(n);
    name = base.substr(0, 32 - suffix.size()) + suffix;
  }
  return name;
}

// A comment's text inside its quotes: quotes escaped, line breaks and other
// control characters as blanks.
std::string Quoted_Text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      // Without the cast, bytes of 0x80 and above would be negative where char is signed and would
      // turn into blanks, spoiling UTF-8 text.
      out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
  }
  return out;
}

// Appends one area's frames to `messages`, which both directions share with `taken`. It stops at
// the first frame that does not fit a classic CAN message; the error counts rows from 1.
common::Status Add_Messages(const std::filesystem::path& file, const Data_Area& area, bool transmit,
                            std::set<std::string>& taken, std::vector<Message>& messages) {
  int row = 0;
  for (const Frame_Placement& placed : area.frames) {
    ++row;
    const Typed_Frame& frame = placed.frame;
    const std::string where = "\"" + file.string() + "\", row " + std::to_string(row) + ": ";
    if (frame.identifier > (frame.extended ? kMaxIdentifier29 : kMaxIdentifier11)) {
      return common::Error{where + "the COB-ID 0x" + Hex(frame.identifier, frame.extended) +
                           " does not fit its frame type"};
    }
    if (frame.dim > kMaxClassicDim) {
      return common::Error{where + "a CAN frame carries at most 8 data bytes, not " + std::to_string(frame.dim)};
    }
    Message message;
    message.dbc_id = frame.identifier | (frame.extended ? kDbcExtendedBit : 0u);
    const std::string fallback = (transmit ? "TX_" : "RX_") + Hex(frame.identifier, frame.extended);
    const bool named = Is_Dbc_Name(frame.mnemonic);
    message.name = Unique_Name(named ? frame.mnemonic : fallback, taken);
    // A mnemonic that cannot be a name is kept as the message's comment, so the user's text is not
    // lost. An empty one leaves the comment empty, and no CM_ line is written for it.
    if (!named) message.comment = frame.mnemonic;
    message.dim = frame.dim;
    message.transmit = transmit;
    message.first_byte = placed.data_offset;
    if (transmit && frame.on_timer) message.cycle_time = frame.time;
    messages.push_back(std::move(message));
  }
  return common::Status::Ok();
}

// Gives the read error or the check's first fault, and nullopt when the list is in order. A
// template because receive and transmit rows are different types.
template <typename Frame>
std::optional<common::Error> Check_Faults(const std::filesystem::path& file,
                                          const common::Result<std::vector<Frame>>& rows, const Text_Table& texts) {
  if (!rows) return rows.error();
  if (const auto fault = Controllo_dati(std::span<const Frame>(*rows), texts)) {
    return common::Error{"\"" + file.string() + "\": " + *fault};
  }
  return std::nullopt;
}

}  // namespace

common::Result<std::string> Render_Dbc(const std::filesystem::path& file_rec, const std::filesystem::path& file_send,
                                       std::string_view node, const Text_Table& texts) {
  // kDbcNoNode is refused although it may be spelled like a name: it stands below for the unknown
  // partner, and a converter of that name could not be told from it.
  if (!Is_Dbc_Name(node) || node == kDbcNoNode) {
    return common::Error{"\"" + std::string(node) +
                         "\" cannot name a node: a letter or \"_\", then letters, digits and \"_\", at most 32"};
  }
  // Both lists are checked before either is placed, so a fault in the rows is reported in the
  // check's words and not as a placement error.
  if (auto fault = Check_Faults(file_rec, Read_Receive_Frame_Rows(file_rec), texts)) return std::move(*fault);
  if (auto fault = Check_Faults(file_send, Read_Transmit_Frame_Rows(file_send), texts)) return std::move(*fault);
  const auto inputs = Place_Receive_Frames(file_rec);
  if (!inputs) return inputs.error();
  const auto outputs = Place_Transmit_Frames(file_send);
  if (!outputs) return outputs.error();

  // One set for both directions: a transmit frame with the mnemonic of a receive frame gets "_2".
  std::set<std::string> taken;
  std::vector<Message> messages;
  if (auto added = Add_Messages(file_rec, *inputs, false, taken, messages); !added) return added.error();
  if (auto added = Add_Messages(file_send, *outputs, true, taken, messages); !added) return added.error();

  const std::string sender(node);
  std::string out(kHead);
  out += "BU_: " + sender + "\n\n\n";
  for (const Message& message : messages) {
    out += "BO_ " + std::to_string(message.dbc_id) + " " + message.name + ": " + std::to_string(message.dim) + " " +
           (message.transmit ? sender : std::string(kDbcNoNode)) + "\n";
    // A receive frame of 2 bytes placed at offset 12 gives PB_IN_12 at start bit 0 and PB_IN_13 at
    // start bit 8. A frame without data bytes gives a message without signals.
    for (int byte = 0; byte < message.dim; ++byte) {
      const std::string signal =
          (message.transmit ? "PB_OUT_" : "PB_IN_") + std::to_string(message.first_byte + static_cast<unsigned>(byte));
      out += " SG_ " + signal + " : " + std::to_string(8 * byte) + "|8@1+ (1,0) [0|255] \"\" " +
             (message.transmit ? std::string(kDbcNoNode) : sender) + "\n";
    }
    out += "\n";
  }
  out += "\n";
  // Comments and attributes refer to a message by its dbc_id, so they follow the messages: a
  // reader such as this suite's Parser ignores them for a message it has not met yet.
  for (const Message& message : messages) {
    if (!message.comment.empty()) {
      out += "CM_ BO_ " + std::to_string(message.dbc_id) + " \"" + Quoted_Text(message.comment) + "\";\n";
    }
  }
  out += "BA_DEF_ BO_  \"GenMsgCycleTime\" INT 0 100000000;\n";
  // The default 0 means no cycle, which is why messages without a timer need no BA_ line.
  out += "BA_DEF_DEF_  \"GenMsgCycleTime\" 0;\n";
  for (const Message& message : messages) {
    if (message.cycle_time) {
      out += "BA_ \"GenMsgCycleTime\" BO_ " + std::to_string(message.dbc_id) + " " +
             std::to_string(*message.cycle_time) + ";\n";
    }
  }
  return out;
}

common::Status Write_Dbc(const std::filesystem::path& file, const std::filesystem::path& file_rec,
                         const std::filesystem::path& file_send, std::string_view node, const Text_Table& texts) {
  const auto text = Render_Dbc(file_rec, file_send, node, texts);
  if (!text) return text.error();
  return common::Write_File_Atomically(file, *text);
}

std::filesystem::path Dbc_File_Name(const std::string& chosen) {
  std::string lower = std::filesystem::path(chosen).filename().string();
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // A name that is nothing but ".dbc" has no stem and becomes ".dbc.dbc". The lowered copy serves
  // the test alone; the chosen spelling is returned.
  if (lower.size() > 4 && lower.ends_with(".dbc")) return chosen;
  return chosen + ".dbc";
}

}  // namespace marlith
