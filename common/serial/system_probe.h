#pragma once
#include <string>

namespace common::serial {

// Why the present user may not open `device_path` for reading and writing,
// from its permission bits and the user's groups, without opening it; empty
// when nothing speaks against it.
std::string Access_Note(const std::string& device_path);

}  // namespace common::serial
