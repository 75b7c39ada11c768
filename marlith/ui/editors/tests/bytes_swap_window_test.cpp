// The byte-swap editor: what it shows for a code and what its toggles make
// of it.
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "editor_test_support.h"
#include "marlith/ui/editors/bytes_swap_window.h"

using namespace marlith;
using namespace marlith::ui;
using namespace marlith::ui::testing;

namespace {

// Joins the role texts in byte order, so one string comparison covers a whole code: 0x80 gives
// START,END and then six times NO SWAP.
QString Roles_Of(const TFCAN_Bytes_SWAP& window) {
  QStringList roles;
  for (const QLabel* label : window.Role_Labels) roles << label->text();
  return roles.join(',');
}

// Writes the buttons' checked states as binary digits, byte 1 first, so the string can be read
// against the code's bits from bit 7 down. 0xAA gives 10101010.
QString Pressed_Of(const TFCAN_Bytes_SWAP& window) {
  QString pressed;
  for (const QPushButton* button : window.SpeedButtons) pressed += button->isChecked() ? '1' : '0';
  return pressed;
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data only supplies the
// rows for its partner. The names must keep matching, or the test runs without its table.
class Bytes_Swap_Window_Test : public QObject {
  Q_OBJECT

 private slots:
  void shows_the_roles_of_a_code_data();
  void shows_the_roles_of_a_code();
  void toggles_set_and_clear_mark_bits();
  void ok_and_cancel_close_with_their_results();
  void language_change_recaptions();
};

void Bytes_Swap_Window_Test::shows_the_roles_of_a_code_data() {
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("roles");
  QTest::addColumn<QString>("pressed");
  QTest::newRow("0x00") << 0x00 << "0x00"
                        << "NO SWAP,NO SWAP,NO SWAP,NO SWAP,NO SWAP,NO SWAP,NO SWAP,NO SWAP" << "00000000";
  // Bit 7 belongs to byte 1 and joins it to byte 2. One pressed button therefore names two bytes,
  // START and END.
  QTest::newRow("0x80") << 0x80 << "0x80" << "START,END,NO SWAP,NO SWAP,NO SWAP,NO SWAP,NO SWAP,NO SWAP"
                        << "10000000";
  // Seven marks in a row form one group: byte 1 starts it, bytes 2 to 7 carry it on, and byte 8
  // ends it without a mark of its own.
  QTest::newRow("0xFE") << 0xFE << "0xFE" << "START,SWAP,SWAP,SWAP,SWAP,SWAP,SWAP,END" << "11111110";
  // Bit 0 belongs to no button. It has to stay in the shown value although no role and no button
  // reflects it.
  QTest::newRow("0x01 passes through") << 0x01 << "0x01"
                                       << "NO SWAP,NO SWAP,NO SWAP,NO SWAP,NO SWAP,NO SWAP,NO SWAP,NO SWAP"
                                       << "00000000";
  QTest::newRow("0xAA") << 0xAA << "0xAA" << "START,END,START,END,START,END,START,END" << "10101010";
}

void Bytes_Swap_Window_Test::shows_the_roles_of_a_code() {
  QFETCH(int, code);
  QFETCH(QString, value);
  QFETCH(QString, roles);
  QFETCH(QString, pressed);
  Editor_Setup setup;
  TFCAN_Bytes_SWAP window(setup.state, setup.texts, setup.messages);
  window.Set_Value(static_cast<std::uint8_t>(code));
  window.show();
  QCOMPARE(window.Label18->text(), value);
  QCOMPARE(Roles_Of(window), roles);
  QCOMPARE(Pressed_Of(window), pressed);
  // The colour is chosen from the role text, so this check relies on the default English texts
  // being loaded.
  for (const QLabel* label : window.Role_Labels) {
    const QColor expected = label->text() == "NO SWAP" ? QColor(Qt::black) : QColor(Qt::red);
    QCOMPARE(label->palette().color(QPalette::WindowText), expected);
  }
}

void Bytes_Swap_Window_Test::toggles_set_and_clear_mark_bits() {
  Editor_Setup setup;
  TFCAN_Bytes_SWAP window(setup.state, setup.texts, setup.messages);
  // Bit 0 is set from the start to show that toggling other bits leaves it alone: 0x81 with byte
  // 2's bit 0x40 becomes 0xC1, and without byte 1's bit 0x80 it becomes 0x41.
  window.Set_Value(0x81);
  window.show();
  window.SpeedButtons[1]->click();
  QCOMPARE(window.Value(), std::uint8_t{0xC1});
  QCOMPARE(window.Label18->text(), QString("0xC1"));
  QCOMPARE(Roles_Of(window), QString("START,SWAP,END,NO SWAP,NO SWAP,NO SWAP,NO SWAP,NO SWAP"));
  window.SpeedButtons[0]->click();
  QCOMPARE(window.Value(), std::uint8_t{0x41});
  // Byte 8 has no mark bit: its button springs back and nothing changes.
  window.SpeedButtons[7]->click();
  QCOMPARE(window.Value(), std::uint8_t{0x41});
  QVERIFY(!window.SpeedButtons[7]->isChecked());
}

void Bytes_Swap_Window_Test::ok_and_cancel_close_with_their_results() {
  Editor_Setup setup;
  TFCAN_Bytes_SWAP window(setup.state, setup.texts, setup.messages);
  // exec() blocks until the window closes, so the click is queued beforehand and runs inside
  // exec()'s own event loop. The same window is used three times, which also shows that an earlier
  // Accepted does not carry over.
  QTimer::singleShot(0, &window, [&window] { window.Btn_OK->click(); });
  QCOMPARE(window.exec(), int(QDialog::Accepted));
  QTimer::singleShot(0, &window, [&window] { window.Btn_Cancel->click(); });
  QCOMPARE(window.exec(), int(QDialog::Rejected));
  QTimer::singleShot(0, &window, [&window] { window.close(); });
  QCOMPARE(window.exec(), int(QDialog::Rejected));
}

void Bytes_Swap_Window_Test::language_change_recaptions() {
  Editor_Setup setup;
  TFCAN_Bytes_SWAP window(setup.state, setup.texts, setup.messages);
  QCOMPARE(window.Byte_Labels[7]->text(), QString("BYTE8"));
  QCOMPARE(window.Label17->text(), QString("SWAP VALUE : "));
  setup.texts.Set(1900, "Scambio byte");
  setup.texts.Set(1914, "BYTE 8");
  setup.texts.Set(1922, "CAMBIA");
  setup.texts.Set(1904, "Conferma");
  // The roles on screen follow as well.
  window.Set_Value(0xC0);
  // The role texts change after Set_Value has already filled the labels, so Set_Lang must write
  // the roles again and not just the fixed captions. 0xC0 marks bytes 1 and 2, which makes byte 3
  // the end of the group.
  setup.texts.Set(1923, "NESSUNO");
  setup.texts.Set(1924, "INIZIO");
  setup.texts.Set(1925, "SCAMBIO");
  setup.texts.Set(1926, "FINE");
  window.Set_Lang();
  QCOMPARE(Roles_Of(window), QString("INIZIO,SCAMBIO,FINE,NESSUNO,NESSUNO,NESSUNO,NESSUNO,NESSUNO"));
  QCOMPARE(window.windowTitle(), QString("Scambio byte"));
  QCOMPARE(window.Byte_Labels[7]->text(), QString("BYTE 8"));
  QCOMPARE(window.SpeedButtons[7]->text(), QString("CAMBIA"));
  // Only the entry for byte 8's button was changed, so its neighbour must keep the default
  // caption.
  QCOMPARE(window.SpeedButtons[6]->text(), QString("CHANGE"));
  QCOMPARE(window.Btn_OK->toolTip(), QString("Conferma"));
}

QTEST_MAIN(Bytes_Swap_Window_Test)
#include "bytes_swap_window_test.moc"
