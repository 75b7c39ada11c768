#pragma once
// Names of files and folders as the configurator compares and lists them:
// letters a-z folded to capitals, nothing else folded.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace marlith {

bool Equal_Folded(std::string_view a, std::string_view b);

// Sorted without regard to the case of a-z; names that differ only in case
// keep a fixed order by their bytes.
void Sort_Folded(std::vector<std::string>& names);

// True for an existing entry that is not a folder.
bool File_Exists(const std::filesystem::path& path);

}  // namespace marlith
