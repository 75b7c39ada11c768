// The PROFIBUS I/O map window: reached from the main window and both frame
// windows, drawn from the saved files and rebuilt by every save, with each
// frame's bytes in its colour and hover texts that name frame and byte.
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#include "marlith/ui/app/io_map_window.h"
#include "marlith/ui/app/open_conf.h"
#include "marlith/ui/editors/frame_table_window.h"
#include "marlith/workspace/configurations.h"
#include "test_support.h"

using namespace marlith;
using namespace marlith::ui;
using namespace marlith::ui::testing;

namespace {

// Offsets worked out by hand: receive 8 + 3 + 0 + 2 bytes, transmit 4.
const char* const kReceive =
    "<Receive_Frames>"
    "<row COBID=\"0x181\" CAN_Type=\"2.0A (11 bits)\" Dim=\"8\" SWAP=\"0xC0\" TimeOut=\"0\" Mnemonic=\"\"/>"
    "<row COBID=\"0x18FF0001\" CAN_Type=\"2.0B (29 bits)\" Dim=\"3\" SWAP=\"0x02\" TimeOut=\"0\" Mnemonic=\"\"/>"
    "<row COBID=\"0x10\" CAN_Type=\"2.0A (11 bits)\" Dim=\"0\" SWAP=\"0\" TimeOut=\"0\" Mnemonic=\"\"/>"
    "<row COBID=\"0x281\" CAN_Type=\"2.0A (11 bits)\" Dim=\"2\" SWAP=\"0\" TimeOut=\"0\" Mnemonic=\"\"/>"
    "</Receive_Frames>";
// The top bit of SWAP joins CAN bytes 1 and 2, the next one bytes 2 and 3, and so on down. 0x80
// therefore swaps bytes 1 to 2, and 0xC0 in the receive frames swaps bytes 1 to 3.
const char* const kTransmit =
    "<Transmit_Frames>"
    "<row COBID=\"0x201\" CAN_Type=\"2.0A (11 bits)\" Dim=\"4\" SWAP=\"0x80\" OnChange=\"Y\" OnTimer=\"N\" Time=\"\" "
    "Mnemonic=\"\"/></Transmit_Frames>";

}  // namespace

// Checks the map from saved file to screen. Make_Configuration creates a configuration and
// overwrites its two frame files; the map is then opened by a button or by Show_IO_Map, and the
// tests read its area lengths, cell positions, painted pixels, hints and labels. Files must be
// written before the map is opened, since later changes reach it through a save in a frame window.
// Each test function and data row gets its own workspace and main window.
class IO_Map_Window_Test : public QObject {
  Q_OBJECT

 private:
  // Declared before the window, which is built from it and must be destroyed first.
  std::unique_ptr<Workspace> workspace_;
  std::unique_ptr<TFMarlithFirmWare> window_;

  TFIO_Map& Map() { return window_->Map_Window(); }
  QString Label(const char* name) { return Child<QLabel>(Map(), name)->text(); }

  // The configuration comes first, because the paths of the frame files are taken from the state
  // it sets up. A QVERIFY that fails in here returns only from this helper; the calling test goes
  // on, though it is marked as failed.
  void Make_Configuration() {
    QVERIFY(!Create_Configuration(workspace_->state, "Line 1").has_value());
    window_->Set_Lang();
    Write_Text_File(workspace_->state.File_CAN_Rec_Frames, kReceive);
    Write_Text_File(workspace_->state.File_CAN_Send_Frames, kTransmit);
  }

 private slots:
  void init() {
    workspace_ = std::make_unique<Workspace>();
    workspace_->Start();
    window_ = workspace_->Main_Window();
    window_->show();
  }

  void cleanup() {
    window_.reset();
    workspace_.reset();
  }

  void Main_Window_Opens_It_Only_For_An_Active_Configuration() {
    // No configuration exists yet, so the button must report the error and leave the map closed.
    // The same button opens it once there is one.
    Child<QPushButton>(*window_, "Btn_IO_Map")->click();
    QCOMPARE(workspace_->messages.errors, QStringList{QStringLiteral("Error! Project not Valid")});
    QVERIFY(!Map().isVisible());

    Make_Configuration();
    Child<QPushButton>(*window_, "Btn_IO_Map")->click();
    QVERIFY(Map().isVisible());
    // Beside the main window, not blocking it.
    QCOMPARE(Map().windowModality(), Qt::NonModal);
    QCOMPARE(Map().Inputs().Area().length, 13);
    QCOMPARE(Map().Outputs().Area().length, 4);
    QCOMPARE(Label("L_Input_Length"), QStringLiteral("Input length: 13 bytes"));
    QCOMPARE(Label("L_Output_Length"), QStringLiteral("Output length: 4 bytes"));
    // A frame of Dim 0 takes no cell and could not be found in the map, so it is listed by row
    // number and COB-ID, the latter with at least three digits: 0x10 becomes 0x010.
    QCOMPARE(Label("L_Inputs_Without_Data"), QStringLiteral("Frames without data bytes: 3: 0x010"));
    QVERIFY(!Child<QLabel>(Map(), "L_Outputs_Without_Data")->isVisible());
  }

  // Cells follow the offsets: 16 to a row, a gap for the offset label after
  // every 8; each frame's cells are painted in its own colour.
  void Bytes_Lie_At_Their_Offsets_In_Their_Frame_Colour() {
    Make_Configuration();
    window_->Show_IO_Map(window_.get());
    IO_Map_View& inputs = Map().Inputs();
    QVERIFY(QTest::qWaitForWindowExposed(&Map()));
    const QRect byte0 = inputs.Cell_Rect(0);
    // QRect::right() is the last column inside the rectangle, left + width - 1, so right() + 1
    // means that the cells touch.
    QCOMPARE(inputs.Cell_Rect(1).left(), byte0.right() + 1);
    QVERIFY(inputs.Cell_Rect(8).left() > inputs.Cell_Rect(7).right() + 1);
    // Only offsets 0 to 12 hold data. Cell_Rect works out a place for any of these offsets from
    // the layout alone, so the second line can be checked without a longer frame.
    QCOMPARE(inputs.Cell_Rect(16).left(), byte0.left());
    QVERIFY(inputs.Cell_Rect(16).top() > byte0.bottom());

    const QImage picture = inputs.grab().toImage();
    // Rows 1 (bytes 0..7), 2 (8..10) and 4 (11, 12); row 3 has no bytes.
    const int rows[] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 4, 4};
    for (int offset = 0; offset < 13; ++offset) {
      // Off the digit in the middle of the cell.
      const QPoint point = inputs.Cell_Rect(offset).topLeft() + QPoint(4, 4);
      // Cell_Rect counts in logical pixels, while the grabbed image has device pixels. Without the
      // factor the wrong spot would be read on a scaled screen.
      QCOMPARE(picture.pixelColor(point * picture.devicePixelRatio()).rgb(),
               IO_Map_View::Frame_Colour(rows[offset]).rgb());
    }
    // The loop would also pass if every frame had the same colour, so neighbouring rows are
    // compared as well.
    QVERIFY(IO_Map_View::Frame_Colour(1) != IO_Map_View::Frame_Colour(2));
    QVERIFY(IO_Map_View::Frame_Colour(2) != IO_Map_View::Frame_Colour(3));
  }

  void Hovering_A_Byte_Names_Frame_Byte_And_Swap_Group_data() {
    // Offsets count from 0, frames and CAN bytes from 1: offset 1 is CAN byte 2 of frame 1.
    QTest::addColumn<bool>("inputs");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("hint");
    QTest::newRow("receive frame 1, byte 2 in 1..3")
        << true << 1
        << "Receive frame 1, COB-ID 0x181 (2.0A (11 bits))\nCAN byte 2 of 8\nPROFIBUS input byte 1\n"
           "Swap group: CAN bytes 1 to 3";
    QTest::newRow("receive frame 1, byte 4 not swapped")
        << true << 3
        << "Receive frame 1, COB-ID 0x181 (2.0A (11 bits))\nCAN byte 4 of 8\nPROFIBUS input byte 3\nNot swapped";
    // Offset 10 is 8 + 2, the third byte of frame 2. Its SWAP 0x02 joins CAN bytes 7 and 8, which
    // a frame of 3 bytes does not have, so the hint says that nothing is swapped and names the
    // group.
    QTest::newRow("29-bit frame whose group lies beyond Dim 3")
        << true << 10
        << "Receive frame 2, COB-ID 0x18FF0001 (2.0B (29 bits))\nCAN byte 3 of 3\nPROFIBUS input byte 10\nNot swapped\n"
           "The swap group of CAN bytes 7 to 8 reaches beyond the Dimension of the frame";
    // Offset 11 is 8 + 3 + 0, the first byte of row 4. The empty row 3 takes no offset but keeps
    // its number.
    QTest::newRow("after a frame of Dim 0")
        << true << 11
        << "Receive frame 4, COB-ID 0x281 (2.0A (11 bits))\nCAN byte 1 of 2\nPROFIBUS input byte 11\nNot swapped";
    // Outputs have offsets of their own, starting again at 0.
    QTest::newRow("transmit frame")
        << false << 1
        << "Transmit frame 1, COB-ID 0x201 (2.0A (11 bits))\nCAN byte 2 of 4\nPROFIBUS output byte 1\n"
           "Swap group: CAN bytes 1 to 2";
  }

  void Hovering_A_Byte_Names_Frame_Byte_And_Swap_Group() {
    QFETCH(bool, inputs);
    QFETCH(int, offset);
    QFETCH(QString, hint);
    Make_Configuration();
    window_->Show_IO_Map(window_.get());
    QVERIFY(QTest::qWaitForWindowExposed(&Map()));
    IO_Map_View& view = inputs ? Map().Inputs() : Map().Outputs();
    const QPoint at = view.Cell_Rect(offset).center();
    // The tooltip event is made by hand, so there is no waiting for the hover delay. sendEvent
    // returns after the view has handled it, and the text can be read at once.
    QHelpEvent hover(QEvent::ToolTip, at, view.mapToGlobal(at));
    QApplication::sendEvent(&view, &hover);
    QCOMPARE(QToolTip::text(), hint);
    // Between the cells there is nothing to tell.
    QCOMPARE(view.Hint_At(view.Cell_Rect(offset).topLeft() - QPoint(0, 3)), QString());
  }

  // From a frame window the map opens beside it, belonging to it so that
  // both can be used; a save there rebuilds the map, unsaved edits do not.
  void Frame_Windows_Open_It_And_Their_Saves_Rebuild_It_data() {
    QTest::addColumn<bool>("transmit");
    QTest::newRow("receive") << false;
    QTest::newRow("transmit") << true;
  }

  void Frame_Windows_Open_It_And_Their_Saves_Rebuild_It() {
    QFETCH(bool, transmit);
    Make_Configuration();
    // Both start with values that fail the checks below, in case the code in the dialog is never
    // reached.
    int length_before_save = -1;
    bool beside = false;
    // Must be set up before the button is clicked: the frame window is modal, and the click
    // returns only after it has closed.
    When_Modal<Frame_Table_Window> edit([&](Frame_Table_Window& dialog) {
      QVERIFY(dialog.Btn_Map->isVisible());
      QCOMPARE(dialog.Btn_Map->text(), QStringLiteral("PROFIBUS Map"));
      dialog.Btn_Map->click();
      beside = Map().isVisible() && Map().parentWidget() == &dialog &&
               Map().windowHandle()->transientParent() == dialog.windowHandle();
      Frame_Table_Model& model = dialog.Model();
      // Column 3 is Dim, and rows count from 1. Frame 1 is cut down to one byte.
      QVERIFY(model.setData(model.Index_Of({1, 3}), QStringLiteral("1"), Qt::EditRole));
      // The editor refuses the hand-made Dim 0.
      if (!transmit) QVERIFY(model.setData(model.Index_Of({3, 3}), QStringLiteral("2"), Qt::EditRole));
      // Taken between the edit and OK, while the files still hold the old frames: the map must
      // still show 4 or 13 bytes.
      length_before_save = (transmit ? Map().Outputs() : Map().Inputs()).Area().length;
      dialog.Btn_OK->click();
    });
    if (transmit) {
      Child<QPushButton>(*window_, "Btn_CAN_Send_Frame")->click();
    } else {
      Child<QPushButton>(*window_, "Btn_CAN_Rec_Frame")->click();
    }
    QVERIFY(edit.seen);
    QVERIFY(beside);
    QVERIFY2(workspace_->messages.errors.isEmpty(), qPrintable(workspace_->messages.errors.join(QLatin1Char('\n'))));
    QCOMPARE(length_before_save, transmit ? 4 : 13);
    // After the save, transmit has its single frame of 1 byte, and receive has 1 + 3 + 2 + 2 = 8
    // bytes.
    QCOMPARE((transmit ? Map().Outputs() : Map().Inputs()).Area().length, transmit ? 1 : 8);
    // The map belonged to the frame window, and must stay open when that one closes.
    QVERIFY(Map().isVisible());
  }

  void A_Broken_File_Is_Named_In_The_Window() {
    Make_Configuration();
    // The XML breaks off inside a tag, so it cannot be parsed.
    Write_Text_File(workspace_->state.File_CAN_Send_Frames, "<Transmit_Frames><row");
    window_->Show_IO_Map(window_.get());
    // The failure is told in the map window itself, without a message box.
    QVERIFY(workspace_->messages.errors.isEmpty());
    QVERIFY(Child<QLabel>(Map(), "L_Map_Error")->isVisible());
    QVERIFY(Label("L_Map_Error").contains(QStringLiteral("CAN_Send_Frames.xml")));
    // Plain text keeps a message that quotes a path or a tag from being read as markup.
    QCOMPARE(Child<QLabel>(Map(), "L_Map_Error")->textFormat(), Qt::PlainText);
    QCOMPARE(Map().Outputs().Area().length, 0);
  }

  void Opening_No_Configuration_Closes_It_And_Language_Recaptions_It() {
    Make_Configuration();
    window_->Show_IO_Map(window_.get());
    Write_Text_File(workspace_->state.Dir_Language / "Deutsch.lng",
                    "STR0470 = PROFIBUS-E/A-Abbild\r\nSTR0474 = Eingangslänge: {0} Byte\r\n");
    workspace_->state.Selected_Language = "Deutsch";
    Load_Language(workspace_->texts, workspace_->state.Dir_Language, workspace_->state.Selected_Language);
    // The options dialog is left out here: the language is stored and loaded above, and this call
    // passes the new texts on to the windows, the open map included.
    window_->Change_Language();
    QCOMPARE(Map().windowTitle(), QStringLiteral("PROFIBUS-E/A-Abbild"));
    // The {0} in the text is replaced by the length, so a translation can put the number where its
    // grammar needs it.
    QCOMPARE(Label("L_Input_Length"), QStringLiteral("Eingangslänge: 13 Byte"));

    // With the only configuration gone from disk, the dialog has nothing to offer. Accepting it
    // opens none, and a map left on screen would show frames that belong to nothing.
    std::filesystem::remove_all(workspace_->state.Dir_Projects / "Line 1");
    When_Modal<TFOpenConf> open([](TFOpenConf& dialog) { dialog.accept(); });
    Child<QPushButton>(*window_, "Btn_Open")->click();
    QVERIFY(open.seen);
    QVERIFY(!Map().isVisible());
  }
};

// Creates the QApplication before the first window and runs the slots. The .moc file is included
// because the Q_OBJECT class above has no header.
QTEST_MAIN(IO_Map_Window_Test)
#include "io_map_window_test.moc"
