#pragma once
// Frames from a CAN database for one node, the converter: the messages it
// sends become transmit frames, those with a signal it receives receive
// frames. The windows list the same choices and let the user change them.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "marlith/dbc/dbc_file.h"
#include "marlith/model/typed_frames.h"

namespace marlith {

// What a message of the file is for the node.
enum class Dbc_Role {
  Transmit,    // the node sends it
  Receive,     // one of its signals goes to the node
  Other,       // a message between other nodes
  Not_Classic  // the node's, but with more than 8 data bytes (CAN FD) or none
};

Dbc_Role Role_Of(const Dbc_Message& message, std::string_view node);

// Whether a message can be a frame of the converter: 1 to 8 data bytes.
bool Fits_A_Frame(const Dbc_Message& message);

// The frame a message becomes: Dim = its length, Mnemonic = its name; a
// transmit frame is sent on its timer when the message has a cycle time
// (Time = the cycle time), else on change; a receive frame has TimeOut 0.
Typed_Frame Frame_Of(const Dbc_Database& database, const Dbc_Message& message, bool transmit);

// Why a node cannot be chosen: the file does not name it (the message lists
// the nodes it has). nullopt when it can.
std::optional<std::string> Unknown_Node(const Dbc_Database& database, std::string_view node,
                                        std::string_view file_name);

// A list of more frames than a frame list holds, as a message; nullopt when
// they fit.
std::optional<std::string> Too_Many_Frames(std::size_t frames, bool transmit);

struct Dbc_Import {
  std::vector<Typed_Frame> receive;
  std::vector<Typed_Frame> transmit;
  std::vector<std::string> not_classic;  // the node's messages left out, by name
  int others = 0;                        // messages of other nodes, left out
};

// The frames of the node's messages, in file order. An unknown node and more
// than 30 frames for one list are errors.
common::Result<Dbc_Import> Import_Dbc(const Dbc_Database& database, std::string_view node, std::string_view file_name);

// What Import_Dbc did, one line each: the frames of both lists and what was
// left out.
std::string Import_Summary(const Dbc_Import& imported);

// Writes the two frame lists of `folder` from an import, each file replaced
// atomically; the folder is made when missing and nothing else in it is
// touched. Lists already there are replaced only when `force` is set.
[[nodiscard]] common::Status Write_Imported_Lists(const std::filesystem::path& folder, const Dbc_Import& imported,
                                                  bool force);

}  // namespace marlith
