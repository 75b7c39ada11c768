#pragma once
// Names in a CAN database (DBC file): nodes, messages and signals are C
// identifiers that are not one of the file's keywords.
#include <string>
#include <string_view>

namespace marlith {

inline constexpr std::string_view kDefaultDbcNode = "Converter";
// The node a DBC file names for "some other node".
inline constexpr std::string_view kDbcNoNode = "Vector__XXX";

// Whether `name` can stand as a node, message or signal name: a letter or
// "_" and then letters, digits and "_", at most 32 characters (what the
// older tools take), and not a keyword of the file.
bool Is_Dbc_Name(std::string_view name);

}  // namespace marlith
