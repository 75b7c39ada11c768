/*
 * Converts texts and paths between UTF-8 and Qt's QString, passing explicit lengths so that a view
 * needs no terminating zero.
 */
#include "common/ui/qt_text.h"

#include <QTextDocument>

namespace common::ui {

QString To_Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string From_Q(const QString& text) { return text.toStdString(); }

QString Path_Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return QString::fromUtf8(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(text.size()));
}

QString Plain_Tool_Tip(const QString& text) {
  // The escaped text goes inside real markup, so "<b>" shows as typed; pre-wrap keeps its line
  // breaks.
  if (!Qt::mightBeRichText(text)) return text;
  return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace common::ui
