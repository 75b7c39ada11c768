/*
 * Shows a CAN frame list as an editable grid and writes it back to its file, with one window class
 * behind both the receive and the transmit list. What differs between them sits in two
 * Frame_Table_Kind constants, whose function pointers are filled from small templates over the
 * typed lists. Each showing passes the file gate, loads the table into the model and keeps a
 * snapshot of it; the buttons then work on the model, and OK checks, asks, writes and closes. Data
 * rows and columns count from 1 in the table but from 0 in the view, so code that crosses between
 * them shifts by one.
 */
#include "marlith/ui/editors/frame_table_window.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

#include "common/ui/icons.h"
#include "marlith/model/byte_swap.h"
#include "marlith/model/typed_frames.h"
#include "marlith/texts/text_ids.h"
#include "marlith/ui/editors/bytes_swap_window.h"
#include "marlith/ui/editors/dbc_import_dialog.h"
#include "marlith/ui/window_texts.h"

namespace marlith::ui {

namespace {

// Columns both frame tables share, in table coordinates.
constexpr int kCobidColumn = 1;
constexpr int kCanTypeColumn = 2;
constexpr int kDimColumn = 3;
// Create SWAP reads the three columns above to decide whether it applies, and writes its result
// only here.
constexpr int kSwapColumn = 4;

// Offsets from a window's first text.
constexpr int kDescText = 1;
// Seven captions fill offsets 2 to 8, so the hints begin at 9. With the receive window's first
// text 1700, OK takes 1702 and 1709, and Create SWAP takes 1708 and 1715. An eighth caption here
// would run into the first hint.
constexpr int kButtonCaptionText = 2;  // OK, Cancel, Delete, Insert, Copy, Paste, Create SWAP
constexpr int kButtonHintText = 9;     // in the same order

using Column_Groups = std::span<const Column_Group>;
constexpr auto kPlain = Column_Group::Plain;
constexpr auto kIdentifier = Column_Group::Identifier;
constexpr auto kSwap = Column_Group::Swap;
constexpr auto kTiming = Column_Group::Timing;
// One entry per table column, the row numbers first: entries 1 to 3 cover COB-ID, CAN type and
// dim, entry 4 the swap code. The order has to match kReceiveColumnDescriptions, since the model
// takes both as descriptions of the same columns.
constexpr std::array<Column_Group, kReceiveColumns> kReceiveGroups{
    kPlain, kIdentifier, kIdentifier, kIdentifier, kSwap, kTiming, kPlain};
// Three timing columns here against one in the receive list. The kinds hold only spans over these
// arrays, so the arrays must live as long as the kinds do.
constexpr std::array<Column_Group, kTransmitColumns> kTransmitGroups{
    kPlain, kIdentifier, kIdentifier, kIdentifier, kSwap, kTiming, kTiming, kTiming, kPlain};

// The reader is a template argument, so each instantiation is a plain function whose address fits
// a pointer in Frame_Table_Kind. A read error is passed on unchanged. On success the file's row
// count travels beside the table, because Btn_OKClick later compares it with the table's size.
template <typename List, common::Result<Loaded_List<List>> (*Read)(const std::filesystem::path&)>
common::Result<Loaded_Frame_Table> Load(const std::filesystem::path& file, const Text_Table& texts) {
  auto loaded = Read(file);
  if (!loaded) return loaded.error();
  return Loaded_Frame_Table{Make_Frame_Table(loaded->rows, texts), loaded->file_rows};
}

// An empty list goes through the same Make_Frame_Table as a loaded one, so both kinds of table are
// built alike.
template <typename List>
Cell_Table Blank(const Text_Table& texts) {
  return Make_Frame_Table(List{}, texts);
}

// The grid holds only texts, so the table is turned into a typed list and the checks run on that.
// No value means no fault; otherwise the text is what Btn_OKClick shows before it stops.
template <typename List, List (*From_Table)(const Cell_Table&)>
std::optional<std::string> Check(const Cell_Table& table, const Text_Table& texts) {
  return Controllo_dati(From_Table(table), texts);
}

template <typename List, List (*From_Table)(const Cell_Table&)>
bool After_Blank(const Cell_Table& table) {
  return Rows_After_Blank_Cobid(From_Table(table));
}

// Converts the table afresh instead of taking the list that Check made, so each of these helpers
// depends on the table alone.
template <typename List, List (*From_Table)(const Cell_Table&),
          common::Status (*Write)(const std::filesystem::path&, const List&)>
common::Status Save(const std::filesystem::path& file, const Cell_Table& table) {
  return Write(file, From_Table(table));
}

// Findings that do not stop a save; an empty vector means there is nothing to tell the user.
template <typename List, List (*From_Table)(const Cell_Table&)>
std::vector<std::string> Warnings(const Cell_Table& table, const Text_Table& texts) {
  return Frame_List_Warnings(From_Table(table), texts);
}

// Takes the row through its typed frame and back, so the defaults are set on fields and not on
// texts. Column 0 holds the row number and is left out: cells[0] is column 1, and filled[0] goes
// back to column 1. In a table of 7 columns, c runs from 1 to 6 and entries 0 to 5 are written
// back.
template <typename Frame, Frame (*From_Cells)(std::span<const std::string>)>
void New_Row_Defaults(Cell_Table& table, int row) {
  std::vector<std::string> cells;
  for (int c = 1; c < table.Column_Count(); ++c) cells.push_back(table.At(row, c));
  const std::vector<std::string> filled = Frame_Cells(With_New_Row_Defaults(From_Cells(cells)));
  for (std::size_t c = 0; c < filled.size(); ++c) table.At(row, static_cast<int>(c + 1)) = filled[c];
}

// Entry 0 of the result belongs to table column 1; Import_Frames relies on that shift.
template <typename Frame, Frame (*To_Texts)(const Typed_Frame&)>
std::vector<std::string> Typed_Cells(const Typed_Frame& frame) {
  return Frame_Cells(To_Texts(frame));
}

}  // namespace

// The values follow the field order of Frame_Table_Kind, so a field added in the middle there
// needs its value at the same place in both kinds. First text 1700 gives the title, 1701 the
// description, and the button texts run up to 1715. Windows keep a reference to the kind, which a
// constant at namespace scope outlives.
const Frame_Table_Kind kReceiveKind{
    1700,
    "ACG_CAN_Receive",
    kReceiveTexts,
    1010,
    kReceiveColumnDescriptions,
    kReceiveGroups,
    &Workspace_State::File_CAN_Rec_Frames,
    &Load<Receive_List, &Read_Receive_Frames>,
    &Blank<Receive_List>,
    &Check<Receive_List, &Receive_List_From_Table>,
    &After_Blank<Receive_List, &Receive_List_From_Table>,
    &Save<Receive_List, &Receive_List_From_Table, &Write_Receive_Frames>,
    &Warnings<Receive_List, &Receive_List_From_Table>,
    &New_Row_Defaults<Receive_Frame, &Receive_Frame_From_Cells>,
    false,
    &Typed_Cells<Receive_Frame, &Receive_Frame_Texts>,
};

// The text block starts at 1800 and runs to 1815 in the same layout. The flag set to true here is
// handed to the DBC import dialog.
const Frame_Table_Kind kTransmitKind{
    1800,
    "ACG_CAN_Transmit",
    kTransmitTexts,
    1100,
    kTransmitColumnDescriptions,
    kTransmitGroups,
    &Workspace_State::File_CAN_Send_Frames,
    &Load<Transmit_List, &Read_Transmit_Frames>,
    &Blank<Transmit_List>,
    &Check<Transmit_List, &Transmit_List_From_Table>,
    &After_Blank<Transmit_List, &Transmit_List_From_Table>,
    &Save<Transmit_List, &Transmit_List_From_Table, &Write_Transmit_Frames>,
    &Warnings<Transmit_List, &Transmit_List_From_Table>,
    &New_Row_Defaults<Transmit_Frame, &Transmit_Frame_From_Cells>,
    true,
    &Typed_Cells<Transmit_Frame, &Transmit_Frame_Texts>,
};

// Fills two numbers into the text, the file's rows first and the table's rows second, for example
// 34 and 30.
QString Dropped_File_Rows_Question(int file_rows, const Text_Table& texts) {
  return Text_With(texts, text::kDroppedFileRows, {QString::number(file_rows), QString::number(kFrameRows)});
}

Frame_Table_Window::Frame_Table_Window(const Frame_Table_Kind& kind, Workspace_State& state, const Text_Table& texts,
                                       common::ui::Message_Service& messages, Row_Clipboard& clipboard,
                                       TFCAN_Bytes_SWAP& bytes_swap, QWidget* parent)
    : QDialog(parent),
      kind_(kind),
      state_(state),
      texts_(texts),
      messages_(messages),
      clipboard_(clipboard),
      bytes_swap_(bytes_swap),
      model_(kind.columns, kind.groups, this),
      loaded_(kind.blank(texts)),
      file_gate_([this] {
        // The path is looked up on each call, so the gate follows a change of the file in the
        // workspace state. Messages hang on the parent widget because the gate runs before this
        // window is on screen.
        return Check_Edited_File(parentWidget(), state_.*kind_.file, text::kFreshListQuestion, texts_, messages_);
      }) {
  const Title_Panel title = Make_Title_Panel(this);
  L_SW_Code = title.L_SW_Code;
  L_SW_Desc = title.L_SW_Desc;
  L_SW_Code->setText(To_Q(state_.SW_Code));

  ACG = new Frame_Grid(model_, this);
  ACG->setObjectName(QLatin1String(kind_.grid_name));
  // Passed as a function so that the grid can ask for the current setting instead of keeping the
  // value from construction.
  ACG->Set_Jump_Setting([this] { return state_.Enable_Jump_Field_Tables; });
  // The model starts without a table, and Table() dereferences it unchecked. This has to come
  // before Set_Lang and anything else that touches the table.
  model_.Reset(kind_.blank(texts_));
  model_.Set_New_Row_Defaults(kind_.new_row_defaults);
  // Table column 1 is view column 0, hence the shift. The width of table column 0 goes to the
  // vertical header below, which shows the row numbers.
  for (std::size_t column = 1; column < kind_.columns.size(); ++column) {
    ACG->setColumnWidth(static_cast<int>(column) - 1, kind_.columns[column].initial_width);
  }
  ACG->verticalHeader()->setFixedWidth(kind_.columns[0].initial_width);
  // A double click on a header section, or on the handle between two, is reported as table row 0;
  // section 0 becomes table column 1.
  connect(ACG->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
          [this](int section) { ACG_DblClickCell(0, section + 1); });
  connect(ACG->horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this,
          [this](int section) { ACG_DblClickCell(0, section + 1); });
  connect(ACG, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    const Cell_Position cell = Frame_Table_Model::Cell_Of(index);
    ACG_DblClickCell(cell.row, cell.column);
  });

  auto make_button = [this](const char* icon, QStyle::StandardPixmap fallback) {
    auto* button = new QPushButton(this);
    button->setIcon(common::ui::Theme_Icon(icon, fallback));
    No_Default_Button(button);
    return button;
  };
  Btn_OK = make_button("dialog-ok", QStyle::SP_DialogOkButton);
  Btn_Cancel = make_button("dialog-cancel", QStyle::SP_DialogCancelButton);
  Btn_DelRow = make_button("edit-delete", QStyle::SP_TrashIcon);
  Btn_InsRow = make_button("list-add", QStyle::SP_FileDialogNewFolder);
  Btn_CopyRow = make_button("edit-copy", QStyle::SP_FileDialogContentsView);
  Btn_PasteRow = make_button("edit-paste", QStyle::SP_DialogApplyButton);
  Btn_CreateSWAP = make_button("view-refresh", QStyle::SP_BrowserReload);
  Btn_Map = make_button("view-grid", QStyle::SP_FileDialogDetailedView);
  Btn_ImportDbc = make_button("document-import", QStyle::SP_DialogOpenButton);
  Btn_ImportDbc->setObjectName(QStringLiteral("Btn_ImportDbc"));
  Btn_Map->hide();
  connect(Btn_OK, &QPushButton::clicked, this, &Frame_Table_Window::Btn_OKClick);
  connect(Btn_Cancel, &QPushButton::clicked, this, &Frame_Table_Window::reject);
  connect(Btn_DelRow, &QPushButton::clicked, this, &Frame_Table_Window::Btn_DelRowClick);
  connect(Btn_InsRow, &QPushButton::clicked, this, &Frame_Table_Window::Btn_InsRowClick);
  connect(Btn_CopyRow, &QPushButton::clicked, this, &Frame_Table_Window::Btn_CopyRowClick);
  connect(Btn_PasteRow, &QPushButton::clicked, this, &Frame_Table_Window::Btn_PasteRowClick);
  connect(Btn_CreateSWAP, &QPushButton::clicked, this, &Frame_Table_Window::Btn_CreateSWAPClick);
  connect(Btn_ImportDbc, &QPushButton::clicked, this, &Frame_Table_Window::Btn_ImportDbcClick);
  // The opener is looked up at the click, so Set_Map_Opener can replace it later without a new
  // connection.
  connect(Btn_Map, &QPushButton::clicked, this, [this] {
    if (open_map_) open_map_(this);
  });

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(8, 6, 8, 8);
  for (QPushButton* button : {Btn_OK, Btn_Cancel, Btn_DelRow, Btn_InsRow, Btn_CopyRow, Btn_PasteRow, Btn_CreateSWAP}) {
    buttons->addWidget(button);
  }
  buttons->addWidget(Btn_ImportDbc);
  buttons->addStretch(1);
  buttons->addWidget(Btn_Map);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(title.panel);
  auto* table_area = new QVBoxLayout;
  table_area->setContentsMargins(8, 8, 8, 0);
  table_area->addWidget(ACG);
  layout->addLayout(table_area, 1);
  layout->addLayout(buttons);

  resize(kind_.client_width, kFrameWindowHeight);
  // Comes last because it writes to the labels, buttons and grid created above.
  Set_Lang();
}

void Frame_Table_Window::Set_Lang() {
  const int first = kind_.first_text;
  setWindowTitle(Text_Of(texts_, first));
  L_SW_Desc->setText(Text_Of(texts_, first + kDescText));
  // Same order as the caption and hint texts, since the position in this array is the offset added
  // to both.
  const std::array<QPushButton*, 7> buttons{Btn_OK,      Btn_Cancel,   Btn_DelRow,    Btn_InsRow,
                                            Btn_CopyRow, Btn_PasteRow, Btn_CreateSWAP};
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const int offset = static_cast<int>(i);
    Caption_And_Hint(buttons[i], texts_, first + kButtonCaptionText + offset, first + kButtonHintText + offset);
  }
  Caption_And_Hint(Btn_Map, texts_, text::kMapButton, text::kMapButtonHint);
  Caption_And_Hint(Btn_ImportDbc, texts_, text::kDbcImportButton, text::kDbcImportButtonHint);
  // Without this, each language change would append another full set of hints behind the old one.
  hints_.clear();
  for (std::size_t column = 0; column < kind_.columns.size(); ++column) {
    const Column_Description& description = kind_.columns[column];
    model_.Set_Header(static_cast<int>(column), texts_[description.header_text]);
    // Column 0 gets no hint, which keeps entry 0 of the list on column 1.
    if (column >= 1) hints_.push_back(Hint_Of(texts_, description.hint_text));
  }
  model_.Set_Hints(hints_);
  if (ACG->Corner()) ACG->Corner()->update();
}

void Frame_Table_Window::Set_Map_Opener(std::function<void(QWidget*)> open_map) {
  open_map_ = std::move(open_map);
  Btn_Map->setVisible(static_cast<bool>(open_map_));
}

void Frame_Table_Window::setVisible(bool visible) {
  // Only a change from hidden to visible loads the file, so a second show of an open window does
  // not throw away its edits. When the gate refuses, the base class is not called and the window
  // stays hidden.
  if (visible && !isVisible()) {
    if (!file_gate_.Before_Show()) return;
    FormShow();
  }
  QDialog::setVisible(visible);
}

// QDialog::exec shows the window and then runs an event loop. A refusal in setVisible alone would
// leave that loop running for a window nobody can see, so the gate is asked before it starts.
int Frame_Table_Window::exec() { return file_gate_.Before_Exec() ? QDialog::exec() : int(QDialog::Rejected); }

void Frame_Table_Window::FormShow() {
  // A fresh start skips the file and begins with an empty list. The row count 0 keeps OK from
  // asking about dropped rows.
  if (file_gate_.Take_Fresh_Start()) {
    model_.Reset(kind_.blank(texts_));
    file_rows_ = 0;
  } else if (auto loaded = kind_.load(state_.*kind_.file, texts_)) {
    model_.Reset(std::move(loaded->table));
    file_rows_ = loaded->file_rows;
  } else {
    // The file changed for the worse since it was looked at: nothing may be
    // written over it, so the window closes again at once.
    messages_.Error(this, To_Q(loaded.error().message));
    model_.Reset(kind_.blank(texts_));
    file_rows_ = 0;
    // Deferred because setVisible shows the window only after this function returns; a direct call
    // would close it too early. By then loaded_ equals the table, so reject finds no change to ask
    // about.
    QTimer::singleShot(0, this, &QDialog::reject);
  }
  // Taken after every branch above, so the comparison in Is_Change starts out equal even for a
  // blank table.
  loaded_ = model_.Table();
  do_copy_ = false;
  ACG->Set_Current_Cell({1, 1});
  ACG->scrollToTop();
  ACG->setFocus();
}

// Compares contents and keeps no flag, so a cell typed over and then put back counts as unchanged.
bool Frame_Table_Window::Is_Change() const { return !(model_.Table() == loaded_); }

void Frame_Table_Window::reject() {
  // Must come before Is_Change, or text still in an open cell editor would be missing from the
  // comparison.
  ACG->Commit_Edit();
  if (!May_Drop_Changes(this, Is_Change(), texts_, messages_)) return;
  QDialog::reject();
}

int Frame_Table_Window::Current_Row() const { return ACG->Current_Cell().row; }

// The questions and checks run before the write, so a No or a fault leaves both the file and the
// edits as they were. A failed write also keeps the window open, so the user can try again.
void Frame_Table_Window::Btn_OKClick() {
  ACG->Commit_Edit();
  const Cell_Table& table = model_.Table();
  // Saving stops at the first blank COBID: say so before rows below it vanish.
  if (kind_.rows_after_blank(table) && !messages_.Ask(this, Text_Of(texts_, kind_.list_texts.rows_after_blank))) {
    return;
  }
  if (const auto fault = kind_.check(table, texts_)) {
    messages_.Error(this, To_Q(*fault));
    return;
  }
  // The table cannot hold more than kFrameRows rows, so saving a longer file would cut it. With 30
  // rows, a file of 34 asks and a file of 30 does not.
  if (file_rows_ > kFrameRows && !messages_.Ask(this, Dropped_File_Rows_Question(file_rows_, texts_))) return;
  if (const common::Status written = kind_.write(state_.*kind_.file, table); !written) {
    messages_.Error(this, To_Q(written.error().message));
    return;
  }
  emit Saved();
  // Saved all the same: the user decides whether the converter is meant to
  // work that way.
  if (const std::vector<std::string> warnings = kind_.warnings(table, texts_); !warnings.empty()) {
    QString text = Text_Of(texts_, text::kListSavedWithWarnings);
    for (const std::string& warning : warnings) text += QLatin1Char('\n') + To_Q(warning);
    messages_.Warning(this, text);
  }
  accept();
}

void Frame_Table_Window::Btn_DelRowClick() {
  ACG->Commit_Edit();
  const int row = Current_Row();
  if (row < 1) return;
  if (!messages_.Ask(this, To_Q(Delete_Row_Question(kind_.list_texts, row, texts_)))) return;
  model_.Edit([row](Cell_Table& table) { Delete_Row(table, row); });
}

void Frame_Table_Window::Btn_InsRowClick() {
  ACG->Commit_Edit();
  const int row = Current_Row();
  if (row < 1) return;
  model_.Edit([row](Cell_Table& table) { Insert_Row(table, row); });
}

void Frame_Table_Window::Btn_CopyRowClick() {
  ACG->Commit_Edit();
  const int row = Current_Row();
  if (row < 1) return;
  Copy_Row(model_.Table(), row, clipboard_);
  // The clipboard belongs to the caller and can still hold a row from an earlier showing. This
  // flag, cleared in FormShow, tells the paste check whether a row was copied in this one.
  do_copy_ = true;
}

void Frame_Table_Window::Btn_PasteRowClick() {
  ACG->Commit_Edit();
  const int row = Current_Row();
  if (row < 1) return;
  // The check only decides and changes nothing. Both error outcomes end here with a message, an
  // overwrite needs a Yes, and only then is the row replaced.
  const Paste_Outcome outcome = Check_Paste_Row(model_.Table(), row, do_copy_, clipboard_);
  switch (outcome) {
    case Paste_Outcome::Error_Not_Copied:
    case Paste_Outcome::Error_Clipboard:
      messages_.Error(this, Text_Of(texts_, Paste_Outcome_Text(outcome)));
      return;
    case Paste_Outcome::Ask_Overwrite:
      if (!messages_.Ask(this, Text_Of(texts_, Paste_Outcome_Text(outcome)))) return;
      break;
    case Paste_Outcome::Paste:
      break;
  }
  model_.Edit([this, row](Cell_Table& table) { Apply_Paste_Row(table, row, clipboard_); });
}

void Frame_Table_Window::Btn_CreateSWAPClick() {
  ACG->Commit_Edit();
  const int row = Current_Row();
  const Cell_Table& table = model_.Table();
  // The row test comes first, so with no current cell the table is not read at all.
  if (row < 1 || !Create_Swap_Applies(row, table.At(row, kCobidColumn), table.At(row, kCanTypeColumn),
                                      table.At(row, kDimColumn))) {
    return;
  }
  // The converter window is shared, so it has to be given this row's code before it opens. The row
  // number was taken beforehand, and the result goes back to the row the user started from.
  bytes_swap_.Set_Value(Create_Swap_Start_Value(table.At(row, kSwapColumn)));
  if (bytes_swap_.exec() != QDialog::Accepted) return;
  const std::string code = Swap_Value_Text(bytes_swap_.Value());
  model_.Edit([row, &code](Cell_Table& cells) { cells.At(row, kSwapColumn) = code; });
}

void Frame_Table_Window::Btn_ImportDbcClick() {
  ACG->Commit_Edit();
  // Both branches give a std::function, as the lambda converts to the type of choose_file_.
  auto choose = choose_file_ ? choose_file_ : [this](QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QString(), Path_Text(state_.Path_Project),
                                        Text_Of(texts_, text::kDbcFilter));
  };
  Dbc_Import_Dialog dialog(texts_, kind_.transmit, choose, this);
  if (dialog.exec() != QDialog::Accepted) return;
  Import_Frames(dialog.Chosen_Frames());
}

bool Frame_Table_Window::Import_Frames(const std::vector<Typed_Frame>& frames) {
  const Cell_Table& table = model_.Table();
  bool used = false;
  // Stops at the first used row, since one is enough to ask.
  for (int row = 1; row < table.Row_Count() && !used; ++row) used = table.Row_Used(row);
  if (used && !messages_.Ask(this, Text_Of(texts_, text::kDbcReplaceRows))) return false;
  // Covers every data row, so old rows do not survive below the new ones. With two frames, rows 1
  // and 2 take frames 0 and 1, and from row 3 on the text list is empty and each cell becomes
  // blank. The file itself changes only with OK.
  model_.Edit([this, &frames](Cell_Table& cells) {
    for (int row = 1; row < cells.Row_Count(); ++row) {
      const std::size_t index = static_cast<std::size_t>(row - 1);
      const std::vector<std::string> texts =
          index < frames.size() ? kind_.typed_cells(frames[index]) : std::vector<std::string>();
      for (int column = 1; column < cells.Column_Count(); ++column) {
        const std::size_t at = static_cast<std::size_t>(column - 1);
        cells.At(row, column) = at < texts.size() ? texts[at] : std::string();
      }
    }
  });
  return true;
}

void Frame_Table_Window::ACG_DblClickCell(int row, int column) {
  // Column 0 is the row-number header and has no view column; without the test the call below
  // would get -1.
  if (!Auto_Size_Column_Applies(state_.Double_Click_Auto_Size, row) || column < 1) return;
  ACG->resizeColumnToContents(column - 1);
}

TFReceiveCAN::TFReceiveCAN(Workspace_State& state, const Text_Table& texts,
                           common::ui::Message_Service& messages, Row_Clipboard& clipboard,
                           TFCAN_Bytes_SWAP& bytes_swap, QWidget* parent)
    : Frame_Table_Window(kReceiveKind, state, texts, messages, clipboard, bytes_swap, parent) {}

TFTransmitCAN::TFTransmitCAN(Workspace_State& state, const Text_Table& texts,
                             common::ui::Message_Service& messages, Row_Clipboard& clipboard,
                             TFCAN_Bytes_SWAP& bytes_swap, QWidget* parent)
    : Frame_Table_Window(kTransmitKind, state, texts, messages, clipboard, bytes_swap, parent) {}

}  // namespace marlith::ui
