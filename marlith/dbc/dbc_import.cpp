/*
 * Turns a parsed CAN database into the two frame lists of one node and writes them to a folder.
 * Import_Dbc refuses an unknown node, sorts each message by Role_Of, builds frames with Frame_Of
 * and then checks both list lengths. Import_Summary reports that result, and Write_Imported_Lists
 * converts the typed frames to their text form before writing. The import itself touches no file,
 * so it can be shown before anything is replaced.
 */
#include "marlith/dbc/dbc_import.h"

#include <algorithm>

#include "marlith/workspace/workspace_state.h"

namespace marlith {

namespace {

constexpr int kMaxClassicBytes = 8;
constexpr std::int64_t kMaxTime = 100000000;

// The function passed in fixes the row type, so one loop serves both lists. Row order is frame
// order.
template <typename Frame>
std::vector<Frame> Texts_Of(const std::vector<Typed_Frame>& frames, Frame (*to_texts)(const Typed_Frame&)) {
  std::vector<Frame> rows;
  for (const Typed_Frame& frame : frames) rows.push_back(to_texts(frame));
  return rows;
}

}  // namespace

bool Fits_A_Frame(const Dbc_Message& message) { return message.size >= 1 && message.size <= kMaxClassicBytes; }

// Sending wins over receiving: a message the node both sends and reads is Transmit. The length is
// tested last, so a 64-byte message between other nodes stays Other and only the node's own
// messages become Not_Classic.
Dbc_Role Role_Of(const Dbc_Message& message, std::string_view node) {
  Dbc_Role role = Dbc_Role::Other;
  if (message.transmitter == node || std::find(message.more_transmitters.begin(), message.more_transmitters.end(),
                                               node) != message.more_transmitters.end()) {
    role = Dbc_Role::Transmit;
  } else if (std::any_of(message.signal_list.begin(), message.signal_list.end(), [node](const Dbc_Signal& signal) {
               return std::find(signal.receivers.begin(), signal.receivers.end(), node) != signal.receivers.end();
             })) {
    role = Dbc_Role::Receive;
  }
  if (role != Dbc_Role::Other && !Fits_A_Frame(message)) return Dbc_Role::Not_Classic;
  return role;
}

Typed_Frame Frame_Of(const Dbc_Database& database, const Dbc_Message& message, bool transmit) {
  Typed_Frame frame;
  frame.identifier = message.identifier;
  frame.extended = message.extended;
  // Clamped before the narrowing cast: a 64-byte message gives 8. Import_Dbc passes 1 to 8 here,
  // so this matters to direct callers.
  frame.dim = static_cast<std::uint8_t>(std::clamp(message.size, 0, kMaxClassicBytes));
  frame.mnemonic = message.name;
  if (transmit) {
    const std::optional<std::int64_t> cycle = Cycle_Time_Of(database, message);
    // Exactly one of the two triggers is set. Cycle_Time_Of gives no value for a time of 0, so
    // such a message goes out on change with Time 0.
    frame.on_timer = cycle.has_value();
    frame.on_change = !frame.on_timer;
    // The limit is applied in 64 bits, before the cast: 5000000000 ms becomes 100000000, where a
    // bare cast would wrap to 705032704.
    frame.time = static_cast<std::uint32_t>(std::min(cycle.value_or(0), kMaxTime));
  }
  return frame;
}

std::optional<std::string> Unknown_Node(const Dbc_Database& database, std::string_view node,
                                        std::string_view file_name) {
  if (std::find(database.nodes.begin(), database.nodes.end(), node) != database.nodes.end()) return std::nullopt;
  std::string nodes;
  for (const std::string& name : database.nodes) nodes += (nodes.empty() ? "" : ", ") + name;
  return "\"" + std::string(file_name) + "\" names no node \"" + std::string(node) +
         "\"; its nodes: " + (nodes.empty() ? std::string("none") : nodes);
}

std::optional<std::string> Too_Many_Frames(std::size_t frames, bool transmit) {
  // The limit itself still fits: 30 frames pass, 31 are refused.
  if (frames <= static_cast<std::size_t>(kFrameRows)) return std::nullopt;
  return std::to_string(frames) + (transmit ? " messages for the transmit list" : " messages for the receive list") +
         "; a frame list holds at most " + std::to_string(kFrameRows);
}

common::Result<Dbc_Import> Import_Dbc(const Dbc_Database& database, std::string_view node, std::string_view file_name) {
  // Checked first, since a mistyped name found in no message would otherwise give a successful but
  // empty import.
  if (auto unknown = Unknown_Node(database, node, file_name)) return common::Error{*unknown};
  Dbc_Import imported;
  for (const Dbc_Message& message : database.messages) {
    switch (Role_Of(message, node)) {
      case Dbc_Role::Transmit:
        imported.transmit.push_back(Frame_Of(database, message, true));
        break;
      case Dbc_Role::Receive:
        imported.receive.push_back(Frame_Of(database, message, false));
        break;
      case Dbc_Role::Not_Classic:
        imported.not_classic.push_back(message.name);
        break;
      case Dbc_Role::Other:
        ++imported.others;
        break;
    }
  }
  // Checked after the loop so that the error can give the full count. The receive list comes first
  // and is the one named when both are too long.
  for (const bool transmit : {false, true}) {
    if (auto refused = Too_Many_Frames((transmit ? imported.transmit : imported.receive).size(), transmit)) {
      return common::Error{"\"" + std::string(file_name) + "\": " + *refused};
    }
  }
  return imported;
}

std::string Import_Summary(const Dbc_Import& imported) {
  std::string out = "receive frames: " + std::to_string(imported.receive.size()) + "\n" +
                    "transmit frames: " + std::to_string(imported.transmit.size()) + "\n" +
                    "left out, messages of other nodes: " + std::to_string(imported.others) + "\n";
  for (const std::string& name : imported.not_classic) {
    out += "left out, not 1 to 8 data bytes (CAN FD or no data): " + name + "\n";
  }
  return out;
}

common::Status Write_Imported_Lists(const std::filesystem::path& folder, const Dbc_Import& imported, bool force) {
  const Configuration_Files files = Configuration_Files_In(folder);
  std::error_code ec;
  if (!force && (std::filesystem::exists(files.receive, ec) || std::filesystem::exists(files.transmit, ec))) {
    return common::Error{"\"" + folder.string() + "\" already holds frame lists; --force replaces them"};
  }
  // A folder that already exists makes this return false without an error, so `ec` is tested and
  // not the return value.
  std::filesystem::create_directories(folder, ec);
  if (ec) return common::Error{"Cannot make the folder \"" + folder.string() + "\": " + ec.message()};
  const std::vector<Receive_Frame> receive = Texts_Of(imported.receive, &Receive_Frame_Texts);
  const std::vector<Transmit_Frame> transmit = Texts_Of(imported.transmit, &Transmit_Frame_Texts);
  // When the receive list fails, its error is returned before the transmit list is touched.
  if (auto written = Write_Receive_Frames(files.receive, std::span<const Receive_Frame>(receive)); !written) {
    return written;
  }
  return Write_Transmit_Frames(files.transmit, std::span<const Transmit_Frame>(transmit));
}

}  // namespace marlith
