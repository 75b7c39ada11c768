#pragma once
// The controls of the updater's window, made with the window's names (tests
// and the renderer find them by name) and the look they share.
#include <QString>
#include <QStyle>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace busflash::ui {

// Shows its text as it is: port names and file names are no markup.
QLabel* Make_Label(QWidget* parent, const char* name, const QString& text = {});
// A push button with a picture from the desktop's theme, or `picture`.
QPushButton* Make_Button(QWidget* parent, const char* name, const char* caption, QStyle::StandardPixmap picture,
                         const char* theme_icon);
QComboBox* Make_List(QWidget* parent, const char* name, bool editable);
QGroupBox* Make_Group(QWidget* parent, const char* name, const char* caption);

}  // namespace busflash::ui
