/*
 * Builds the About dialog and draws the emblem it shows. The constructor creates the widgets
 * without texts, lays them out, connects them and then calls FormShow, which fills in every text.
 * showEvent calls FormShow again whenever the program opens the dialog, so a changed language or
 * workspace value appears without building a new one. The picture and the web link share one click
 * handler. The context holds references, so the objects behind it must outlive the dialog.
 */
#include "marlith/ui/app/about_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "marlith/options/version_check.h"
#include "marlith/ui/app/clickable_label.h"
#include "marlith/ui/window_texts.h"
#include "marlith/workspace/product.h"

namespace marlith::ui {
namespace {

// Shown unchanged in every language; only the label in front of it comes from the text table.
constexpr const char* kDocumentCode = "MN52830";

}  // namespace

// All coordinates are sixteenths of the side length, so the drawing scales with size. At 96 a unit
// is 6 pixels, and the box spans 24 to 72 across and 15 to 81 down.
QPixmap Draw_Converter_Picture(int size) {
  QPixmap picture(size, size);
  // A new pixmap has undefined content, so it is cleared before painting.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // The divisor is a floating-point number so that small sizes keep their fraction: 24 gives 1.5,
  // where whole numbers would give 1.
  const qreal unit = size / 16.0;

  // The two buses, left and right of the converter.
  painter.setPen(QPen(QColor(0x2e, 0x7d, 0x32), unit * 0.8, Qt::SolidLine, Qt::RoundCap));
  // The round cap adds half the pen width, so the line begins at 0.4 units, still inside the
  // picture. The box is painted later and covers the caps at the inner ends.
  painter.drawLine(QPointF(unit * 0.8, unit * 6), QPointF(unit * 4, unit * 6));
  painter.drawLine(QPointF(unit * 0.8, unit * 10), QPointF(unit * 4, unit * 10));
  painter.setPen(QPen(QColor(0x6a, 0x1b, 0x9a), unit * 0.8, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(unit * 12, unit * 6), QPointF(unit * 15.2, unit * 6));
  painter.drawLine(QPointF(unit * 12, unit * 10), QPointF(unit * 15.2, unit * 10));

  QPainterPath box;
  box.addRoundedRect(QRectF(unit * 4, unit * 2.5, unit * 8, unit * 11), unit, unit);
  // Gradient points are in picture coordinates, so they repeat the top and bottom of the box: 2.5
  // and 2.5 + 11 = 13.5. Moving the box means moving these too.
  QLinearGradient fill(0, unit * 2.5, 0, unit * 13.5);
  fill.setColorAt(0, QColor(0x42, 0x7f, 0xc4));
  fill.setColorAt(1, QColor(0x1d, 0x4e, 0x89));
  painter.setPen(QPen(QColor(0x12, 0x33, 0x5c), unit * 0.4));
  painter.setBrush(fill);
  painter.drawPath(box);

  // Two arrows: data flows both ways through the converter.
  painter.setPen(QPen(Qt::white, unit * 0.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawLine(QPointF(unit * 5.5, unit * 6), QPointF(unit * 10.5, unit * 6));
  // The head is two strokes meeting at the tip, each starting 1.5 units back and 1.2 units to one
  // side.
  painter.drawLine(QPointF(unit * 9, unit * 4.8), QPointF(unit * 10.5, unit * 6));
  painter.drawLine(QPointF(unit * 9, unit * 7.2), QPointF(unit * 10.5, unit * 6));
  painter.drawLine(QPointF(unit * 5.5, unit * 10), QPointF(unit * 10.5, unit * 10));
  painter.drawLine(QPointF(unit * 7, unit * 8.8), QPointF(unit * 5.5, unit * 10));
  painter.drawLine(QPointF(unit * 7, unit * 11.2), QPointF(unit * 5.5, unit * 10));
  return picture;
}

TFAbout::TFAbout(App_Context context, QWidget* parent) : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("TFAbout"));

  I_Logo_ = new Clickable_Label(this);
  I_Logo_->setObjectName(QStringLiteral("I_Logo"));
  I_Logo_->setPixmap(Draw_Converter_Picture(96));
  I_Logo_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

  L_Software_ = Plain_Label(this);
  L_Software_->setObjectName(QStringLiteral("L_Software"));
  QFont title_font = L_Software_->font();
  title_font.setBold(true);
  title_font.setPointSizeF(title_font.pointSizeF() * 1.4);
  L_Software_->setFont(title_font);
  L_SW_Desc_ = Plain_Label(this);
  L_SW_Desc_->setObjectName(QStringLiteral("L_SW_Desc"));
  L_Code_ = Plain_Label(this);
  L_Code_->setObjectName(QStringLiteral("L_Code"));
  L_Version_ = Plain_Label(this);
  L_Version_->setObjectName(QStringLiteral("L_Version"));
  L_Document_ = Plain_Label(this);
  L_Document_->setObjectName(QStringLiteral("L_Document"));
  LL_Web_ = new Clickable_Label(this);
  LL_Web_->setObjectName(QStringLiteral("LL_Web"));
  LL_Web_->Set_Link_Style(true);

  Btn_OK_ = new QPushButton(this);
  Btn_OK_->setObjectName(QStringLiteral("Btn_OK"));
  Btn_OK_->setDefault(true);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(6);
  texts->addWidget(L_Software_);
  texts->addWidget(L_SW_Desc_);
  texts->addSpacing(8);
  texts->addWidget(L_Code_);
  texts->addWidget(L_Version_);
  texts->addWidget(L_Document_);
  texts->addSpacing(8);
  texts->addWidget(LL_Web_);
  texts->addStretch(1);

  auto* body = new QHBoxLayout;
  body->setSpacing(18);
  body->addWidget(I_Logo_);
  body->addLayout(texts, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Btn_OK_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 18, 18, 12);
  layout->addLayout(body);
  layout->addSpacing(10);
  layout->addLayout(buttons);
  // Ties the dialog to its size hint: it follows texts of another length after a language change,
  // and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(I_Logo_, &Clickable_Label::clicked, this, &TFAbout::Logo_Click);
  connect(LL_Web_, &Clickable_Label::clicked, this, &TFAbout::Logo_Click);
  connect(Btn_OK_, &QPushButton::clicked, this, &QDialog::accept);
  // Must stay after the widgets are created, since FormShow writes to them through the member
  // pointers.
  FormShow();
}

void TFAbout::FormShow() {
  // In the language in use, as every other window.
  const Text_Table& texts = context_.texts;
  setWindowTitle(Text_Of(texts, text::kAboutCaption));
  L_Software_->setText(Text_Of(texts, text::kAboutSoftware));
  L_SW_Desc_->setText(To_Q(context_.state.SW_Desc));
  // Joined without a blank, unlike the version and document lines, so any gap has to come from the
  // text itself.
  L_Code_->setText(Text_Of(texts, text::kAboutCode) + To_Q(context_.state.SW_Code));
  L_Version_->setText(Text_Of(texts, text::kAboutVersion) + QLatin1Char(' ') + To_Q(kProgramVersion));
  L_Document_->setText(Text_Of(texts, text::kAboutDocument) + QLatin1Char(' ') + QLatin1String(kDocumentCode));
  Btn_OK_->setText(Text_Of(texts, text::kAboutOk));
  LL_Web_->setText(To_Q(product::kWebHost));
}

void TFAbout::Logo_Click() { Open_Web_Address(product::Home_Page_Url()); }

void TFAbout::showEvent(QShowEvent* event) {
  // Spontaneous events come from the window system, for example when a minimised window returns;
  // the texts are not set again for those.
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

}  // namespace marlith::ui
