#pragma once
// Small pieces every editor window uses to put texts of the text table and
// of configuration files on screen.
#include <QString>
#include <string>

#include "marlith/texts/text_table.h"

class QAbstractButton;
class QLabel;
class QWidget;

namespace marlith::ui {

// Text table and core texts are UTF-8.
QString To_Q(const std::string& text);
std::string From_Q(const QString& text);
QString Text_Of(const Text_Table& texts, int index);
// A hint (tool tip) of the text table, shown as plain text even when a
// language file puts something that looks like markup into it.
QString Hint_Of(const Text_Table& texts, int index);

// Labels that may carry language-file or configuration text are never
// interpreted as rich text.
QLabel* Plain_Label(QWidget* parent);

// The title strip every editor shows at its top: the software code in large
// type and the window's description beside it.
QWidget* Title_Strip(QWidget* parent, QLabel* sw_code, QLabel* sw_desc);

// Buttons of the editors never act on Enter by themselves: Enter belongs to
// the control that has the focus (a table moves between cells with it).
void No_Default_Button(QAbstractButton* button);

}  // namespace marlith::ui
