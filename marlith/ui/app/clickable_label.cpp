/*
 * Turns a text label into a link-like control that emits clicked() for a left click, and opens web
 * addresses through the desktop.
 */
#include "marlith/ui/app/clickable_label.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

#include "marlith/ui/window_texts.h"

namespace marlith::ui {

Clickable_Label::Clickable_Label(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
}

void Clickable_Label::Set_Link_Style(bool link) {
  link_ = link;
  QFont link_font = font();
  link_font.setUnderline(link);
  setFont(link_font);
  setStyleSheet(link ? QStringLiteral("color: palette(link);") : QString());
  setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void Clickable_Label::mouseReleaseEvent(QMouseEvent* event) {
  // The release must happen inside the label, so pressing and then dragging off it cancels the
  // click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
  QLabel::mouseReleaseEvent(event);
}

void Open_Web_Address(const std::string& address) { QDesktopServices::openUrl(QUrl(To_Q(address))); }

}  // namespace marlith::ui
