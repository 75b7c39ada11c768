#pragma once
// The pieces both programs' windows are built from: the title strip at the
// top (the software code in large grey letters, a bold description line
// below it), the OK and Cancel row, plain-text labels, the dialog font and
// the placing on the screen.
#include <QLabel>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLayout;
class QPushButton;
class QVBoxLayout;

namespace common::ui {

struct Title_Panel {
  QWidget* panel = nullptr;
  QLabel* L_SW_Code = nullptr;
  QLabel* L_SW_Desc = nullptr;
  // The column of the two labels (see Add_Title_Line).
  QVBoxLayout* labels = nullptr;
  // The whole strip, for buttons to the right of the labels.
  QHBoxLayout* row = nullptr;
};

// A `height` of 0 lets the strip take the height of its lines.
Title_Panel Make_Title_Panel(QWidget* parent, int height = 0);

// A further line below the two labels.
void Add_Title_Line(Title_Panel& strip, QWidget* line);

// Labels that may carry language-file, configuration or port text are never
// interpreted as rich text. The name lets tests find the control.
QLabel* Named_Label(QWidget* parent, const char* name);
QLabel* Plain_Label(QWidget* parent);

// Buttons that never act on Enter by themselves: Enter belongs to the
// control that has the focus (a table moves between cells with it).
void No_Default_Button(QAbstractButton* button);

// The OK and Cancel buttons of a dialog, right-aligned in their row. OK is
// the default button unless `ok_is_default` is false; Cancel never is.
struct OK_Cancel_Row {
  QPushButton* Btn_OK = nullptr;
  QPushButton* Btn_Cancel = nullptr;
  QHBoxLayout* row = nullptr;
};

OK_Cancel_Row Make_OK_Cancel_Row(QWidget* parent, int side_margin, bool ok_is_default);

// Lays a window out as its title panel on top, the body, and the button row
// at the foot, edge to edge. Returns the window's layout.
QVBoxLayout* Stack_Dialog(QWidget* dialog, const Title_Panel& title, QLayout* body, int body_stretch,
                          QLayout* buttons);

// The windows' 8-point Verdana, or the nearest sans-serif the desktop has.
void Use_Verdana_8(QWidget& window);

// Centres a shown window's frame on the screen it is on.
void Centre_On_Screen(QWidget& window);

}  // namespace common::ui
