// The communication parameters window: confirm, cancel, loading and the
// wheel over its panel group.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "editor_test_support.h"
#include "marlith/model/communication_parameters.h"
#include "marlith/ui/editors/collapsible_panel.h"
#include "marlith/ui/editors/par_gen_window.h"

using namespace marlith;
using namespace marlith::ui;
using namespace marlith::ui::testing;

// Drives the communication parameters dialog through its own widgets and checks three outcomes:
// what the window shows, which messages it raised and what the ParGen file holds. Each test builds
// its own Editor_Setup, whose state names the file, whose texts supply the captions and whose
// messages stand in for the user. Yes/No answers are queued before the action that asks, because
// the question is answered while that action runs; questions and errors are read back afterwards.
// Tests that need an existing file write it before the window is shown, since showing is what
// loads it.
class Par_Gen_Window_Test : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs the private slots as tests and calls a slot ending in _data first, once, to fill
  // the table for its namesake; both names of a pair must change together.
  void confirm_checks_the_address_data();
  void confirm_checks_the_address();
  void ok_closes_exec_with_accepted();
  void each_showing_starts_from_the_file();
  void unknown_bit_rate_code_selects_nothing_and_saves_minus_one();
  void cancel_data();
  void cancel();
  void escape_is_the_cancel_button();
  void damaged_file_is_kept_unless_the_user_starts_afresh();
  void write_failure_keeps_the_window_and_its_edits();
  void language_change_recaptions_but_not_the_panel_titles();
  void wheel_over_the_group_scrolls_it_instead_of_the_list();
  void every_wheel_event_scrolls_the_system_lines_data();
  void every_wheel_event_scrolls_the_system_lines();
};

void Par_Gen_Window_Test::confirm_checks_the_address_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<bool>("accepted");
  // 0x7D is 125, so this row also covers the upper limit. The saved text is compared with the
  // typed text, so rewriting it as decimal would fail.
  QTest::newRow("hexadecimal kept as typed") << "0x7D" << true;
  // Blanks are treated unevenly: a leading one passes and is saved with the number, while a
  // trailing one is refused.
  QTest::newRow("leading blanks") << " 10" << true;
  QTest::newRow("lowest") << "1" << true;
  QTest::newRow("above 125") << "126" << false;
  QTest::newRow("trailing blank") << "10 " << false;
  QTest::newRow("empty") << "" << false;
}

void Par_Gen_Window_Test::confirm_checks_the_address() {
  QFETCH(QString, address);
  QFETCH(bool, accepted);
  Editor_Setup setup;
  TFParGen window(setup.state, setup.texts, setup.messages);
  window.show();
  // Index 3 differs from the default of 9, so finding 3 in the file proves that the selection was
  // saved.
  window.CB_CAN_Baudrate->setCurrentIndex(3);
  window.E_PROFIBUS_IDDevice->setText(address);
  window.CB_PROFIBUS_CAN_Mapping->setChecked(true);
  window.Btn_OK->click();

  if (accepted) {
    QVERIFY(setup.messages.errors.isEmpty());
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Accepted));
    auto saved = Read_Communication_Parameters(setup.state.File_ParGen);
    QVERIFY(saved.ok());
    QCOMPARE(saved->CAN_BAUDRATE, 3);
    QCOMPARE(Q(saved->PROFIBUS_ID_Device), address);
    QVERIFY(saved->PROFIBUS_GDS_CAN_Mapping);
  } else {
    QCOMPARE(setup.messages.errors, QStringList{"Error PROFIBUS!! ID Device must be between 1 and 125"});
    QVERIFY(window.isVisible());
    QCOMPARE(window.E_PROFIBUS_IDDevice->text(), address);
    // Refusal must come before any writing: the project starts without this file and must still
    // lack it after the error.
    QVERIFY(!std::filesystem::exists(setup.state.File_ParGen));
  }
}

void Par_Gen_Window_Test::ok_closes_exec_with_accepted() {
  Editor_Setup setup;
  TFParGen window(setup.state, setup.texts, setup.messages);
  // exec() blocks in its own event loop, so the click is scheduled beforehand and fires once that
  // loop runs.
  QTimer::singleShot(0, &window, [&window] { window.Btn_OK->click(); });
  QCOMPARE(window.exec(), int(QDialog::Accepted));
  // Confirming the defaults writes them.
  auto saved = Read_Communication_Parameters_File(setup.state.File_ParGen);
  // There are two layers to check before the double dereference below: ok() for the read itself,
  // has_value() for the parameters inside it.
  QVERIFY(saved.ok() && saved->has_value());
  QCOMPARE((*saved)->CAN_BAUDRATE, 9);
  QCOMPARE(Q((*saved)->PROFIBUS_ID_Device), QString("10"));
}

void Par_Gen_Window_Test::each_showing_starts_from_the_file() {
  Editor_Setup setup;
  // The address must come back as the text 0x22, while the bit rate, written as x5, has to select
  // a list entry.
  Write_Text_File(setup.state.File_ParGen,
                  "<Par_Gen><PROFIBUS_GDS_CAN_Mapping>1</PROFIBUS_GDS_CAN_Mapping>"
                  "<PROFIBUS_ID_Device>0x22</PROFIBUS_ID_Device><CAN_BAUDRATE>x5</CAN_BAUDRATE></Par_Gen>");
  TFParGen window(setup.state, setup.texts, setup.messages);
  window.show();
  QCOMPARE(window.CB_CAN_Baudrate->currentText(), QString("125K"));
  QCOMPARE(window.E_PROFIBUS_IDDevice->text(), QString("0x22"));
  QVERIFY(window.CB_PROFIBUS_CAN_Mapping->isChecked());
  // Filling the widgets from the file must not count as an edit, or Cancel would ask about changes
  // nobody made.
  QVERIFY(!window.Is_Change());

  // setText() does not emit textEdited, so change detection that relied on that signal alone would
  // miss this edit.
  window.E_PROFIBUS_IDDevice->setText("99");
  window.CB_CAN_Baudrate->setCurrentIndex(0);
  // The close box asks as Cancel does.
  setup.messages.answers.push_back(true);
  window.close();
  QCOMPARE(setup.messages.questions, QStringList{"Do you want to exit without saving changes?"});
  QVERIFY(!window.isVisible());

  // The same window object is shown again, so the values must be reloaded on showing and not just
  // on construction; the discarded 99 and index 0 must be gone.
  window.show();
  QCOMPARE(window.E_PROFIBUS_IDDevice->text(), QString("0x22"));
  QCOMPARE(window.CB_CAN_Baudrate->currentText(), QString("125K"));
  QVERIFY(!window.Is_Change());
}

void Par_Gen_Window_Test::unknown_bit_rate_code_selects_nothing_and_saves_minus_one() {
  Editor_Setup setup;
  Write_Text_File(setup.state.File_ParGen, "<Par_Gen><CAN_BAUDRATE>12</CAN_BAUDRATE></Par_Gen>");
  TFParGen window(setup.state, setup.texts, setup.messages);
  window.show();
  // QComboBox uses -1 for no selection. OK then stores that index as it stands, so the 12 from the
  // file is replaced by -1.
  QCOMPARE(window.CB_CAN_Baudrate->currentIndex(), -1);
  window.Btn_OK->click();
  auto saved = Read_Communication_Parameters(setup.state.File_ParGen);
  QVERIFY(saved.ok());
  QCOMPARE(saved->CAN_BAUDRATE, -1);
}

void Par_Gen_Window_Test::cancel_data() {
  QTest::addColumn<bool>("edit");
  QTest::addColumn<bool>("answer");
  QTest::addColumn<bool>("asked");
  QTest::addColumn<bool>("closed");
  // In each row, asked equals edit, and closed holds when nothing was edited or the answer is Yes.
  // The answer queued for this row is left unused.
  QTest::newRow("no change closes at once") << false << false << false << true;
  QTest::newRow("change, No stays open") << true << false << true << false;
  QTest::newRow("change, Yes discards") << true << true << true << true;
}

void Par_Gen_Window_Test::cancel() {
  QFETCH(bool, edit);
  QFETCH(bool, answer);
  QFETCH(bool, asked);
  QFETCH(bool, closed);
  Editor_Setup setup;
  Write_Text_File(setup.state.File_ParGen, "<Par_Gen><PROFIBUS_ID_Device>7</PROFIBUS_ID_Device></Par_Gen>");
  // The whole text is kept so that any rewrite of the file shows up, even one that stores the same
  // values.
  const std::string before = Read_Text_File(setup.state.File_ParGen);
  TFParGen window(setup.state, setup.texts, setup.messages);
  window.show();
  if (edit) window.CB_PROFIBUS_CAN_Mapping->click();
  setup.messages.answers.push_back(answer);
  window.Btn_Cancel->click();

  QCOMPARE(setup.messages.questions,
           asked ? QStringList{"Do you want to exit without saving changes?"} : QStringList{});
  QCOMPARE(window.isVisible(), !closed);
  if (closed) QCOMPARE(window.result(), int(QDialog::Rejected));
  // After No the box must still carry the edit: the click turned it on, as the file does not set
  // it.
  if (!closed) QCOMPARE(window.CB_PROFIBUS_CAN_Mapping->isChecked(), edit);
  QCOMPARE(Read_Text_File(setup.state.File_ParGen), before);
}

void Par_Gen_Window_Test::escape_is_the_cancel_button() {
  Editor_Setup setup;
  TFParGen window(setup.state, setup.texts, setup.messages);
  window.show();
  window.E_PROFIBUS_IDDevice->setText("11");
  // The key goes to the focusable line edit and reaches the dialog from there. No answer is
  // queued, so the test relies on an unanswered question counting as No.
  QTest::keyClick(window.E_PROFIBUS_IDDevice, Qt::Key_Escape);
  QCOMPARE(setup.messages.questions.size(), 1);
  QVERIFY(window.isVisible());
}

// A damaged ParGen.xml is never replaced unasked: No keeps it and opens
// nothing; Yes keeps a copy beside it, opens the defaults, and OK writes.
void Par_Gen_Window_Test::damaged_file_is_kept_unless_the_user_starts_afresh() {
  Editor_Setup setup;
  // The text breaks off inside a closing tag, so the parser fails although the value 3 is
  // complete.
  const std::string broken = "<Par_Gen><CAN_BAUDRATE>3</CAN_BAUD";
  Write_Text_File(setup.state.File_ParGen, broken);
  std::filesystem::path copy = setup.state.File_ParGen;
  // += appends to the file name itself; /= would have made a path below it.
  copy += ".damaged";
  TFParGen window(setup.state, setup.texts, setup.messages);
  setup.messages.answers = {false};
  // No timer is needed here: the No is taken while the window is opening, and exec() must return
  // by itself. If the window opened anyway, this line would block.
  QCOMPARE(window.exec(), int(QDialog::Rejected));
  QCOMPARE(setup.messages.questions.size(), 1);
  QVERIFY2(setup.messages.questions.front().startsWith(Q(setup.state.File_ParGen.string()) +
                                                       " is damaged: it is not well-formed XML ("),
           qPrintable(setup.messages.questions.front()));
  QVERIFY(setup.messages.questions.front().contains("Open the window with the default values?"));
  QCOMPARE(Read_Text_File(setup.state.File_ParGen), broken);
  QVERIFY(!std::filesystem::exists(copy));

  setup.messages.answers = {true};
  window.show();
  QVERIFY(window.isVisible());
  // The copy must exist as soon as the window opens, before OK overwrites the damaged file.
  QCOMPARE(Read_Text_File(copy), broken);
  QCOMPARE(window.CB_CAN_Baudrate->currentText(), QString("1000K"));
  QCOMPARE(window.E_PROFIBUS_IDDevice->text(), QString("10"));
  window.E_PROFIBUS_IDDevice->setText("20");
  window.Btn_OK->click();
  QVERIFY(setup.messages.errors.isEmpty());
  auto saved = Read_Communication_Parameters(setup.state.File_ParGen);
  QVERIFY(saved.ok());
  QCOMPARE(Q(saved->PROFIBUS_ID_Device), QString("20"));
}

void Par_Gen_Window_Test::write_failure_keeps_the_window_and_its_edits() {
  Editor_Setup setup;
  TFParGen window(setup.state, setup.texts, setup.messages);
  window.show();
  // The folder goes after loading, so only the write can fail. The address 42 is in range and
  // therefore gets past the check that precedes writing.
  std::filesystem::remove_all(setup.state.Path_Project);
  window.E_PROFIBUS_IDDevice->setText("42");
  window.Btn_OK->click();
  QCOMPARE(setup.messages.errors.size(), 1);
  QVERIFY(setup.messages.errors.front().startsWith("Cannot write"));
  QVERIFY(window.isVisible());
  QCOMPARE(window.E_PROFIBUS_IDDevice->text(), QString("42"));
}

void Par_Gen_Window_Test::language_change_recaptions_but_not_the_panel_titles() {
  Editor_Setup setup;
  TFParGen window(setup.state, setup.texts, setup.messages);
  QCOMPARE(window.L_SW_Code->text(), QString("SW52830"));
  QCOMPARE(window.CP_CAN->Caption(), QString("1. CAN"));
  QCOMPARE(window.CP_PROFIBUS->Caption(), QString("2. PROFIBUS"));
  QCOMPARE(window.windowTitle(), QString("Set Communication"));

  setup.texts.Set(400, "Kommunikation");
  setup.texts.Set(406, "Feldbus");
  setup.texts.Set(407, "Bitrate");
  setup.texts.Set(411, "Adresse 1 bis 125");
  setup.texts.Set(414, "<b>GSD</b>");
  // Changing the texts alone is not relied on to update the window; Set_Lang() applies them to
  // widgets that already exist.
  window.Set_Lang();
  QCOMPARE(window.windowTitle(), QString("Kommunikation"));
  QCOMPARE(window.L_CAN_Baudrate->text(), QString("Bitrate"));
  QCOMPARE(window.E_PROFIBUS_IDDevice->toolTip(), QString("Adresse 1 bis 125"));
  QCOMPARE(window.CB_PROFIBUS_CAN_Mapping->text(), QString("<b>GSD</b>"));
  // Plain text format keeps a translation containing tags from being rendered as markup.
  QCOMPARE(window.L_CAN_Baudrate->textFormat(), Qt::PlainText);
  QCOMPARE(window.CP_CAN->Caption(), QString("1. CAN"));
}

void Par_Gen_Window_Test::wheel_over_the_group_scrolls_it_instead_of_the_list() {
  Editor_Setup setup;
  TFParGen window(setup.state, setup.texts, setup.messages);
  // The height is kept small so that the group overflows and its scroll bar gets a range, which is
  // checked below.
  window.resize(460, 200);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(window.width(), 460);
  QScrollBar* bar = window.CPG->verticalScrollBar();
  QVERIFY(bar->maximum() > 0);
  QCOMPARE(bar->value(), 0);

  // Sends the event straight to the target, so the result does not depend on the real pointer. A
  // delta of 120 is one notch, and negative values turn down.
  auto turn = [](QWidget* target, int delta) {
    const QPoint at = target->rect().center();
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
  };
  // Index 4 leaves entries on both sides, so a list that reacted to the wheel would visibly move.
  window.CB_CAN_Baudrate->setCurrentIndex(4);
  turn(window.CB_CAN_Baudrate, -120);
  QCOMPARE(window.CB_CAN_Baudrate->currentIndex(), 4);
  QVERIFY(bar->value() > 0);
  const int scrolled = bar->value();
  turn(window.L_SW_Code, 120);  // outside the group: default handling
  QCOMPARE(bar->value(), scrolled);
  turn(window.CPG->viewport(), 120);
  QCOMPARE(bar->value(), 0);
}

void Par_Gen_Window_Test::every_wheel_event_scrolls_the_system_lines_data() {
  QTest::addColumn<int>("delta");
  QTest::addColumn<int>("lines");
  QTest::addColumn<int>("from_step");
  QTest::addColumn<int>("to_step");
  QTest::newRow("a whole notch down") << -120 << 3 << 0 << 3;
  // A quarter notch still moves the full 3 lines, not a share of them: only the sign of the delta
  // matters, and its size is ignored.
  QTest::newRow("a high-resolution quarter notch down") << -30 << 3 << 0 << 3;
  QTest::newRow("the smallest touchpad step down") << -1 << 1 << 0 << 1;
  QTest::newRow("a small step up") << 8 << 2 << 3 << 1;
}

void Par_Gen_Window_Test::every_wheel_event_scrolls_the_system_lines() {
  QFETCH(int, delta);
  QFETCH(int, lines);
  QFETCH(int, from_step);
  QFETCH(int, to_step);
  // The line count belongs to the whole application, so the earlier value is kept to be put back.
  const int system_lines = QApplication::wheelScrollLines();
  QApplication::setWheelScrollLines(lines);
  Editor_Setup setup;
  TFParGen window(setup.state, setup.texts, setup.messages);
  window.resize(460, 200);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QScrollBar* bar = window.CPG->verticalScrollBar();
  const int step = bar->singleStep();
  // The longest row travels 3 steps; with less range the bar would stop early and the comparison
  // would mean nothing.
  QVERIFY(bar->maximum() >= 3 * step);
  bar->setValue(from_step * step);

  QWidget* group = window.CPG->viewport();
  const QPoint at = group->rect().center();
  // The event also carries a pixel delta, as touchpads send. For -120 it is -30 and for -1 integer
  // division gives 0, yet the expected distance is counted in steps either way.
  QWheelEvent wheel(at, group->mapToGlobal(at), QPoint(0, delta / 4), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::ScrollUpdate, false);
  QApplication::sendEvent(group, &wheel);
  // A failing QCOMPARE returns at once, so the setting is restored before the comparison.
  QApplication::setWheelScrollLines(system_lines);

  QCOMPARE(bar->value(), to_step * step);
}

// Supplies main() with the application object the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(Par_Gen_Window_Test)
#include "par_gen_window_test.moc"
