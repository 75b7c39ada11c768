/*
 * Asks for a configuration's name and, if wanted, an image file to build it from, and creates the
 * configuration while the dialog is still open. The optional image_file_ carries the image choice:
 * the image buttons set or clear it, Show_Image_File redraws the label from it, and Btn_OKClick
 * picks the way of creation by it. A refused creation leaves the dialog open with its input intact
 * for another try; accept runs only after success.
 */
#include "marlith/ui/app/new_project.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "common/ui/icons.h"
#include "marlith/generators/bin_image_decoder.h"
#include "marlith/ui/window_texts.h"
#include "marlith/workspace/configurations.h"

namespace marlith::ui {

namespace {

// Wide enough for the name box; a longer file name is cut in the middle.
constexpr int kImageLabelWidth = 300;

}  // namespace

TFNew_Project::TFNew_Project(App_Context context, Open_File_Asker ask_open_file, QWidget* parent)
    : QDialog(parent), context_(context), ask_open_file_(std::move(ask_open_file)) {
  setObjectName(QStringLiteral("TFNew_Project"));
  title_ = Make_Title_Panel(this, 69);
  title_.L_SW_Code->setText(To_Q(context_.state.SW_Code));

  Label1_ = new QLabel(this);
  Label1_->setObjectName(QStringLiteral("Label1"));
  Label1_->setTextFormat(Qt::PlainText);
  E_New_Proj_ = new QLineEdit(this);
  E_New_Proj_->setObjectName(QStringLiteral("E_New_Proj"));
  E_New_Proj_->setMinimumWidth(kImageLabelWidth);

  Btn_From_Image_ = new QPushButton(this);
  Btn_From_Image_->setObjectName(QStringLiteral("Btn_From_Image"));
  Btn_From_Image_->setIcon(common::ui::Theme_Icon("document-open", QStyle::SP_DialogOpenButton));
  No_Default_Button(Btn_From_Image_);
  Btn_No_Image_ = new QPushButton(this);
  Btn_No_Image_->setObjectName(QStringLiteral("Btn_No_Image"));
  No_Default_Button(Btn_No_Image_);
  L_Image_File_ = Named_Label(this, "L_Image_File");
  // Must stay the width that Show_Image_File shortens its text to, or the shortened text no longer
  // fits the label.
  L_Image_File_->setFixedWidth(kImageLabelWidth);
  auto* image_buttons = new QHBoxLayout;
  image_buttons->addWidget(Btn_From_Image_);
  image_buttons->addWidget(Btn_No_Image_);
  image_buttons->addStretch(1);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(16, 14, 16, 6);
  body->addWidget(Label1_);
  body->addWidget(E_New_Proj_);
  body->addSpacing(8);
  body->addLayout(image_buttons);
  body->addWidget(L_Image_File_);

  // Enter in the name box is handled by the box itself; a default button
  // would run the creation a second time.
  const OK_Cancel_Row ok_cancel = Make_OK_Cancel_Row(this, 16, false);
  Btn_OK_ = ok_cancel.Btn_OK;
  Btn_Cancel_ = ok_cancel.Btn_Cancel;
  QHBoxLayout* buttons = ok_cancel.row;

  QVBoxLayout* layout = Stack_Dialog(this, title_, body, 0, buttons);
  // Ties the window to its size hint, so it follows captions that grow or shrink with the language
  // and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(E_New_Proj_, &QLineEdit::returnPressed, this, &TFNew_Project::Btn_OKClick);
  connect(Btn_OK_, &QPushButton::clicked, this, &TFNew_Project::Btn_OKClick);
  connect(Btn_Cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(Btn_From_Image_, &QPushButton::clicked, this, &TFNew_Project::Btn_From_ImageClick);
  connect(Btn_No_Image_, &QPushButton::clicked, this, &TFNew_Project::Btn_No_ImageClick);
  // Comes last because it writes to the widgets created above, including those that
  // Show_Image_File touches.
  Set_Lang();
}

void TFNew_Project::Set_Lang() {
  const Text_Table& texts = context_.texts;
  setWindowTitle(Text_Of(texts, 100));
  title_.L_SW_Desc->setText(Text_Of(texts, 101));
  Label1_->setText(Text_Of(texts, 102));
  E_New_Proj_->setToolTip(Hint_Of(texts, 108));
  Caption_And_Hint(Btn_OK_, texts, 103, 109);
  Caption_And_Hint(Btn_Cancel_, texts, 104, 110);
  Caption_And_Hint(Btn_From_Image_, texts, 447, 448);
  Caption_And_Hint(Btn_No_Image_, texts, 449, 450);
  Show_Image_File();
}

// The same dialog object is shown again and again, so the name and image of the previous use are
// dropped here.
void TFNew_Project::FormShow() {
  E_New_Proj_->clear();
  image_file_.reset();
  Show_Image_File();
  E_New_Proj_->setFocus();
}

// The name goes on as typed, even when empty; the creating functions judge it. Both return an
// empty optional on success, but one reports a finished message and the other a Name_Refusal that
// still has to be put into words.
void TFNew_Project::Btn_OKClick() {
  const std::string name = From_Q(E_New_Proj_->text());
  if (image_file_) {
    if (const std::optional<std::string> error =
            Create_Configuration_From_Image(context_.state, name, *image_file_, context_.texts)) {
      context_.messages.Error(this, To_Q(*error));
      return;
    }
  } else if (const std::optional<Name_Refusal> refused = Create_Configuration(context_.state, name)) {
    context_.messages.Error(this, To_Q(Refusal_Message(*refused, context_.texts)));
    return;
  }
  accept();
}

void TFNew_Project::Btn_From_ImageClick() {
  // Calling an empty std::function would throw, so without an asker the button does nothing.
  if (!ask_open_file_) return;
  const Text_Table& texts = context_.texts;
  const QString filter =
      Text_Of(texts, text::kImageFileFilter) + QStringLiteral(";;") + Text_Of(texts, text::kAllFilesFilter);
  const QString chosen = ask_open_file_(this, Text_Of(texts, text::kChooseImageFile), QString(), filter);
  // Cancelling the file dialog keeps the earlier choice.
  if (chosen.isEmpty()) return;
  // Only the path is kept here; it is first put to use when Btn_OKClick passes it on.
  image_file_ = std::filesystem::path(From_Q(chosen));
  Show_Image_File();
}

void TFNew_Project::Btn_No_ImageClick() {
  image_file_.reset();
  Show_Image_File();
}

void TFNew_Project::Show_Image_File() {
  const Text_Table& texts = context_.texts;
  Btn_No_Image_->setEnabled(image_file_.has_value());
  if (!image_file_) {
    L_Image_File_->setText(Text_Of(texts, text::kNoImageFile));
    // Otherwise the path of the image just dropped would still pop up over the label.
    L_Image_File_->setToolTip(QString());
    return;
  }
  const QString path = Path_Text(*image_file_);
  const QString shown = Text_Of(texts, text::kImageFileLabel) + path;
  // The caption shares the width with the path: if it takes 80 of the 300 pixels, about 220
  // remain. The tool tip carries the whole path.
  L_Image_File_->setText(L_Image_File_->fontMetrics().elidedText(shown, Qt::ElideMiddle, kImageLabelWidth));
  L_Image_File_->setToolTip(common::ui::Plain_Tool_Tip(path));
}

void TFNew_Project::showEvent(QShowEvent* event) {
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored; resetting then would wipe a half-typed name.
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

}  // namespace marlith::ui
