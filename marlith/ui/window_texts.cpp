#include "marlith/ui/window_texts.h"

namespace marlith::ui {

QString Text_Of(const Text_Table& texts, int index) { return To_Q(texts[index]); }

QString Text_With(const Text_Table& texts, int index, const QStringList& values) {
  // One pass, so a value that itself holds "{1}" is never filled in again.
  const QString text = Text_Of(texts, index);
  QString filled;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype close = text.at(i) == QLatin1Char('{') ? text.indexOf(QLatin1Char('}'), i + 1) : -1;
    bool number = false;
    const int n = close > i + 1 ? text.mid(i + 1, close - i - 1).toInt(&number) : -1;
    if (number && n >= 0 && n < values.size()) {
      filled += values[n];
      i = close;
    } else {
      filled += text.at(i);
    }
  }
  return filled;
}

QString Hint_Of(const Text_Table& texts, int index) { return common::ui::Plain_Tool_Tip(Text_Of(texts, index)); }

}  // namespace marlith::ui
