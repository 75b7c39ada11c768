/*
 * Turns the UTF-8 strings of the text table into Qt strings and builds the small widgets that show
 * them. Hint_Of reads through Text_Of, which reads through To_Q, so the conversion from the table
 * is made in one place.
 */
#include "marlith/ui/editors/editor_texts.h"

#include <QTextDocument>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace marlith::ui {

QString To_Q(const std::string& text) { return QString::fromStdString(text); }

std::string From_Q(const QString& text) { return text.toStdString(); }

QString Text_Of(const Text_Table& texts, int index) { return To_Q(texts[index]); }

QString Hint_Of(const Text_Table& texts, int index) {
  const QString text = Text_Of(texts, index);
  // Qt renders a tool tip as rich text when it merely looks like markup; an
  // escaped paragraph shows the characters as they are.
  if (!Qt::mightBeRichText(text)) return text;
  // Escaping turns "<b>" into "&lt;b&gt;", so the tag is read as characters; pre-wrap keeps line
  // breaks and runs of blanks that a paragraph would fold together.
  return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QLabel* Plain_Label(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QWidget* Title_Strip(QWidget* parent, QLabel* sw_code, QLabel* sw_desc) {
  auto* strip = new QFrame(parent);
  strip->setFrameShape(QFrame::StyledPanel);
  strip->setAutoFillBackground(true);
  strip->setBackgroundRole(QPalette::Base);
  auto* layout = new QHBoxLayout(strip);
  layout->setContentsMargins(12, 8, 12, 8);
  layout->setSpacing(16);
  QFont code_font = sw_code->font();
  code_font.setBold(true);
  code_font.setPointSizeF(code_font.pointSizeF() * 1.6);
  sw_code->setFont(code_font);
  QFont desc_font = sw_desc->font();
  desc_font.setPointSizeF(desc_font.pointSizeF() * 1.2);
  sw_desc->setFont(desc_font);
  sw_desc->setWordWrap(true);
  layout->addWidget(sw_code);
  // The stretch of 1 gives the spare width to the description, which wraps within it.
  layout->addWidget(sw_desc, 1);
  return strip;
}

// Takes any button, but only a QPushButton has default handling to switch off; other kinds pass
// through unchanged.
void No_Default_Button(QAbstractButton* button) {
  if (auto* push = qobject_cast<QPushButton*>(button)) {
    push->setAutoDefault(false);
    push->setDefault(false);
  }
}

}  // namespace marlith::ui
