/*
 * Compares and sorts names with a-z folded to capitals, byte by byte and independent of the
 * locale, and tests for files without throwing.
 */
#include "marlith/texts/file_names.h"

#include <algorithm>
#include <system_error>

namespace marlith {
namespace {

unsigned char Fold(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

// Names equal after folding are ordered by their raw bytes, so "A.lng" comes before "a.lng".
// std::sort is not stable, so without this tie-break their order would not be fixed.
bool Less_Folded(const std::string& a, const std::string& b) {
  auto less = [](char x, char y) { return Fold(x) < Fold(y); };
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), less)) return false;
  return a < b;
}

}  // namespace

bool Equal_Folded(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

void Sort_Folded(std::vector<std::string>& names) { std::sort(names.begin(), names.end(), Less_Folded); }

bool File_Exists(const std::filesystem::path& path) {
  std::error_code ec;
  // A path that cannot be examined counts as not existing.
  return std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec);
}

}  // namespace marlith
