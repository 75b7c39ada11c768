/*
 * Finds the language files of a folder and presents them in pages, along with the labels, flags
 * and question that go with them. Create_Lang_List gives the sorted file names, and the page
 * functions index into that same list, so Update_Lang_Page and Lang_At_Slot must be given the same
 * list to agree. Page numbers start at 1 and slot numbers at 0. Nothing is kept between calls; the
 * caller holds the list and the current page.
 */
#include "marlith/options/language_list.h"

#include <algorithm>
#include <system_error>

#include "marlith/texts/file_names.h"
#include "marlith/texts/text_ids.h"

namespace marlith {
namespace {

constexpr std::string_view kLanguageExtension = ".lng";

}  // namespace

std::vector<std::string> Create_Lang_List(const std::filesystem::path& dir_language) {
  std::vector<std::string> files;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir_language, ec);
  if (ec) return files;
  for (const auto& entry : it) {
    std::error_code entry_ec;
    // Skips folders, and entries whose type cannot be read, without ending the listing.
    if (!entry.is_regular_file(entry_ec)) continue;
    const std::string name = entry.path().filename().string();
    // The length test must come first: for a shorter name the unsigned subtraction would wrap. The
    // match is exact, so "Dansk.LNG" is left out.
    if (name.size() >= kLanguageExtension.size() &&
        name.compare(name.size() - kLanguageExtension.size(), kLanguageExtension.size(), kLanguageExtension) == 0) {
      files.push_back(name);
    }
  }
  Sort_Folded(files);
  return files;
}

// Cuts the last four characters whatever they are; a name shorter than four gives an empty string.
std::string Language_Name(const std::string& file_name) {
  return file_name.substr(0, file_name.size() >= 4 ? file_name.size() - 4 : 0);
}

// Rounds up: 7 languages give (7 + 5) / 6 = 2 pages, 6 give 1 and 0 give 0.
int Lang_Page_Count(int count) { return (count + kLanguagesPerPage - 1) / kLanguagesPerPage; }

Lang_Page Update_Lang_Page(const std::vector<std::string>& sl_languages, int num_page) {
  Lang_Page page;
  const int count = static_cast<int>(sl_languages.size());
  page.page = num_page;
  page.pages = Lang_Page_Count(count);
  page.prev_visible = num_page != 1;
  page.next_visible = num_page != page.pages;
  const int first = (num_page - 1) * kLanguagesPerPage;
  // On page 2 of 7 languages `first` is 6, so one name is shown; a page past the end gives a
  // negative difference, clamped to none.
  const int shown = std::clamp(count - first, 0, kLanguagesPerPage);
  for (int k = 0; k < shown; ++k) page.names.push_back(Language_Name(sl_languages[static_cast<std::size_t>(first + k)]));
  return page;
}

// Stops at the first and last page instead of wrapping round.
int Turn_Lang_Page(int show_page, int pages, bool forward) {
  if (forward) return show_page + 1 <= pages ? show_page + 1 : show_page;
  return show_page - 1 > 0 ? show_page - 1 : show_page;
}

std::string Lang_Page_Label(const Text_Table& table, int page, int pages) {
  return table[text::kPageWord] + std::to_string(page) + table[text::kPageOf] + std::to_string(pages);
}

std::string Selected_Lang_Label(const Text_Table& table, const std::string& language_in_use) {
  return table[text::kSelectedLanguage] + language_in_use;
}

std::string Lang_At_Slot(const std::vector<std::string>& sl_languages, int show_page, int slot) {
  const long index = static_cast<long>(show_page - 1) * kLanguagesPerPage + slot;
  // The slot is tested on its own, since slot 6 of page 1 would otherwise name the first language
  // of page 2.
  if (slot < 0 || slot >= kLanguagesPerPage || index < 0 || index >= static_cast<long>(sl_languages.size())) return {};
  return Language_Name(sl_languages[static_cast<std::size_t>(index)]);
}

std::filesystem::path Flag_Picture(const std::filesystem::path& dir_language, const std::string& name) {
  const std::filesystem::path own = dir_language / (name + ".bmp");
  if (File_Exists(own)) return own;
  const std::filesystem::path common_flag = dir_language / "DefaultFlag.bmp";
  if (File_Exists(common_flag)) return common_flag;
  return {};
}

std::string Language_Change_Question(const Text_Table& table, const std::string& from, const std::string& to) {
  return table[text::kLanguageQuestionStart] + from + table[text::kLanguageQuestionMiddle] + to +
         table[text::kLanguageQuestionEnd];
}

}  // namespace marlith
