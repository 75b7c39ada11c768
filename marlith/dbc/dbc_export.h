#pragma once
// A configuration's CAN frames as a CAN database (DBC file), for CAN
// analysers and the other tools of a CAN network: the converter is one node,
// each transmit frame a message it sends, each receive frame a message of
// another node whose signals it receives. Every data byte is one 8-bit
// signal named after the PROFIBUS byte it lands in (PB_IN_12, PB_OUT_3), as
// the configuration image places it.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "marlith/texts/text_table.h"

namespace marlith {

// The DBC text of the saved frame lists. A list the confirm-time check
// refuses is an error with the check's message (the file named before it),
// as is a node that is not a DBC name. Messages are named after their
// Mnemonic when it is a DBC name, else RX_ or TX_ and the identifier in
// hexadecimal; a name already taken gets _2, _3, ... Transmit frames sent
// on their timer carry GenMsgCycleTime = Time.
common::Result<std::string> Render_Dbc(const std::filesystem::path& file_rec, const std::filesystem::path& file_send,
                                       std::string_view node, const Text_Table& texts);

// Replaces `file` atomically with Render_Dbc; nothing is written on error.
[[nodiscard]] common::Status Write_Dbc(const std::filesystem::path& file, const std::filesystem::path& file_rec,
                                       const std::filesystem::path& file_send, std::string_view node,
                                       const Text_Table& texts);

// The name written for a name chosen in the save dialog: ".dbc" appended
// unless the file name ends in it (any case).
std::filesystem::path Dbc_File_Name(const std::string& chosen);

}  // namespace marlith
