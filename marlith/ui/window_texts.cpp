/*
 * Fetches texts by index as Qt strings; placeholder values go to std::string for the filling and
 * the result comes back as a QString.
 */
#include "marlith/ui/window_texts.h"

#include <string>
#include <string_view>
#include <vector>

namespace marlith::ui {

QString Text_Of(const Text_Table& texts, int index) { return To_Q(texts[index]); }

QString Text_With(const Text_Table& texts, int index, const QStringList& values) {
  std::vector<std::string> utf8;
  utf8.reserve(static_cast<std::size_t>(values.size()));
  for (const QString& value : values) utf8.push_back(From_Q(value));
  // The views point into `utf8`, which must stay unchanged until Fill_Text returns.
  const std::vector<std::string_view> views(utf8.begin(), utf8.end());
  return To_Q(Fill_Text(texts[index], views));
}

QString Hint_Of(const Text_Table& texts, int index) { return common::ui::Plain_Tool_Tip(Text_Of(texts, index)); }

}  // namespace marlith::ui
