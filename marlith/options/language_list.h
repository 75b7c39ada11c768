#pragma once
// The options dialog's language choice as data: the list of language files,
// the pages of six, the flag pictures and the question before a change.
#include <filesystem>
#include <string>
#include <vector>

#include "marlith/texts/text_table.h"

namespace marlith {

inline constexpr int kLanguagesPerPage = 6;

// File names (with ".lng") of the plain files in dir_language ending in
// ".lng", sorted without regard to letter case; empty when unlistable.
std::vector<std::string> Create_Lang_List(const std::filesystem::path& dir_language);

// A list entry without its ".lng".
std::string Language_Name(const std::string& file_name);

struct Lang_Page {
  int page = 1;
  int pages = 0;
  bool prev_visible = false;
  bool next_visible = false;
  // Names of the shown slots 1..n (n at most six); the other slots are hidden.
  std::vector<std::string> names;
};

Lang_Page Update_Lang_Page(const std::vector<std::string>& sl_languages, int num_page);

// Number of pages for `count` languages.
int Lang_Page_Count(int count);

// The page after a Previous (forward false) or Next (forward true) click.
int Turn_Lang_Page(int show_page, int pages, bool forward);

// "Page 2 / 3" from texts 305 and 306.
std::string Lang_Page_Label(const Text_Table& table, int page, int pages);

// "Selected Language : English" from text 304.
std::string Selected_Lang_Label(const Text_Table& table, const std::string& language_in_use);

// The name at slot `slot` (0..5) of page `show_page`; empty when none.
std::string Lang_At_Slot(const std::vector<std::string>& sl_languages, int show_page, int slot);

// The flag of `name`: name.bmp, else DefaultFlag.bmp, else an empty path
// (the picture is hidden, the name stays).
std::filesystem::path Flag_Picture(const std::filesystem::path& dir_language, const std::string& name);

// Texts 316, 317 and 318 around the two language names, joined without
// separators.
std::string Language_Change_Question(const Text_Table& table, const std::string& from,
                                     const std::string& to);

}  // namespace marlith
