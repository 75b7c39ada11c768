#pragma once
// A one-line label for a text of any length (a path, a status line): it
// never widens its window. A text that does not fit is cut with "…", and
// the whole text is the label's tool tip then. Always plain text.
#include <QLabel>

namespace common::ui {

class Elided_Label : public QLabel {
 public:
  // `mode`: where the cut goes (the middle keeps both ends of a path).
  Elided_Label(QWidget* parent, const char* name, Qt::TextElideMode mode);

  void Set_Full_Text(const QString& text);
  const QString& Full_Text() const { return full_text_; }

  // The width a layout asks for is small, whatever the text.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Elide();

  QString full_text_;
  Qt::TextElideMode mode_;
};

}  // namespace common::ui
