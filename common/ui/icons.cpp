/*
 * Looks an icon up in the desktop theme and falls back to the application style's standard icon.
 */
#include "common/ui/icons.h"

#include <QApplication>

namespace common::ui {

QIcon Theme_Icon(const char* theme_name, QStyle::StandardPixmap fallback) {
  const QIcon themed = QIcon::fromTheme(QString::fromLatin1(theme_name));
  if (!themed.isNull()) return themed;
  return QApplication::style()->standardIcon(fallback);
}

}  // namespace common::ui
