/*
 * Keeps the full text apart from the shown one and cuts it anew whenever the text or the label's
 * width changes.
 */
#include "common/ui/elided_label.h"

#include "common/ui/qt_text.h"

namespace common::ui {

namespace {

// What a layout reserves before the window's other controls set the width.
constexpr int kHintWidth = 80;

}  // namespace

Elided_Label::Elided_Label(QWidget* parent, const char* name, Qt::TextElideMode mode) : QLabel(parent), mode_(mode) {
  setObjectName(QLatin1String(name));
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void Elided_Label::Set_Full_Text(const QString& text) {
  full_text_ = text;
  Elide();
}

QSize Elided_Label::sizeHint() const { return {kHintWidth, QLabel::sizeHint().height()}; }

// Zero width lets the window shrink below the length of the text.
QSize Elided_Label::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void Elided_Label::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Elide();
}

void Elided_Label::Elide() {
  const int room = contentsRect().width();
  // Cutting starts from the full text, not from what is shown, so widening the label brings hidden
  // characters back.
  const QString shown = fontMetrics().elidedText(full_text_, mode_, room);
  setText(shown);
  setToolTip(shown == full_text_ ? QString() : Plain_Tool_Tip(full_text_));
}

}  // namespace common::ui
