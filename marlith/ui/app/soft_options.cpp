/*
 * Moves the program's options between a dialog of three tabs and the shared Workspace_State.
 * FormShow fills the widgets from the state at each showing, and Btn_OKClick writes them back, so
 * Cancel leaves the stored options as they were. The language takes a path of its own: a click on
 * a slot loads the new texts at once, while Language_In_Use_ carries the choice until OK. The
 * version check answers through a callback, with check_running_ guarding its button and showing_
 * telling whether the answer still belongs to the current showing.
 */
#include "marlith/ui/app/soft_options.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/ui/icons.h"
#include "marlith/options/language_list.h"
#include "marlith/ui/app/clickable_label.h"
#include "marlith/ui/app/qt_language.h"
#include "marlith/ui/app/version_check.h"
#include "marlith/ui/window_texts.h"
#include "marlith/workspace/product.h"

namespace marlith::ui {
namespace {

// Height in pixels that flags are scaled to. The slot's label is 4 higher, 30, so a centred flag
// has 2 pixels free above and below.
constexpr int kFlagHeight = 26;

// A hidden widget normally gives up its space in the layout. Keeping it stops the slots and paging
// buttons from shifting when a page has fewer languages or no neighbour.
void Keep_Place_When_Hidden(QWidget* widget) {
  QSizePolicy policy = widget->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  widget->setSizePolicy(policy);
}

}  // namespace

TFSoftOptions::TFSoftOptions(App_Context context, Version_Check& version_check, std::function<void()> change_language,
                             QWidget* parent)
    : QDialog(parent), context_(context), version_check_(version_check), change_language_(std::move(change_language)) {
  setObjectName(QStringLiteral("TFSoftOptions"));
  title_ = Make_Title_Panel(this, 69);
  title_.L_SW_Code->setText(To_Q(context_.state.SW_Code));

  PageControl_ = new QTabWidget(this);
  PageControl_->setObjectName(QStringLiteral("PageControl"));

  // Language tab: the chosen language, six slot_grid in two columns, paging.
  TS_Language_ = new QWidget(PageControl_);
  TS_Language_->setObjectName(QStringLiteral("TS_Language"));
  L_Sel_Lang_ = Named_Label(TS_Language_, "L_Sel_Lang");
  QFont selected_font = L_Sel_Lang_->font();
  selected_font.setBold(true);
  L_Sel_Lang_->setFont(selected_font);
  auto* slot_grid = new QGridLayout;
  slot_grid->setHorizontalSpacing(10);
  slot_grid->setVerticalSpacing(8);
  for (int k = 0; k < 6; ++k) {
    auto* picture = new Clickable_Label(TS_Language_);
    picture->setObjectName(QStringLiteral("I_L%1").arg(k + 1));
    picture->setFixedSize(40, kFlagHeight + 4);
    picture->setAlignment(Qt::AlignCenter);
    Keep_Place_When_Hidden(picture);
    auto* name = new Clickable_Label(TS_Language_);
    name->setObjectName(QStringLiteral("L_L%1").arg(k + 1));
    name->setMinimumWidth(150);
    Keep_Place_When_Hidden(name);
    I_L_[static_cast<std::size_t>(k)] = picture;
    L_L_[static_cast<std::size_t>(k)] = name;
    // Slots 1-3 down the left column, 4-6 down the right one.
    const int row = k % 3;
    // Each slot takes two grid columns, picture then name: k = 4 gives row 1, column 2, with its
    // name in column 3.
    const int column = (k / 3) * 2;
    slot_grid->addWidget(picture, row, column);
    slot_grid->addWidget(name, row, column + 1);
    connect(picture, &Clickable_Label::clicked, this, [this, k] { LangClick(k); });
    connect(name, &Clickable_Label::clicked, this, [this, k] { LangClick(k); });
  }
  // Only the name columns stretch, so spare width does not pull the flags away from their names.
  slot_grid->setColumnStretch(1, 1);
  slot_grid->setColumnStretch(3, 1);
  Btn_Prev_ = new QPushButton(TS_Language_);
  Btn_Prev_->setObjectName(QStringLiteral("Btn_Prev"));
  Btn_Prev_->setIcon(common::ui::Theme_Icon("go-previous", QStyle::SP_ArrowLeft));
  No_Default_Button(Btn_Prev_);
  Keep_Place_When_Hidden(Btn_Prev_);
  Btn_Next_ = new QPushButton(TS_Language_);
  Btn_Next_->setObjectName(QStringLiteral("Btn_Next"));
  Btn_Next_->setIcon(common::ui::Theme_Icon("go-next", QStyle::SP_ArrowRight));
  // Puts the icon to the right of the caption, on the side the arrow points to.
  Btn_Next_->setLayoutDirection(Qt::RightToLeft);
  No_Default_Button(Btn_Next_);
  Keep_Place_When_Hidden(Btn_Next_);
  L_Page_Lang_ = Named_Label(TS_Language_, "L_Page_Lang");
  L_Page_Lang_->setAlignment(Qt::AlignCenter);
  auto* paging = new QHBoxLayout;
  paging->addWidget(Btn_Prev_);
  paging->addWidget(L_Page_Lang_, 1);
  paging->addWidget(Btn_Next_);
  auto* language_layout = new QVBoxLayout(TS_Language_);
  language_layout->addWidget(L_Sel_Lang_);
  language_layout->addSpacing(6);
  language_layout->addLayout(slot_grid);
  language_layout->addStretch(1);
  language_layout->addLayout(paging);

  // Connection options tab.
  TS_Connection_ = new QWidget(PageControl_);
  TS_Connection_->setObjectName(QStringLiteral("TS_Connection"));
  CB_En_Con_ = new QCheckBox(TS_Connection_);
  CB_En_Con_->setObjectName(QStringLiteral("CB_En_Con"));
  CB_Update_ = new QCheckBox(TS_Connection_);
  CB_Update_->setObjectName(QStringLiteral("CB_Update"));
  Btn_Check_Update_ = new QPushButton(TS_Connection_);
  Btn_Check_Update_->setObjectName(QStringLiteral("Btn_Check_Update"));
  Btn_Check_Update_->setIcon(common::ui::Theme_Icon("system-software-update", QStyle::SP_BrowserReload));
  No_Default_Button(Btn_Check_Update_);
  LL_Check_Update_ = new Clickable_Label(TS_Connection_);
  LL_Check_Update_->setObjectName(QStringLiteral("LL_Check_Update"));
  LL_Check_Update_->setWordWrap(true);
  Keep_Place_When_Hidden(LL_Check_Update_);
  auto* check_row = new QHBoxLayout;
  check_row->addWidget(Btn_Check_Update_);
  check_row->addStretch(1);
  auto* connection_layout = new QVBoxLayout(TS_Connection_);
  connection_layout->addWidget(CB_En_Con_);
  connection_layout->addWidget(CB_Update_);
  connection_layout->addSpacing(10);
  connection_layout->addLayout(check_row);
  connection_layout->addWidget(LL_Check_Update_);
  connection_layout->addStretch(1);

  // Software settings tab.
  TS_Software_ = new QWidget(PageControl_);
  TS_Software_->setObjectName(QStringLiteral("TS_Software"));
  CB_Soft_Set_Jump_Table_ = new QCheckBox(TS_Software_);
  CB_Soft_Set_Jump_Table_->setObjectName(QStringLiteral("CB_Soft_Set_Jump_Table"));
  CB_DoubleClick_Auto_Size_ = new QCheckBox(TS_Software_);
  CB_DoubleClick_Auto_Size_->setObjectName(QStringLiteral("CB_DoubleClick_Auto_Size"));
  auto* software_layout = new QVBoxLayout(TS_Software_);
  software_layout->addWidget(CB_Soft_Set_Jump_Table_);
  software_layout->addWidget(CB_DoubleClick_Auto_Size_);
  software_layout->addStretch(1);

  // Set_Lang captions the tabs by index 0, 1 and 2, and FormShow opens index 0, so this order must
  // match both.
  PageControl_->addTab(TS_Language_, QString());
  PageControl_->addTab(TS_Connection_, QString());
  PageControl_->addTab(TS_Software_, QString());

  const OK_Cancel_Row ok_cancel = Make_OK_Cancel_Row(this, 12, true);
  Btn_OK_ = ok_cancel.Btn_OK;
  Btn_Cancel_ = ok_cancel.Btn_Cancel;
  QHBoxLayout* buttons = ok_cancel.row;

  auto* body = new QVBoxLayout;
  body->setContentsMargins(12, 10, 12, 0);
  body->addWidget(PageControl_);

  Stack_Dialog(this, title_, body, 1, buttons);
  setFixedSize(520, 380);

  // One handler serves all four boxes, though only the first two affect what Update_CheckBox
  // enables.
  for (QCheckBox* box : {CB_En_Con_, CB_Update_, CB_Soft_Set_Jump_Table_, CB_DoubleClick_Auto_Size_}) {
    connect(box, &QCheckBox::toggled, this, &TFSoftOptions::CB_En_ConClick);
  }
  connect(Btn_Prev_, &QPushButton::clicked, this, [this] { Btn_NextClick(false); });
  connect(Btn_Next_, &QPushButton::clicked, this, [this] { Btn_NextClick(true); });
  connect(Btn_Check_Update_, &QPushButton::clicked, this, &TFSoftOptions::Btn_Check_UpdateClick);
  connect(LL_Check_Update_, &Clickable_Label::clicked, this, &TFSoftOptions::LL_Check_UpdateLinkClick);
  connect(Btn_OK_, &QPushButton::clicked, this, &TFSoftOptions::Btn_OKClick);
  connect(Btn_Cancel_, &QPushButton::clicked, this, &QDialog::reject);

  // Must precede Set_Lang, which writes this name into the label of the selected language.
  Language_In_Use_ = context_.state.Selected_Language;
  Set_Lang();
  Update_CheckBox();
}

void TFSoftOptions::Set_Lang() {
  const Text_Table& texts = context_.texts;
  setWindowTitle(Text_Of(texts, 300));
  title_.L_SW_Desc->setText(Text_Of(texts, 301));
  PageControl_->setTabText(0, Text_Of(texts, 302));
  PageControl_->setTabText(1, Text_Of(texts, 303));
  PageControl_->setTabText(2, Text_Of(texts, 319));
  L_Sel_Lang_->setText(To_Q(Selected_Lang_Label(texts, Language_In_Use_)));
  // The page count is not worked out here, so the label says page 1 of 1 until Update_Lang_Page or
  // LangClick writes the real numbers.
  L_Page_Lang_->setText(To_Q(Lang_Page_Label(texts, 1, 1)));
  Btn_Prev_->setText(Text_Of(texts, 307));
  Btn_Next_->setText(Text_Of(texts, 308));
  CB_En_Con_->setText(Text_Of(texts, 309));
  CB_Update_->setText(Text_Of(texts, 310));
  Btn_Check_Update_->setText(Text_Of(texts, 311));
  CB_Soft_Set_Jump_Table_->setText(Text_Of(texts, 320));
  CB_DoubleClick_Auto_Size_->setText(Text_Of(texts, 321));
  Btn_OK_->setText(Text_Of(texts, 312));
  Btn_Cancel_->setText(Text_Of(texts, 313));
  // A check result on screen follows the language too.
  if (check_result_text_ >= 0) LL_Check_Update_->setText(Text_Of(texts, check_result_text_));
}

void TFSoftOptions::FormShow() {
  ++showing_;
  Language_In_Use_ = context_.state.Selected_Language;
  Create_Lang_List();
  Update_CheckBox();
  LL_Check_Update_->hide();
  PageControl_->setCurrentIndex(0);
  const Workspace_State& state = context_.state;
  CB_En_Con_->setChecked(state.Enable_Internet);
  CB_Update_->setChecked(state.Enable_Update);
  CB_Soft_Set_Jump_Table_->setChecked(state.Enable_Jump_Field_Tables);
  CB_DoubleClick_Auto_Size_->setChecked(state.Double_Click_Auto_Size);
  // setChecked signals only when a box really changes, so this call is needed for the enabled
  // states to be right when none did.
  Update_CheckBox();
}

void TFSoftOptions::Create_Lang_List() {
  // The qualifier is needed: inside the class the plain name finds this method, not the free
  // function that reads the folder.
  SL_Languages_ = marlith::Create_Lang_List(context_.state.Dir_Language);
  Show_Page_ = 1;
  Update_Lang_Page(Show_Page_);
}

// Draws the page num_page, counted from 1, into the six slots. A page with two names fills slots 0
// and 1 and hides 2 to 5. Show_Page_ is not set here, so callers set it first.
void TFSoftOptions::Update_Lang_Page(int num_page) {
  const Text_Table& texts = context_.texts;
  const Lang_Page page = marlith::Update_Lang_Page(SL_Languages_, num_page);
  L_Sel_Lang_->setText(To_Q(Selected_Lang_Label(texts, Language_In_Use_)));
  L_Page_Lang_->setText(To_Q(Lang_Page_Label(texts, num_page, page.pages)));
  Btn_Prev_->setVisible(page.prev_visible);
  Btn_Next_->setVisible(page.next_visible);
  for (std::size_t k = 0; k < I_L_.size(); ++k) {
    Clickable_Label* picture = I_L_[k];
    Clickable_Label* name = L_L_[k];
    if (k >= page.names.size()) {
      picture->hide();
      name->hide();
      continue;
    }
    name->setText(To_Q(page.names[k]));
    name->show();
    const std::filesystem::path flag = Flag_Picture(context_.state.Dir_Language, page.names[k]);
    const QPixmap pixmap = flag.empty() ? QPixmap() : QPixmap(Path_Text(flag));
    // Covers both a language without a flag file and a picture Qt cannot read. The name stays
    // visible and clickable either way.
    if (pixmap.isNull()) {
      picture->clear();
      picture->hide();
    } else {
      // The width follows the picture's proportions: a 3:2 flag becomes 39 by 26, within the
      // label's 40.
      picture->setPixmap(pixmap.scaledToHeight(kFlagHeight, Qt::SmoothTransformation));
      picture->show();
    }
  }
}

void TFSoftOptions::Update_CheckBox() {
  // Has to come first, as the button's state below reads whether this box is enabled. A disabled
  // box keeps its tick, so the tick alone would leave the button enabled with the Internet option
  // off.
  CB_Update_->setEnabled(CB_En_Con_->isChecked());
  // While a check is under way its button stays disabled, so only one
  // request runs at a time.
  Btn_Check_Update_->setEnabled(CB_Update_->isEnabled() && CB_Update_->isChecked() && !check_running_);
}

void TFSoftOptions::CB_En_ConClick() { Update_CheckBox(); }

void TFSoftOptions::Btn_NextClick(bool forward) {
  const int pages = Lang_Page_Count(static_cast<int>(SL_Languages_.size()));
  // LangClick finds the language from Show_Page_, so it must always be the page on screen.
  Show_Page_ = Turn_Lang_Page(Show_Page_, pages, forward);
  Update_Lang_Page(Show_Page_);
}

void TFSoftOptions::LangClick(int slot) {
  const std::string name = Lang_At_Slot(SL_Languages_, Show_Page_, slot);
  // An empty name means the slot holds no language.
  if (name.empty()) return;
  Text_Table& texts = context_.texts;
  if (!context_.messages.Ask(this, To_Q(Language_Change_Question(texts, Language_In_Use_, name)))) return;
  Language_In_Use_ = name;
  // The texts change at once; the setting itself only on OK.
  Workspace_State& state = context_.state;
  // Use_Language takes the name by reference and may change it. It works on the state's own field
  // here, so the stored language is put back afterwards and a later Cancel leaves it unchanged.
  const std::string remembered = state.Selected_Language;
  state.Selected_Language = name;
  Use_Language(texts, state.Dir_Language, state.Selected_Language);
  state.Selected_Language = remembered;
  if (change_language_) change_language_();
  // Both labels are written after the callback, because Set_Lang, if the callback reaches this
  // dialog, resets the page label to 1 of 1.
  const int pages = Lang_Page_Count(static_cast<int>(SL_Languages_.size()));
  L_Sel_Lang_->setText(To_Q(Selected_Lang_Label(texts, Language_In_Use_)));
  L_Page_Lang_->setText(To_Q(Lang_Page_Label(texts, Show_Page_, pages)));
}

void TFSoftOptions::Btn_Check_UpdateClick() {
  // Set before Update_CheckBox, which reads it to disable the button for the length of the check.
  check_running_ = true;
  Update_CheckBox();
  // The callback keeps the number of the showing that asked. If that was 3 and the dialog has been
  // shown again since, showing_ is 4 and the answer is dropped, but the button is still freed.
  const int showing = showing_;
  version_check_.Check_Version(this, [this, showing](Version_Answer answer) {
    check_running_ = false;
    Update_CheckBox();
    if (showing == showing_) Show_Check_Result(answer);
  });
}

// An answer that is neither Newer nor No_Answer gives the text for no update. The text's number is
// remembered so that Set_Lang can fetch it again in another language, and only Newer turns the
// label into a link.
void TFSoftOptions::Show_Check_Result(Version_Answer answer) {
  const bool newer = answer == Version_Answer::Newer;
  int shown = text::kNoUpdateAvailable;
  if (newer) shown = text::kNewVersionAvailable;
  if (answer == Version_Answer::No_Answer) shown = text::kUpdateCheckFailed;
  check_result_text_ = shown;
  LL_Check_Update_->setText(Text_Of(context_.texts, shown));
  LL_Check_Update_->Set_Link_Style(newer);
  LL_Check_Update_->show();
}

void TFSoftOptions::LL_Check_UpdateLinkClick() {
  // The label reports clicks for plain results as well, so its link state decides whether the web
  // page opens.
  if (LL_Check_Update_->Is_Link()) Open_Web_Address(product::Download_Page_Url());
}

void TFSoftOptions::Btn_OKClick() {
  Workspace_State& state = context_.state;
  state.Selected_Language = Language_In_Use_;
  state.Enable_Internet = CB_En_Con_->isChecked();
  // The tick is taken even when the box is disabled, so Enable_Update can be true while
  // Enable_Internet is false. Code acting on it has to look at both.
  state.Enable_Update = CB_Update_->isChecked();
  state.Enable_Jump_Field_Tables = CB_Soft_Set_Jump_Table_->isChecked();
  state.Double_Click_Auto_Size = CB_DoubleClick_Auto_Size_->isChecked();
  // Comes after the writes, so whoever reacts to the acceptance finds the new options in the
  // state.
  accept();
}

void TFSoftOptions::showEvent(QShowEvent* event) {
  // Skips events from the window system, such as restoring a minimised window; FormShow would then
  // overwrite choices not yet confirmed with OK. Running it before the base class fills the
  // widgets before Qt handles the event.
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

}  // namespace marlith::ui
