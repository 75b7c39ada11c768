#pragma once
// Parts the application windows share: the title panel at the top (the
// software code in large grey letters, a bold description line below it)
// and named plain-text labels.
#include <QLabel>
#include <QWidget>

class QHBoxLayout;
class QLayout;
class QPushButton;
class QVBoxLayout;

namespace marlith::ui {

struct Title_Panel {
  QWidget* panel = nullptr;
  QLabel* L_SW_Code = nullptr;
  QLabel* L_SW_Desc = nullptr;
  // The column of the two labels (see Add_Title_Line).
  QVBoxLayout* labels = nullptr;
  // The whole strip, for buttons to the right of the labels.
  QHBoxLayout* row = nullptr;
};

Title_Panel Make_Title_Panel(QWidget* parent, int height);

// A further line below the two labels.
void Add_Title_Line(Title_Panel& strip, QWidget* line);

// A plain-text label with the control's name, so tests can find it.
QLabel* Named_Label(QWidget* parent, const char* name);

// The OK and Cancel buttons of a dialog, right-aligned in their row. OK is
// the default button unless `ok_is_default` is false; Cancel never is.
struct OK_Cancel_Row {
  QPushButton* Btn_OK = nullptr;
  QPushButton* Btn_Cancel = nullptr;
  QHBoxLayout* row = nullptr;
};

OK_Cancel_Row Make_OK_Cancel_Row(QWidget* parent, int side_margin, bool ok_is_default);

// Lays a dialog out as its title panel on top, the body, and the button row
// at the foot, edge to edge. Returns the dialog's layout.
QVBoxLayout* Stack_Dialog(QWidget* dialog, const Title_Panel& title, QLayout* body, int body_stretch,
                          QLayout* buttons);

}  // namespace marlith::ui
