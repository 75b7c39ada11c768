/*
 * Shows a header button above a body and folds the panel by fixing its height. Fit_To measures the
 * open height once the body has its controls, Set_Collapsed switches the state, and both end in
 * Apply_Height. Fit_To has to run before the first fold, so that unfolding has a height to return
 * to.
 */
#include "marlith/ui/editors/collapsible_panel.h"

#include <QLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace marlith::ui {

Collapsible_Panel::Collapsible_Panel(QWidget* parent)
    : QWidget(parent), header_(new QToolButton(this)), body_(new QWidget(this)) {
  header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header_->setArrowType(Qt::DownArrow);
  header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  header_->setAutoRaise(false);
  QFont font = header_->font();
  font.setBold(true);
  header_->setFont(font);
  connect(header_, &QToolButton::clicked, this, [this] { Set_Collapsed(!collapsed_); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(header_);
  layout->addWidget(body_);
  layout->addStretch(1);
}

void Collapsible_Panel::Set_Caption(const QString& caption) { header_->setText(caption); }

QString Collapsible_Panel::Caption() const { return header_->text(); }

int Collapsible_Panel::Header_Height() const { return header_->sizeHint().height(); }

void Collapsible_Panel::Fit_To(QWidget* last_control, int margin) {
  // The body's layout places its controls only when asked; lay it out at its
  // natural size so the last control's position is the one shown.
  body_->adjustSize();
  if (body_->layout()) body_->layout()->activate();
  const QRect last = last_control->geometry();
  // The control's position counts from the top of the body, so it must be a direct child of it.
  // With a header of 24, a control at y 80 that is 22 high and a margin of 8, the open height is
  // 134.
  open_height_ = Header_Height() + last.y() + last.height() + margin;
  Apply_Height();
}

void Collapsible_Panel::Set_Collapsed(bool collapsed) {
  collapsed_ = collapsed;
  header_->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
  body_->setVisible(!collapsed);
  Apply_Height();
}

// An open_height_ of -1 means not measured yet, and an open panel then keeps its height unfixed.
void Collapsible_Panel::Apply_Height() {
  if (collapsed_) {
    setFixedHeight(Header_Height());
  } else if (open_height_ >= 0) {
    setFixedHeight(open_height_);
  }
}

}  // namespace marlith::ui
