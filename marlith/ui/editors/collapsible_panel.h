#pragma once
// A panel with a header strip that folds its body away on a click, stacked in
// a scrolling panel group.
#include <QWidget>

class QToolButton;

namespace marlith::ui {

class Collapsible_Panel : public QWidget {
  Q_OBJECT

 public:
  explicit Collapsible_Panel(QWidget* parent = nullptr);

  void Set_Caption(const QString& caption);
  QString Caption() const;
  // The panel's controls go into the body.
  QWidget* Body() const { return body_; }
  int Header_Height() const;

  // The open panel ends `margin` pixels below `last_control` of the body.
  void Fit_To(QWidget* last_control, int margin);

  bool Is_Collapsed() const { return collapsed_; }
  void Set_Collapsed(bool collapsed);

 private:
  void Apply_Height();

  QToolButton* header_;
  QWidget* body_;
  int open_height_ = -1;
  bool collapsed_ = false;
};

}  // namespace marlith::ui
