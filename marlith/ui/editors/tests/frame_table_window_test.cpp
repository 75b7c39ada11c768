// The receive and transmit frame windows: row operations with their
// questions, Create SWAP, confirm, loading, captions and the table's keys.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <vector>

#include "editor_test_support.h"
#include "marlith/model/frame_lists.h"
#include "marlith/texts/text_ids.h"
#include "marlith/ui/editors/bytes_swap_window.h"
#include "marlith/ui/editors/dbc_import_dialog.h"
#include "marlith/ui/editors/frame_table_window.h"

using namespace marlith;
using namespace marlith::ui;
using namespace marlith::ui::testing;

namespace {

// The base class is built first, then the members in the order written, so the state, texts,
// messages, clipboard and swap window exist before the two frame windows receive them. Keep that
// order. Both windows get the same clipboard and the same swap window, which the paste tests
// depend on.
struct Frame_Setup : Editor_Setup {
  Row_Clipboard clipboard;
  TFCAN_Bytes_SWAP bytes_swap{state, texts, messages};
  TFReceiveCAN receive{state, texts, messages, clipboard, bytes_swap};
  TFTransmitCAN transmit{state, texts, messages, clipboard, bytes_swap};

  Frame_Table_Window& Window(bool transmit_window) {
    // The cast gives both branches a common type. The two window classes are siblings, and the
    // conditional operator would not find their shared base by itself.
    return transmit_window ? static_cast<Frame_Table_Window&>(transmit) : receive;
  }
};

// Cells for table columns 1 to 6, as column 0 holds the row number: COB-ID, type, Dimension, SWAP,
// TimeOut and Mnemonic. The row passes the checks made on OK, so a test that spoils one cell gets
// exactly that fault.
const std::vector<std::string> kReceiveRow{"0x181", "2.0A (11 bits)", "8", "0", "100", "Motor"};
// Columns 5 and 6 are the check boxes for sending on change and on timer, and column 7 is the
// time. The time may stay blank here because the timer box is N. SWAP 0x80 joins bytes 1 and 2,
// well inside the Dimension of 4.
const std::vector<std::string> kTransmitRow{"0x201", "2.0B (29 bits)", "4", "0x80", "Y", "N", "", "Valve"};

// The column count tells the two kinds of window apart, so tests can work through the base class.
const std::vector<std::string>& Sample_Row(const Frame_Table_Window& window) {
  return window.Table().Column_Count() == kReceiveColumns ? kReceiveRow : kTransmitRow;
}

// Goes through setData with the edit role, so it has the effects of typing: the change counts as
// an edit, and a first COB-ID fills in defaults. Positions are table positions, where row 0 is the
// header and column 0 the row number. A failing QVERIFY leaves only this helper; the calling test
// runs on but is marked as failed.
void Set_Cell(Frame_Table_Window& window, int row, int column, const std::string& text) {
  Frame_Table_Model& model = window.Model();
  QVERIFY(model.setData(model.Index_Of({row, column}), Q(text), Qt::EditRole));
}

void Set_Row(Frame_Table_Window& window, int row, std::vector<std::string> cells) {
  // The COB-ID is written first. On a blank row that fills in defaults such as SWAP 0, which the
  // later cells then overwrite with the given values.
  for (std::size_t i = 0; i < cells.size(); ++i) Set_Cell(window, row, static_cast<int>(i) + 1, cells[i]);
}

// The sample row with its first cell numbered, so rows can be told apart.
std::vector<std::string> Numbered_Row(const Frame_Table_Window& window, int number) {
  std::vector<std::string> cells = Sample_Row(window);
  cells[0] = std::to_string(number);
  return cells;
}

// Starts at column 1 because the row number belongs to the position and does not travel with a
// row's contents.
std::vector<std::string> Row_Of(const Frame_Table_Window& window, int row) {
  std::vector<std::string> cells;
  for (int column = 1; column < window.Table().Column_Count(); ++column) cells.push_back(window.Table().At(row, column));
  return cells;
}

std::vector<std::string> Blank_Row(const Frame_Table_Window& window) {
  // One empty string for each data column, to match what Row_Of returns: six for the receive
  // table, eight for the transmit table.
  return std::vector<std::string>(static_cast<std::size_t>(window.Table().Column_Count() - 1));
}

// The row buttons act on the row of the current cell, so setting the cell is enough to choose a
// row.
void Select_Row(Frame_Table_Window& window, int row) { window.ACG->Set_Current_Cell({row, 1}); }

// Builds a well-formed list whose COB-IDs equal the row numbers, so a test can tell which rows
// survived. Counts above 30 give a file longer than the table.
std::string Receive_File_Rows(int count) {
  std::string content = "<Receive_Frames>";
  for (int row = 1; row <= count; ++row) {
    content += "<row COBID=\"" + std::to_string(row) +
               "\" CAN_Type=\"2.0A (11 bits)\" Dim=\"8\" SWAP=\"0\" TimeOut=\"0\" Mnemonic=\"\"/>";
  }
  return content + "</Receive_Frames><!--SW_VERSION = 1.000-->";
}

// Two nodes that talk to each other and a gauge that only listens; one
// message too long for a classic CAN frame.
const char* const kPlantDbc =
    "VERSION \"\"\n\nNS_ :\n\tCM_\n\nBS_:\n\nBU_: Converter Engine Gauge\n\n"
    "BO_ 385 EngineData: 8 Engine\n SG_ Speed : 0|16@1+ (1,0) [0|65535] \"rpm\" Converter,Gauge\n\n"
    "BO_ 2566914065 Setpoints: 4 Converter\n SG_ SP : 0|16@1+ (1,0) [0|65535] \"\" Engine\n\n"
    "BO_ 513 Command: 2 Converter\n SG_ C : 0|8@1+ (1,0) [0|255] \"\" Engine\n\n"
    "BO_ 768 Big: 64 Engine\n SG_ B : 0|8@1+ (1,0) [0|255] \"\" Converter\n\n"
    "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\nBA_ \"GenMsgCycleTime\" BO_ 2566914065 100;\n";

// Returns the check states in row order, which lets a test compare the whole first column with one
// expected list.
std::vector<Qt::CheckState> Ticks(const Dbc_Import_Dialog& dialog) {
  std::vector<Qt::CheckState> ticks;
  for (int row = 0; row < dialog.ACG_Messages->rowCount(); ++row) {
    ticks.push_back(dialog.ACG_Messages->item(row, 0)->checkState());
  }
  return ticks;
}

}  // namespace

// Each test builds a setup of its own, so none depends on what another left behind. What they
// share is the message service's pattern: answers are queued before the action, and questions,
// errors and warnings are read back after it.
class Frame_Table_Window_Test : public QObject {
  Q_OBJECT

 private slots:
  void windows_have_their_sizes_columns_and_headers();
  void columns_share_colours_by_group();
  void delete_asks_with_the_row_number_data();
  void delete_asks_with_the_row_number();
  void clicking_a_row_number_selects_the_row();
  void editing_a_mnemonic_keeps_the_cobid_in_sight();
  void insert_opens_a_blank_row_without_a_question();
  void paste_needs_a_copy_in_this_showing();
  void paste_refuses_a_row_copied_from_the_other_table();
  void paste_onto_a_used_row_asks_data();
  void paste_onto_a_used_row_asks();
  void paste_onto_a_check_box_only_row_does_not_ask();
  void create_swap_data();
  void create_swap();
  void ok_reports_the_first_fault_exactly_data();
  void ok_reports_the_first_fault_exactly();
  void rows_after_a_blank_cobid_are_asked_about_first_data();
  void rows_after_a_blank_cobid_are_asked_about_first();
  void file_longer_than_the_table_warns_before_dropping_rows();
  void confirm_writes_and_every_showing_starts_from_the_file();
  void saving_tells_what_the_converter_will_not_do_as_meant_data();
  void saving_tells_what_the_converter_will_not_do_as_meant();
  void damaged_file_is_kept_unless_the_user_starts_afresh_data();
  void damaged_file_is_kept_unless_the_user_starts_afresh();
  void unreadable_file_keeps_the_window_closed();
  void closing_asks_before_dropping_changes_data();
  void closing_asks_before_dropping_changes();
  void write_failure_keeps_the_window_and_its_edits();
  void language_change_recaptions_headers_and_hints();
  void enter_moves_by_the_setting_data();
  void enter_moves_by_the_setting();
  void enter_in_a_cell_editor_keeps_the_text_and_moves();
  void double_click_fits_a_column_by_the_setting_data();
  void double_click_fits_a_column_by_the_setting();
  void check_box_cells_toggle_between_y_and_n();
  void type_column_offers_only_the_two_frame_formats();
  void typing_a_cobid_gives_a_new_row_working_defaults();
  void dbc_dialog_ticks_what_the_chosen_node_sends_or_receives();
  void dbc_import_replaces_the_rows_after_asking();
  void tables_convert_both_ways_with_headers_and_row_numbers();
};

void Frame_Table_Window_Test::windows_have_their_sizes_columns_and_headers() {
  Frame_Setup setup;
  QCOMPARE(setup.receive.size(), QSize(1010, kFrameWindowHeight));
  QCOMPARE(setup.transmit.size(), QSize(1100, kFrameWindowHeight));
  QCOMPARE(setup.receive.Model().rowCount(), 30);
  // The model leaves out the row number and the header row, which it serves through headerData. A
  // receive table of seven columns therefore has six here, and the 31 table rows become 30.
  QCOMPARE(setup.receive.Model().columnCount(), 6);
  QCOMPARE(setup.transmit.Model().columnCount(), 8);
  // View columns count from 0, so column 5 is table column 6, the wide Mnemonic.
  QCOMPARE(setup.receive.ACG->columnWidth(5), 530);
  QCOMPARE(setup.transmit.ACG->columnWidth(4), 65);
  QCOMPARE(setup.transmit.ACG->columnWidth(7), 430);
  QCOMPARE(setup.receive.ACG->verticalHeader()->width(), 40);
  QCOMPARE(setup.receive.Model().headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QString("1"));
  QCOMPARE(setup.receive.Model().headerData(29, Qt::Vertical, Qt::DisplayRole).toString(), QString("30"));
  QCOMPARE(setup.transmit.Model().headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QString("OnTimer"));
  QCOMPARE(setup.receive.L_SW_Code->text(), QString("SW52830"));
  QCOMPARE(setup.receive.windowTitle(), QString("Receive CAN Frames Set Access"));
  QCOMPARE(setup.transmit.Btn_CreateSWAP->toolTip(), QString("Select the bytes SWAP of the CAN Frames"));
}

void Frame_Table_Window_Test::columns_share_colours_by_group() {
  Frame_Setup setup;
  const Frame_Table_Model& model = setup.transmit.Model();
  // Takes a table column and subtracts 1 for the model, so the numbers below match the table's own
  // columns.
  auto colour = [&model](int column) { return model.index(0, column - 1).data(Qt::BackgroundRole); };
  QVERIFY(colour(1).isValid());
  // Columns 1 to 3 describe the frame and share a colour, SWAP has its own, columns 5 to 7 say
  // when to send and share a third, and the Mnemonic has none.
  QCOMPARE(colour(2), colour(1));
  QCOMPARE(colour(3), colour(1));
  QVERIFY(colour(4).isValid() && colour(4) != colour(1));
  QVERIFY(colour(5).isValid() && colour(5) != colour(1) && colour(5) != colour(4));
  QCOMPARE(colour(7), colour(5));
  QVERIFY(!colour(8).isValid());
  // Model column 4 is the receive table's TimeOut. It takes the colour of the transmit table's
  // timing group, and the check uses another row to show that the row plays no part.
  QCOMPARE(setup.receive.Model().index(3, 4).data(Qt::BackgroundRole), colour(5));
}

void Frame_Table_Window_Test::delete_asks_with_the_row_number_data() {
  QTest::addColumn<bool>("transmit");
  QTest::addColumn<bool>("answer");
  QTest::newRow("receive, Yes") << false << true;
  QTest::newRow("receive, No") << false << false;
  QTest::newRow("transmit, Yes") << true << true;
}

void Frame_Table_Window_Test::delete_asks_with_the_row_number() {
  QFETCH(bool, transmit);
  QFETCH(bool, answer);
  Frame_Setup setup;
  // Distinct texts show that each window asks with its own entry.
  setup.texts.Set(1735, "Receive row? ");
  setup.texts.Set(1839, "Transmit row? ");
  Frame_Table_Window& window = setup.Window(transmit);
  window.show();
  // Four numbered rows let the test see both halves of a delete at row 3: old row 4 moves up into
  // its place, and row 4 is left blank.
  for (int row = 1; row <= 4; ++row) Set_Row(window, row, Numbered_Row(window, row));
  Select_Row(window, 3);
  // The answer has to be queued before the click, because the question is asked and answered while
  // click() is still running.
  setup.messages.answers.push_back(answer);
  window.Btn_DelRow->click();

  QCOMPARE(setup.messages.questions, QStringList{transmit ? "Transmit row? 3" : "Receive row? 3"});
  if (answer) {
    QCOMPARE(Row_Of(window, 3), Numbered_Row(window, 4));
    QCOMPARE(Row_Of(window, 4), Blank_Row(window));
  } else {
    QCOMPARE(Row_Of(window, 3), Numbered_Row(window, 3));
    QCOMPARE(Row_Of(window, 4), Numbered_Row(window, 4));
  }
  // The row above the deleted one must not move, whichever answer was given.
  QCOMPARE(Row_Of(window, 2), Numbered_Row(window, 2));
}

// A click on a row number makes that row the one the row operations act on.
void Frame_Table_Window_Test::clicking_a_row_number_selects_the_row() {
  Frame_Setup setup;
  Frame_Table_Window& window = setup.receive;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QHeaderView* numbers = window.ACG->verticalHeader();
  // Sections count from 0, so section 3 is row 4. Half its height is added to hit the middle of
  // the section and not the border between two.
  const QPoint fourth(numbers->width() / 2, numbers->sectionViewportPosition(3) + numbers->sectionSize(3) / 2);
  // The event goes to the header's viewport, since scroll-area widgets such as the header receive
  // their mouse events there.
  QTest::mouseClick(numbers->viewport(), Qt::LeftButton, {}, fourth);
  QCOMPARE(window.ACG->Current_Cell().row, 4);
  window.Btn_DelRow->click();
  // The row number in the question proves that the click moved the current cell the delete works
  // from.
  QCOMPARE(setup.messages.questions, QStringList{"Are you sure to delete the Row number 4"});
}

// Editing the wide Mnemonic cell keeps the COB-ID column in sight.
void Frame_Table_Window_Test::editing_a_mnemonic_keeps_the_cobid_in_sight() {
  Frame_Setup setup;
  Frame_Table_Window& window = setup.receive;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const QModelIndex mnemonic = window.Model().Index_Of({1, 6});
  window.ACG->setCurrentIndex(mnemonic);
  window.ACG->edit(mnemonic);
  // Lets scrolling that was queued when the editor opened take place, so the positions below are
  // final.
  QCoreApplication::processEvents();
  // Position 0 means the grid has not scrolled sideways. Opening an editor on a column 530 pixels
  // wide could otherwise push the COB-ID out on the left. The next check asks that the Mnemonic's
  // left edge is still in view.
  QCOMPARE(window.ACG->columnViewportPosition(0), 0);
  QVERIFY(window.ACG->columnViewportPosition(5) < window.ACG->viewport()->width());
}

void Frame_Table_Window_Test::insert_opens_a_blank_row_without_a_question() {
  Frame_Setup setup;
  setup.receive.show();
  // The table is filled to its last row to show what an insert costs: every row moves down one, so
  // row 30 receives old row 29 and old row 30 is lost without a question.
  for (int row = 1; row <= 30; ++row) Set_Row(setup.receive, row, Numbered_Row(setup.receive, row));
  Select_Row(setup.receive, 1);
  setup.receive.Btn_InsRow->click();
  QVERIFY(setup.messages.questions.isEmpty());
  QCOMPARE(Row_Of(setup.receive, 1), Blank_Row(setup.receive));
  QCOMPARE(Row_Of(setup.receive, 2), Numbered_Row(setup.receive, 1));
  QCOMPARE(Row_Of(setup.receive, 30), Numbered_Row(setup.receive, 29));
  // The row number stays with its position although the contents moved.
  QCOMPARE(setup.receive.Table().At(30, 0), std::string("30"));
}

void Frame_Table_Window_Test::paste_needs_a_copy_in_this_showing() {
  Frame_Setup setup;
  setup.receive.show();
  Set_Row(setup.receive, 1, kReceiveRow);
  Select_Row(setup.receive, 1);
  setup.receive.Btn_CopyRow->click();
  QVERIFY(setup.receive.Do_Copy());
  // The row typed above counts as an unsaved edit, so closing asks, and this Yes lets the window
  // close.
  setup.messages.answers.push_back(true);
  setup.receive.close();

  setup.receive.show();
  QVERIFY(!setup.receive.Do_Copy());
  // The clipboard still holds the six cells, so the refusal below comes from the copy mark, which
  // a new showing clears, and not from an empty clipboard.
  QCOMPARE(setup.clipboard.size(), std::size_t{6});
  Select_Row(setup.receive, 2);
  setup.receive.Btn_PasteRow->click();
  QCOMPARE(setup.messages.errors, QStringList{"Error!!! Copy a valid row before Paste it"});
  QCOMPARE(Row_Of(setup.receive, 2), Blank_Row(setup.receive));
}

void Frame_Table_Window_Test::paste_refuses_a_row_copied_from_the_other_table() {
  Frame_Setup setup;
  setup.transmit.show();
  Set_Row(setup.transmit, 1, kTransmitRow);
  Select_Row(setup.transmit, 1);
  setup.transmit.Btn_CopyRow->click();
  // The receive window, shown on top, replaces the one shared clipboard.
  setup.receive.show();
  Set_Row(setup.receive, 1, kReceiveRow);
  Select_Row(setup.receive, 1);
  setup.receive.Btn_CopyRow->click();

  Select_Row(setup.transmit, 2);
  // The transmit window did copy in this showing, so it passes the first check. The shared
  // clipboard now holds a receive row of six cells where a transmit row needs eight, hence a
  // different message from the one for a missing copy.
  setup.transmit.Btn_PasteRow->click();
  QCOMPARE(setup.messages.errors, QStringList{"Error in the Copy values!!! Copy a valid row before Paste it"});
  QCOMPARE(Row_Of(setup.transmit, 2), Blank_Row(setup.transmit));
}

void Frame_Table_Window_Test::paste_onto_a_used_row_asks_data() {
  QTest::addColumn<bool>("answer");
  QTest::newRow("Yes overwrites") << true;
  QTest::newRow("No keeps the row") << false;
}

void Frame_Table_Window_Test::paste_onto_a_used_row_asks() {
  QFETCH(bool, answer);
  Frame_Setup setup;
  setup.receive.show();
  Set_Row(setup.receive, 1, kReceiveRow);
  // A Mnemonic alone makes the row count as used, even without a COB-ID, because pasting would
  // destroy typed text.
  Set_Cell(setup.receive, 2, 6, "only a mnemonic");
  const auto before = Row_Of(setup.receive, 2);
  Select_Row(setup.receive, 1);
  setup.receive.Btn_CopyRow->click();
  Select_Row(setup.receive, 2);
  setup.messages.answers.push_back(answer);
  setup.receive.Btn_PasteRow->click();
  QCOMPARE(setup.messages.questions, QStringList{"Row Already used. Do you want to overwrite the values?"});
  QCOMPARE(Row_Of(setup.receive, 2), answer ? kReceiveRow : before);
}

void Frame_Table_Window_Test::paste_onto_a_check_box_only_row_does_not_ask() {
  Frame_Setup setup;
  setup.transmit.show();
  Set_Row(setup.transmit, 1, kTransmitRow);
  // Y and N in the check-box columns hold no typed text, so the row still counts as free and the
  // paste goes ahead without asking.
  Set_Cell(setup.transmit, 2, 5, "Y");
  Set_Cell(setup.transmit, 2, 6, "N");
  Select_Row(setup.transmit, 1);
  setup.transmit.Btn_CopyRow->click();
  Select_Row(setup.transmit, 2);
  setup.transmit.Btn_PasteRow->click();
  QVERIFY(setup.messages.questions.isEmpty());
  QVERIFY(setup.messages.errors.isEmpty());
  QCOMPARE(Row_Of(setup.transmit, 2), kTransmitRow);
}

void Frame_Table_Window_Test::create_swap_data() {
  QTest::addColumn<bool>("transmit");
  QTest::addColumn<QString>("swap");
  QTest::addColumn<QString>("dim");
  QTest::addColumn<bool>("confirm");
  QTest::addColumn<bool>("opens");
  QTest::addColumn<int>("start");
  QTest::addColumn<QString>("result");
  QTest::newRow("lower case written back in upper case") << false << "0x3c" << "8" << true << true << 0x3C << "0x3C";
  // 300 is 256 + 44, and the low eight bits are 44, which is 0x2C. The window opens with that
  // value, and OK writes it back in the two-digit form.
  QTest::newRow("low eight bits of 300") << true << "300" << "4" << true << true << 0x2C << "0x2C";
  QTest::newRow("blank code starts from zero") << false << "" << "2" << true << true << 0x00 << "0x00";
  // The lower-case text must survive as typed, which shows that Cancel does not write even an
  // equal value back.
  QTest::newRow("cancel keeps the field") << false << "0x3c" << "8" << false << true << 0x3C << "0x3c";
  // Without a Dimension the swap window does not open, so the start value in this row is never
  // compared.
  QTest::newRow("blank Dim does nothing") << true << "0x3c" << "" << true << false << 0 << "0x3c";
}

void Frame_Table_Window_Test::create_swap() {
  QFETCH(bool, transmit);
  QFETCH(QString, swap);
  QFETCH(QString, dim);
  QFETCH(bool, confirm);
  QFETCH(bool, opens);
  QFETCH(int, start);
  QFETCH(QString, result);
  Frame_Setup setup;
  Frame_Table_Window& window = setup.Window(transmit);
  window.show();
  Set_Row(window, 5, Sample_Row(window));
  Set_Cell(window, 5, 3, dim.toStdString());
  Set_Cell(window, 5, 4, swap.toStdString());
  Select_Row(window, 5);

  bool opened = false;
  int shown_value = -1;
  // Queued before the click because the swap window blocks while it is open. The lambda runs
  // inside that window's event loop, notes the value it started with and closes it by the chosen
  // button.
  QTimer::singleShot(0, &setup.bytes_swap, [&] {
    opened = setup.bytes_swap.isVisible();
    if (!opened) return;
    shown_value = setup.bytes_swap.Value();
    (confirm ? setup.bytes_swap.Btn_OK : setup.bytes_swap.Btn_Cancel)->click();
  });
  window.Btn_CreateSWAP->click();
  // If the swap window did not open, no event loop has run yet. This call then runs the waiting
  // lambda, which finds the window hidden and leaves opened false.
  QCoreApplication::processEvents();

  QCOMPARE(opened, opens);
  if (opens) QCOMPARE(shown_value, start);
  QCOMPARE(Q(window.Table().At(5, 4)), result);
  // Only the SWAP cell may change; the COB-ID beside it is checked to catch a result written to
  // the wrong column.
  QCOMPARE(Q(window.Table().At(5, 1)), Q(Sample_Row(window)[0]));
  QVERIFY(setup.messages.errors.isEmpty());
}

void Frame_Table_Window_Test::ok_reports_the_first_fault_exactly_data() {
  QTest::addColumn<bool>("transmit");
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("column");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("fault");
  QTest::newRow("receive Dim 9") << false << 2 << 3 << "9" << "Error row 2!! Dimension must be between 1 and 8";
  QTest::newRow("receive TimeOut blank") << false << 3 << 5 << ""
                                         << "Error row 3!! TimeOut is empty";
  // A single space counts as empty.
  QTest::newRow("transmit SWAP blank") << true << 2 << 4 << " "
                                       << "Error row 2!! SWAP is empty";
  // A lower-case y is taken as ticked. The sample row has no time, so turning the timer on makes
  // the blank Time a fault.
  QTest::newRow("transmit OnTimer without Time") << true << 1 << 6 << "y"
                                                 << "Error row 1!! Time is empty";
  // Eleven bits reach up to 2^11 - 1 = 2047, so 2048 is the first value refused for a 2.0A frame.
  QTest::newRow("receive 11-bit identifier above 2047")
      << false << 2 << 1 << "2048" << "Error row 2!! CobID must be between 0 and 2047";
}

void Frame_Table_Window_Test::ok_reports_the_first_fault_exactly() {
  QFETCH(bool, transmit);
  QFETCH(int, row);
  QFETCH(int, column);
  QFETCH(QString, text);
  QFETCH(QString, fault);
  Frame_Setup setup;
  Frame_Table_Window& window = setup.Window(transmit);
  window.show();
  // The COB-IDs 101 to 103 differ and fit in eleven bits, so the rows are valid until the next
  // line spoils one cell.
  for (int r = 1; r <= 3; ++r) Set_Row(window, r, Numbered_Row(window, 100 + r));
  Set_Cell(window, row, column, text.toStdString());
  window.Btn_OK->click();
  QCOMPARE(setup.messages.errors, QStringList{fault});
  QVERIFY(window.isVisible());
  // The faulty text stays in the cell as typed for the user to correct, and the check below makes
  // sure that no file was written.
  QCOMPARE(Q(window.Table().At(row, column)), text);
  QVERIFY(!std::filesystem::exists(transmit ? setup.state.File_CAN_Send_Frames : setup.state.File_CAN_Rec_Frames));
}

void Frame_Table_Window_Test::rows_after_a_blank_cobid_are_asked_about_first_data() {
  QTest::addColumn<bool>("answer");
  QTest::newRow("Yes saves the rows above") << true;
  QTest::newRow("No keeps the window open") << false;
}

void Frame_Table_Window_Test::rows_after_a_blank_cobid_are_asked_about_first() {
  QFETCH(bool, answer);
  Frame_Setup setup;
  setup.transmit.show();
  Set_Row(setup.transmit, 1, Numbered_Row(setup.transmit, 1));
  Set_Row(setup.transmit, 2, Numbered_Row(setup.transmit, 2));
  // Row 3 stays blank. The saved list ends at the first blank COB-ID, so row 4 would be dropped,
  // and the user has to be asked before that happens.
  Set_Row(setup.transmit, 4, Numbered_Row(setup.transmit, 4));
  setup.messages.answers.push_back(answer);
  setup.transmit.Btn_OK->click();

  QCOMPARE(setup.messages.questions,
           QStringList{"Rows after an empty CobID are not saved. Do you want to save anyway?"});
  QCOMPARE(setup.transmit.isVisible(), !answer);
  if (!answer) {
    QVERIFY(!std::filesystem::exists(setup.state.File_CAN_Send_Frames));
    // After No, the row behind the gap must still be on screen.
    QCOMPARE(Row_Of(setup.transmit, 4), Numbered_Row(setup.transmit, 4));
    return;
  }
  auto saved = Read_Transmit_Frame_Rows(setup.state.File_CAN_Send_Frames);
  QVERIFY(saved.ok());
  // Yes saves rows 1 and 2 only. Index 1 below is row 2, since the saved list counts from 0.
  QCOMPARE(saved->size(), std::size_t{2});
  QCOMPARE(Frame_Cells((*saved)[1]), Numbered_Row(setup.transmit, 2));
}

void Frame_Table_Window_Test::file_longer_than_the_table_warns_before_dropping_rows() {
  Frame_Setup setup;
  // Two rows more than the table can show. The window has to remember the file's full count,
  // because the table itself gives no sign of rows 31 and 32.
  Write_Text_File(setup.state.File_CAN_Rec_Frames, Receive_File_Rows(32));
  const std::string before = Read_Text_File(setup.state.File_CAN_Rec_Frames);
  setup.receive.show();
  QCOMPARE(setup.receive.Table().At(30, 1), std::string("30"));

  // No answer is queued, and the service then answers No: the window stays open and the file keeps
  // its 32 rows.
  setup.receive.Btn_OK->click();
  QCOMPARE(setup.messages.questions,
           QStringList{"The file holds 32 rows, but the table shows only the first 30. Saving keeps these 30 rows "
                       "and drops the others. Do you want to save anyway?"});
  QVERIFY(setup.messages.questions.front().contains("32"));
  QVERIFY(setup.receive.isVisible());
  QCOMPARE(Read_Text_File(setup.state.File_CAN_Rec_Frames), before);

  setup.messages.answers.push_back(true);
  setup.receive.Btn_OK->click();
  QVERIFY(!setup.receive.isVisible());
  auto saved = Read_Receive_Frame_Rows(setup.state.File_CAN_Rec_Frames);
  QVERIFY(saved.ok());
  // After Yes the file holds what the table showed, so the last two rows are gone.
  QCOMPARE(saved->size(), std::size_t{30});
}

void Frame_Table_Window_Test::confirm_writes_and_every_showing_starts_from_the_file() {
  Frame_Setup setup;
  // The timer fires once exec() has shown the window and loaded its list. Cells set before exec()
  // would be replaced by that load.
  QTimer::singleShot(0, &setup.receive, [&setup] {
    Set_Row(setup.receive, 1, kReceiveRow);
    setup.receive.Btn_OK->click();
  });
  QCOMPARE(setup.receive.exec(), int(QDialog::Accepted));
  auto saved = Read_Receive_Frame_Rows(setup.state.File_CAN_Rec_Frames);
  QVERIFY(saved.ok());
  QCOMPARE(saved->size(), std::size_t{1});
  QCOMPARE(Frame_Cells(saved->front()), kReceiveRow);

  setup.receive.show();
  // This edit and the new row 2 are given up through Cancel. The next showing must bring back row
  // 1 from the file and leave row 2 blank, though the same window object is used again.
  Set_Cell(setup.receive, 1, 6, "edited");
  Set_Row(setup.receive, 2, kReceiveRow);
  setup.messages.answers.push_back(true);
  setup.receive.Btn_Cancel->click();
  QCOMPARE(setup.messages.questions, QStringList{"Do you want to exit without saving changes?"});
  QCOMPARE(setup.receive.result(), int(QDialog::Rejected));

  setup.receive.show();
  QCOMPARE(Row_Of(setup.receive, 1), kReceiveRow);
  QCOMPARE(Row_Of(setup.receive, 2), Blank_Row(setup.receive));
  // The cursor also returns to the first cell, so the row buttons do not act on a row chosen in an
  // earlier showing.
  QCOMPARE(setup.receive.ACG->Current_Cell(), (Cell_Position{1, 1}));
}

void Frame_Table_Window_Test::saving_tells_what_the_converter_will_not_do_as_meant_data() {
  QTest::addColumn<bool>("transmit");
  QTest::addColumn<int>("column");
  QTest::addColumn<QString>("second_row_cell");
  QTest::addColumn<QString>("warning");
  // Row 1 has 0x181, which is 256 + 128 + 1 = 385. The texts differ, so the comparison has to be
  // made on the numbers.
  QTest::newRow("receive: the same identifier in another notation")
      << false << 1 << "385"
      << "Warning! Receive rows 1 and 2 have the same CobID and type: the converter cannot tell the two frames apart";
  // 0x0C has bits 3 and 2 set, the marks of bytes 5 and 6. The group therefore runs from byte 5 to
  // byte 7, while the sample frame has only 4 data bytes.
  QTest::newRow("transmit: a SWAP group beyond the frame's data")
      << true << 4 << "0x0C"
      << "Warning! Transmit row 2: SWAP 0x0C joins data bytes up to byte 7, beyond the frame's Dimension 4";
  QTest::newRow("no warning") << false << 1 << "0x182"
                              << "";
}

void Frame_Table_Window_Test::saving_tells_what_the_converter_will_not_do_as_meant() {
  QFETCH(bool, transmit);
  QFETCH(int, column);
  QFETCH(QString, second_row_cell);
  QFETCH(QString, warning);
  Frame_Setup setup;
  Frame_Table_Window& window = setup.Window(transmit);
  window.show();
  Set_Row(window, 1, Sample_Row(window));
  // Row 2 starts with COB-ID 2, so the cell set next is the sole cause of a warning.
  Set_Row(window, 2, Numbered_Row(window, 2));
  Set_Cell(window, 2, column, second_row_cell.toStdString());
  window.Btn_OK->click();
  // Saved and closed all the same, the user told once.
  QVERIFY(setup.messages.errors.isEmpty());
  QVERIFY(!window.isVisible());
  // The warnings arrive in one message under a common first line. Without a warning no message may
  // appear at all.
  const QStringList expected =
      warning.isEmpty() ? QStringList{} : QStringList{"The list is saved. Please note:\n" + warning};
  QCOMPARE(setup.messages.warnings, expected);
  const std::filesystem::path file = transmit ? setup.state.File_CAN_Send_Frames : setup.state.File_CAN_Rec_Frames;
  // The cell is looked up in the file in the notation in which it was typed.
  QVERIFY(Read_Text_File(file).find(second_row_cell.toStdString()) != std::string::npos);
}

// A damaged list file is never emptied by one OK: the window says which
// file and why, and opens only when the user chooses a fresh list, with the
// damaged file kept beside it first.
void Frame_Table_Window_Test::damaged_file_is_kept_unless_the_user_starts_afresh_data() {
  // The by_exec column covers both ways of opening a window, exec() and show(), since either could
  // otherwise get round the check on the file.
  QTest::addColumn<bool>("transmit");
  QTest::addColumn<bool>("by_exec");
  QTest::addColumn<bool>("answer");
  QTest::newRow("receive, No keeps it and opens nothing") << false << true << false;
  QTest::newRow("receive, Yes keeps a copy and opens empty") << false << true << true;
  QTest::newRow("transmit shown, No") << true << false << false;
  QTest::newRow("transmit shown, Yes") << true << false << true;
}

void Frame_Table_Window_Test::damaged_file_is_kept_unless_the_user_starts_afresh() {
  QFETCH(bool, transmit);
  QFETCH(bool, by_exec);
  QFETCH(bool, answer);
  Frame_Setup setup;
  Frame_Table_Window& window = setup.Window(transmit);
  const std::filesystem::path file = transmit ? setup.state.File_CAN_Send_Frames : setup.state.File_CAN_Rec_Frames;
  // Three frames, the closing tag gone.
  std::string damaged = Receive_File_Rows(3);
  // Cutting from the closing tag on leaves the root element open, so the text is no longer
  // well-formed. The same text serves the transmit window, as the expected message is about broken
  // XML and not about which list it holds.
  damaged = damaged.substr(0, damaged.find("</Receive_Frames>"));
  Write_Text_File(file, damaged);
  std::filesystem::path copy = file;
  // += appends to the whole name, so the copy keeps the file's own extension and sits beside it.
  copy += ".damaged";

  setup.messages.answers.push_back(answer);
  bool opened = false;
  if (by_exec) {
    // If the user says No, exec() returns without running an event loop. The lambda then never
    // runs, and opened stays false.
    QTimer::singleShot(0, &window, [&] {
      opened = window.isVisible();
      window.Btn_OK->click();
    });
    window.exec();
  } else {
    window.show();
    opened = window.isVisible();
    // OK on the fresh, empty list is the dangerous step: it overwrites the damaged file, so the
    // copy must exist by then.
    if (opened) window.Btn_OK->click();
  }

  QCOMPARE(setup.messages.questions.size(), 1);
  const QString question = setup.messages.questions.front();
  QVERIFY2(question.startsWith(Q(file.string()) + " is damaged: it is not well-formed XML ("), qPrintable(question));
  QVERIFY2(question.contains(Q(copy.string())), qPrintable(question));
  QCOMPARE(opened, answer);
  if (!answer) {
    QCOMPARE(Read_Text_File(file), damaged);
    // No must leave nothing behind: the file is unchanged and no copy is made.
    QVERIFY(!std::filesystem::exists(copy));
    return;
  }
  // The copy has to hold the damaged text unchanged, so the user can still recover rows from it by
  // hand.
  QCOMPARE(Read_Text_File(copy), damaged);
  QVERIFY(setup.messages.errors.isEmpty());
  QVERIFY(Read_Text_File(file) != damaged);
}

// A file that is there but cannot be read at all: named with the reason,
// and the window stays closed.
void Frame_Table_Window_Test::unreadable_file_keeps_the_window_closed() {
  Frame_Setup setup;
  // A folder in the file's place makes reading fail whatever rights the test runs with, which
  // changed file permissions would not guarantee.
  std::filesystem::create_directories(setup.state.File_CAN_Rec_Frames);
  // Nothing is queued to close the window: exec() must return by itself, and the test would hang
  // if the window opened.
  QCOMPARE(setup.receive.exec(), int(QDialog::Rejected));
  QCOMPARE(setup.messages.errors.size(), 1);
  QVERIFY2(
      setup.messages.errors.front().contains(Q(setup.state.File_CAN_Rec_Frames.string()) + " is a folder, not a file"),
      qPrintable(setup.messages.errors.front()));
  // Unlike a damaged file, this case offers no fresh list; the user only gets the error.
  QVERIFY(setup.messages.questions.isEmpty());
  QVERIFY(std::filesystem::is_directory(setup.state.File_CAN_Rec_Frames));
}

// Cancel, Escape and the close box drop typed changes only after asking, as
// Set Communication does; without a change they close at once.
void Frame_Table_Window_Test::closing_asks_before_dropping_changes_data() {
  QTest::addColumn<int>("way");  // 0 Cancel, 1 Escape, 2 close box
  QTest::addColumn<bool>("edit");
  QTest::addColumn<bool>("answer");
  QTest::addColumn<bool>("closed");
  // Three ways of closing with three cases each give nine rows, so all ways must follow the same
  // rule.
  for (int way = 0; way < 3; ++way) {
    const char* name = way == 0 ? "Cancel" : way == 1 ? "Escape" : "close box";
    QTest::addRow("%s without a change", name) << way << false << false << true;
    QTest::addRow("%s after an edit, No", name) << way << true << false << false;
    QTest::addRow("%s after an edit, Yes", name) << way << true << true << true;
  }
}

void Frame_Table_Window_Test::closing_asks_before_dropping_changes() {
  QFETCH(int, way);
  QFETCH(bool, edit);
  QFETCH(bool, answer);
  QFETCH(bool, closed);
  Frame_Setup setup;
  Write_Text_File(setup.state.File_CAN_Rec_Frames, Receive_File_Rows(3));
  const std::string before = Read_Text_File(setup.state.File_CAN_Rec_Frames);
  setup.receive.show();
  if (edit) Set_Cell(setup.receive, 2, 6, "typed");
  // The answer is queued even where no question is expected; it then simply stays unused.
  setup.messages.answers.push_back(answer);
  if (way == 0) setup.receive.Btn_Cancel->click();
  // The key goes to the grid and not to the window, which shows that the table lets Escape through
  // to the dialog.
  if (way == 1) QTest::keyClick(setup.receive.ACG, Qt::Key_Escape);
  if (way == 2) setup.receive.close();
  QCOMPARE(setup.messages.questions, edit ? QStringList{"Do you want to exit without saving changes?"} : QStringList{});
  QCOMPARE(setup.receive.isVisible(), !closed);
  // After No the typed text must still be there, so the question itself loses nothing.
  if (!closed) QCOMPARE(setup.receive.Table().At(2, 6), std::string("typed"));
  QCOMPARE(Read_Text_File(setup.state.File_CAN_Rec_Frames), before);
}

void Frame_Table_Window_Test::write_failure_keeps_the_window_and_its_edits() {
  Frame_Setup setup;
  setup.receive.show();
  Set_Row(setup.receive, 1, kReceiveRow);
  // The folder is removed only after the window has opened, so loading works and just the write on
  // OK fails.
  std::filesystem::remove_all(setup.state.Path_Project);
  setup.receive.Btn_OK->click();
  QCOMPARE(setup.messages.errors.size(), 1);
  QVERIFY(setup.messages.errors.front().startsWith("Cannot write"));
  QVERIFY(setup.receive.isVisible());
  // Closing or reloading after the failure would cost the user the edits, so the row must still be
  // on screen.
  QCOMPARE(Row_Of(setup.receive, 1), kReceiveRow);
}

void Frame_Table_Window_Test::language_change_recaptions_headers_and_hints() {
  Frame_Setup setup;
  const Frame_Table_Model& model = setup.transmit.Model();
  // Only the header cells of data columns carry a hint.
  QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(),
           QString("Insert the Dimension in Byte of CAN Frame (from 1 to 8)"));
  // Data cells and row numbers must return no hint, or a tooltip would appear all over the table.
  QVERIFY(!model.index(0, 2).data(Qt::ToolTipRole).isValid());
  QVERIFY(!model.headerData(0, Qt::Vertical, Qt::ToolTipRole).isValid());

  setup.transmit.show();
  Set_Row(setup.transmit, 1, kTransmitRow);
  // Changing the table alone is not enough; the window takes up the new texts in Set_Lang.
  setup.texts.Set(1800, "Trasmissione");
  setup.texts.Set(1804, "Cancella riga");
  setup.texts.Set(1816, "Nr");
  setup.texts.Set(1819, "Dimensione");
  setup.texts.Set(1827, "Lunghezza da 1 a 8");
  setup.texts.Set(1832, "Descrizione");
  setup.transmit.Set_Lang();

  QCOMPARE(setup.transmit.windowTitle(), QString("Trasmissione"));
  QCOMPARE(setup.transmit.Btn_DelRow->text(), QString("Cancella riga"));
  QCOMPARE(model.Table().At(0, 0), std::string("Nr"));
  QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Dimensione"));
  QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), QString("Lunghezza da 1 a 8"));
  // A hint that looks like markup is shown as the characters it holds.
  setup.texts.Set(1827, "<b>1..8</b>");
  setup.texts.Set(1811, "<i>Delete</i>");
  setup.transmit.Set_Lang();
  // Qt shows a tooltip that looks like markup as rich text, so the angle brackets must arrive
  // escaped to be seen as characters.
  QVERIFY(model.headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString().contains("&lt;b&gt;1..8&lt;/b&gt;"));
  QVERIFY(setup.transmit.Btn_DelRow->toolTip().contains("&lt;i&gt;Delete&lt;/i&gt;"));
  setup.texts.Set(1827, "Lunghezza da 1 a 8");
  setup.transmit.Set_Lang();
  // One hint for each data column, in column order, so the last is the Mnemonic's.
  QCOMPARE(setup.transmit.Hints().size(), 8);
  QCOMPARE(setup.transmit.Hints().back(), QString("Descrizione"));
  // A language change replaces captions only; rows that are not yet saved must stay.
  QCOMPARE(Row_Of(setup.transmit, 1), kTransmitRow);
  // The receive window keeps its own texts.
  QCOMPARE(setup.receive.Model().headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Dimension"));
}

void Frame_Table_Window_Test::enter_moves_by_the_setting_data() {
  QTest::addColumn<bool>("jump");
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("column");
  QTest::addColumn<int>("to_row");
  QTest::addColumn<int>("to_column");
  QTest::newRow("along the row") << true << 1 << 1 << 1 << 2;
  QTest::newRow("last column to the next row") << true << 5 << 8 << 6 << 1;
  // Position {30, 8} is the last cell of the transmit table, so the next step goes round to {1,
  // 1}.
  QTest::newRow("end of row 30 back to row 1") << true << 30 << 8 << 1 << 1;
  QTest::newRow("setting off") << false << 1 << 1 << 1 << 1;
}

void Frame_Table_Window_Test::enter_moves_by_the_setting() {
  QFETCH(bool, jump);
  QFETCH(int, row);
  QFETCH(int, column);
  QFETCH(int, to_row);
  QFETCH(int, to_column);
  Frame_Setup setup;
  setup.state.Enable_Jump_Field_Tables = jump;
  setup.transmit.show();
  setup.transmit.ACG->Set_Current_Cell({row, column});
  QTest::keyClick(setup.transmit.ACG, Qt::Key_Return);
  QCOMPARE(setup.transmit.ACG->Current_Cell(), (Cell_Position{to_row, to_column}));
  // Enter can press a dialog's default button. The grid has to keep the key to itself, also with
  // the setting off, or a half-filled list would be confirmed.
  QVERIFY(setup.transmit.isVisible());
}

void Frame_Table_Window_Test::enter_in_a_cell_editor_keeps_the_text_and_moves() {
  Frame_Setup setup;
  setup.state.Enable_Jump_Field_Tables = true;
  setup.receive.show();
  // The cell editor needs the keyboard focus, which it gets only in an active window.
  QVERIFY(QTest::qWaitForWindowActive(&setup.receive));
  setup.receive.ACG->Set_Current_Cell({2, 3});
  // A typed key opens the cell's editor and becomes its first character.
  QTest::keyClick(setup.receive.ACG, Qt::Key_7);
  auto* editor = setup.receive.ACG->viewport()->findChild<QLineEdit*>();
  QVERIFY(editor);
  QTest::keyClick(editor, Qt::Key_Return);
  // Both effects of one Enter are checked: the text 7 is stored in column 3, and the cursor moves
  // on to column 4.
  QCOMPARE(setup.receive.Table().At(2, 3), std::string("7"));
  QCOMPARE(setup.receive.ACG->Current_Cell(), (Cell_Position{2, 4}));
  QVERIFY(setup.receive.isVisible());
}

void Frame_Table_Window_Test::double_click_fits_a_column_by_the_setting_data() {
  QTest::addColumn<bool>("auto_size");
  QTest::addColumn<bool>("on_header");
  QTest::addColumn<bool>("fitted");
  QTest::newRow("on, header cell") << true << true << true;
  QTest::newRow("off, header cell") << false << true << false;
  QTest::newRow("on, data cell") << true << false << false;
}

void Frame_Table_Window_Test::double_click_fits_a_column_by_the_setting() {
  QFETCH(bool, auto_size);
  QFETCH(bool, on_header);
  QFETCH(bool, fitted);
  Frame_Setup setup;
  setup.state.Double_Click_Auto_Size = auto_size;
  setup.receive.show();
  QVERIFY(QTest::qWaitForWindowExposed(&setup.receive));
  // The text is far wider than the first column, so fitting must make the column grow. Otherwise
  // an unchanged width would prove nothing.
  Set_Cell(setup.receive, 1, 1, "0x1FFFFFFF, the identifier of the main drive's status frame");
  Frame_Grid* grid = setup.receive.ACG;
  const int before = grid->columnWidth(0);
  if (on_header) {
    QHeaderView* header = grid->horizontalHeader();
    // The middle of the header cell is used because Qt handles a double click near a section's
    // edge in its own way, as one on the resize handle.
    const QPoint inside(header->sectionViewportPosition(0) + before / 2, header->height() / 2);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, inside);
  } else {
    // The same column in a data row: there the double click must leave the width alone even with
    // the setting on.
    const QRect cell = grid->visualRect(setup.receive.Model().index(1, 0));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  }
  QCOMPARE(grid->columnWidth(0) > before, fitted);
  if (!fitted) QCOMPARE(grid->columnWidth(0), before);
}

void Frame_Table_Window_Test::check_box_cells_toggle_between_y_and_n() {
  Frame_Setup setup;
  setup.transmit.show();
  QVERIFY(QTest::qWaitForWindowExposed(&setup.transmit));
  Set_Row(setup.transmit, 1, kTransmitRow);
  Frame_Grid* grid = setup.transmit.ACG;
  // Model row 0 and column 5 are table row 1 and column 6, the OnTimer box.
  const QModelIndex on_timer = setup.transmit.Model().index(0, 5);
  QCOMPARE(setup.transmit.Table().At(1, 6), std::string("N"));
  // One click must both toggle the box and make its cell current, so that Space below acts on the
  // same box.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(on_timer).center());
  QCOMPARE(setup.transmit.Table().At(1, 6), std::string("Y"));
  QCOMPARE(grid->currentIndex(), on_timer);
  QTest::keyClick(grid, Qt::Key_Space);
  QCOMPARE(setup.transmit.Table().At(1, 6), std::string("N"));
  // A typed key never opens a text editor in a check-box cell.
  QTest::keyClick(grid, Qt::Key_A);
  QVERIFY(!grid->viewport()->findChild<QLineEdit*>());
  QCOMPARE(setup.transmit.Table().At(1, 6), std::string("N"));
}

void Frame_Table_Window_Test::type_column_offers_only_the_two_frame_formats() {
  Frame_Setup setup;
  setup.receive.show();
  Set_Row(setup.receive, 1, kReceiveRow);
  const QModelIndex type = setup.receive.Model().index(0, 1);
  setup.receive.ACG->setCurrentIndex(type);
  setup.receive.ACG->edit(type);
  auto* list = setup.receive.ACG->viewport()->findChild<QComboBox*>();
  QVERIFY(list);
  // A list without free text is what keeps other spellings of the type out of the table.
  QVERIFY(!list->isEditable());
  QCOMPARE(list->count(), 2);
  QCOMPARE(list->currentText(), QString("2.0A (11 bits)"));
  list->setCurrentIndex(1);
  // Choosing an entry changes the editor; committing it is what brings the text into the table.
  setup.receive.ACG->Commit_Edit();
  QCOMPARE(setup.receive.Table().At(1, 2), std::string("2.0B (29 bits)"));
}

void Frame_Table_Window_Test::typing_a_cobid_gives_a_new_row_working_defaults() {
  Frame_Setup setup;
  for (const bool transmit : {false, true}) {
    Frame_Table_Window& window = setup.Window(transmit);
    window.show();
    Set_Cell(window, 2, 1, "0x181");
    // Type and Dimension stay blank for the user to fill in. SWAP gets 0, and so does the receive
    // TimeOut, while the two transmit boxes get N.
    const std::vector<std::string> expected = transmit
                                                  ? std::vector<std::string>{"0x181", "", "", "0", "N", "N", "", ""}
                                                  : std::vector<std::string>{"0x181", "", "", "0", "0", ""};
    QCOMPARE(Row_Of(window, 2), expected);
    // A row that already has a COB-ID keeps what the user typed.
    Set_Cell(window, 2, 4, "");
    // 0x181 is replaced by 0x182, so the row is not new and the SWAP cleared above must stay
    // blank. Filling it again would undo what the user did.
    Set_Cell(window, 2, 1, "0x182");
    QCOMPARE(window.Table().At(2, 4), std::string());
    window.reject();
  }
}

void Frame_Table_Window_Test::tables_convert_both_ways_with_headers_and_row_numbers() {
  const Editor_Setup setup;
  const Text_Table& English = setup.texts;
  // The braces give the unused entries empty values, so the comparison after the round trip is
  // well defined.
  Transmit_List list{};
  // List entry 0 becomes table row 1 and entry 29 becomes row 30. Using both ends would reveal a
  // shift by one in either direction.
  list[0] = Transmit_Frame{"1", "2.0A (11 bits)", "8", "0", "Y", "N", "", "m"};
  list[29] = Transmit_Frame{"30", "2.0B (29 bits)", "2", "1", "N", "Y", "5", ""};
  const Cell_Table table = Make_Frame_Table(list, English);
  // Thirty frames and the header row.
  QCOMPARE(table.Row_Count(), 31);
  QCOMPARE(table.Column_Count(), kTransmitColumns);
  QCOMPARE(table.At(0, 0), std::string("N"));
  QCOMPARE(table.At(0, 3), std::string("Dimension"));
  QCOMPARE(table.At(0, 8), std::string("Mnemonic"));
  QCOMPARE(table.At(30, 0), std::string("30"));
  QCOMPARE(table.At(1, 5), std::string("Y"));
  QVERIFY(table.Is_Check_Box_Column(5));
  QVERIFY(table.Is_Check_Box_Column(6));
  QVERIFY(!table.Is_Check_Box_Column(7));
  QVERIFY(Transmit_List_From_Table(table) == list);

  Receive_List receive{};
  // An entry in the middle with blank ones before it must come back at the same index, so the
  // conversion may not close gaps.
  receive[4] = Receive_Frame{"5", "2.0A (11 bits)", "8", "0", "0", "five"};
  const Cell_Table receive_table = Make_Frame_Table(receive, English);
  QCOMPARE(receive_table.Column_Count(), kReceiveColumns);
  QCOMPARE(receive_table.At(0, 5), std::string("TimeOut"));
  QCOMPARE(receive_table.At(5, 6), std::string("five"));
  QVERIFY(Receive_List_From_Table(receive_table) == receive);
}

void Frame_Table_Window_Test::dbc_dialog_ticks_what_the_chosen_node_sends_or_receives() {
  Frame_Setup setup;
  const std::filesystem::path file = setup.state.Path_Project / "plant.dbc";
  Write_Text_File(file, kPlantDbc);
  constexpr auto kOn = Qt::Checked;
  constexpr auto kOff = Qt::Unchecked;

  // The second argument chooses the direction: false offers what the node receives, true what it
  // sends.
  Dbc_Import_Dialog receive(setup.texts, false, {});
  receive.Load(Q(file.string()));
  QCOMPARE(receive.CB_Node->currentText(), QStringLiteral("Converter"));
  QCOMPARE(receive.ACG_Messages->rowCount(), 4);
  // The file writes the identifier as 2566914065, which is 0x99000011. In DBC files bit 31 marks a
  // 29-bit identifier, and without it 0x19000011 remains.
  QCOMPARE(receive.ACG_Messages->item(1, 2)->text(), QStringLiteral("0x19000011"));
  // Converter receives EngineData and Big, but Big has 64 bytes and a classic frame holds at most
  // 8, so only the first row is ticked.
  QCOMPARE(Ticks(receive), (std::vector<Qt::CheckState>{kOn, kOff, kOff, kOff}));
  // The CAN FD message cannot be ticked.
  QVERIFY(!(receive.ACG_Messages->item(3, 0)->flags() & Qt::ItemIsUserCheckable));
  receive.CB_Node->setCurrentText(QStringLiteral("Engine"));
  // Choosing another node works the ticks out afresh: Engine receives Setpoints and Command.
  QCOMPARE(Ticks(receive), (std::vector<Qt::CheckState>{kOff, kOn, kOn, kOff}));
  // A tick set by hand joins the two set by the dialog. The three frames come back in row order,
  // so EngineData is first and Setpoints second.
  receive.ACG_Messages->item(0, 0)->setCheckState(Qt::Checked);
  const std::vector<Typed_Frame> frames = receive.Chosen_Frames();
  QCOMPARE(frames.size(), std::size_t{3});
  QCOMPARE(frames[0].mnemonic, std::string("EngineData"));
  // Setpoints has a cycle time of 100 in the file, but it is not taken over as a receive time-out.
  QCOMPARE(frames[1].time_out, 0u);

  // The transmit window's frames are sent on their cycle time, else on change.
  Dbc_Import_Dialog transmit(setup.texts, true, [&file](QWidget*) { return Q(file.string()); });
  // The chooser passed to the dialog stands in for the system's file dialog, which a test could
  // not operate.
  transmit.Btn_Browse->click();
  QCOMPARE(transmit.E_File->text(), Q(file.string()));
  QCOMPARE(Ticks(transmit), (std::vector<Qt::CheckState>{kOff, kOn, kOn, kOff}));
  const std::vector<Typed_Frame> sent = transmit.Chosen_Frames();
  // Setpoints has a cycle time of 100 and goes on the timer with that time. Command has none, so
  // it is sent on change.
  QVERIFY(sent[0].on_timer && sent[0].time == 100 && !sent[0].on_change);
  QVERIFY(sent[1].on_change && !sent[1].on_timer);

  // Enter in the file field reads the file and leaves the dialog open.
  transmit.show();
  transmit.E_File->clear();
  transmit.E_File->setFocus();
  QTest::keyClicks(transmit.E_File, Q(file.string()));
  QTest::keyClick(transmit.E_File, Qt::Key_Return);
  QVERIFY(transmit.isVisible());
  QCOMPARE(transmit.ACG_Messages->rowCount(), 4);

  Write_Text_File(file, "BU_: Converter\nBO_ 1 Foo 8 Converter\n");
  transmit.Load(Q(file.string()));
  QCOMPARE(transmit.ACG_Messages->rowCount(), 0);
  QVERIFY(transmit.L_Problem->isVisibleTo(&transmit));
  QVERIFY(transmit.L_Problem->text().contains(QStringLiteral("line 2: expected ':'")));
}

void Frame_Table_Window_Test::dbc_import_replaces_the_rows_after_asking() {
  Frame_Setup setup;
  const std::filesystem::path file = setup.state.Path_Project / "plant.dbc";
  Write_Text_File(file, kPlantDbc);
  TFTransmitCAN& window = setup.transmit;
  window.Set_File_Chooser([&file](QWidget*) { return Q(file.string()); });
  window.show();
  Set_Row(window, 3, kTransmitRow);
  // The dialog as the user works it: Browse, then OK.
  QTimer::singleShot(0, [] {
    // The frame window creates the dialog itself, so the test can only reach it as the active
    // modal widget, from inside the dialog's event loop.
    auto* dialog = qobject_cast<Dbc_Import_Dialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog != nullptr);
    dialog->Btn_Browse->click();
    dialog->Btn_OK->click();
  });
  // Row 3 is in use, so the import asks before replacing it, and this No must leave the row as it
  // was.
  setup.messages.answers = {false};
  window.Btn_ImportDbc->click();
  QCOMPARE(setup.messages.questions, QStringList{Q(setup.texts[marlith::text::kDbcReplaceRows])});
  QCOMPARE(Row_Of(window, 3), kTransmitRow);

  setup.messages.Clear();
  setup.messages.answers = {true};
  // Calls the import directly this time, without the dialog, with one frame built from its cell
  // texts.
  QVERIFY(window.Import_Frames(std::vector<Typed_Frame>{
      Check_Frame(Transmit_Frame{"0x19000011", "2.0B (29 bits)", "4", "0", "N", "Y", "100", "Setpoints"}, 1).frame}));
  // The frame lands in row 1, and its SWAP of 0 is shown in the two-digit form 0x00.
  QCOMPARE(Row_Of(window, 1),
           (std::vector<std::string>{"0x19000011", "2.0B (29 bits)", "4", "0x00", "N", "Y", "100", "Setpoints"}));
  // The import replaces the whole list and does not merge, so the old row 3 is blank.
  QCOMPARE(Row_Of(window, 3), Blank_Row(window));
  // Saving without an error shows that imported rows pass the same checks on OK as typed ones.
  window.Btn_OK->click();
  QVERIFY(setup.messages.errors.isEmpty());
  QVERIFY(Read_Text_File(setup.state.File_CAN_Send_Frames).find("Mnemonic=\"Setpoints\"") != std::string::npos);
}

QTEST_MAIN(Frame_Table_Window_Test)
#include "frame_table_window_test.moc"
