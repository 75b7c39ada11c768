#pragma once
// Every caption, hint and message of the configurator, by number. The program
// carries the English texts; a language file can replace any of them.
// Callers fetch a text when they show it, so it follows the language loaded
// last. Texts are held as UTF-8.
#include <array>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marlith {

inline constexpr int kTextCount = 2000;

class Text_Table {
 public:
  // Starts empty (every index a single blank), as at the first start-up step.
  Text_Table();

  // The text at `index`; a single blank for an index outside 0..1999.
  const std::string& operator[](int index) const;
  void Set(int index, std::string text);

  // Empties the table and fills it with the built-in texts.
  void Load_Default_Texts();

  // Overlays the texts a language file sets; the others keep their text.
  // Returns false when the file cannot be read (nothing changes then).
  bool Load_Language_File(const std::filesystem::path& file);

  // Overlays the texts of a language file's raw bytes (byte-order mark
  // included, if any).
  void Load_Language_Bytes(std::string_view bytes);

 private:
  std::array<std::string, kTextCount> texts_;
};

// Load_Default_Texts, then the file of `selected_language` in
// `dir_language`, falling back to "English" (which may change
// `selected_language`).
void Load_Language(Text_Table& table, const std::filesystem::path& dir_language,
                   std::string& selected_language);

// The built-in texts, by index.
const std::vector<std::pair<int, const char*>>& Builtin_Texts();

// The text with its placeholders replaced by `values`: "%s" and "%d" take
// them in order ("%%" stands for one "%"), "{0}", "{1}", ... by number,
// wherever a language puts them. Inserted values are not scanned again, so
// a file name holding "%s" stays as it is; placeholders without a value are
// left as written.
std::string Fill_Text(std::string_view text, std::span<const std::string_view> values);
inline std::string Fill_Text(std::string_view text, std::initializer_list<std::string_view> values) {
  return Fill_Text(text, std::span<const std::string_view>(values.begin(), values.size()));
}

}  // namespace marlith
