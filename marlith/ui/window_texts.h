#pragma once
// Texts of the text table on screen, for every configurator window, and the
// shared window helpers the windows use unqualified.
#include <QString>
#include <QStringList>

#include "common/ui/qt_text.h"
#include "common/ui/window_parts.h"
#include "marlith/texts/text_ids.h"
#include "marlith/texts/text_table.h"

namespace marlith::ui {

using common::ui::From_Q;
using common::ui::Path_Text;
using common::ui::To_Q;

using common::ui::Add_Title_Line;
using common::ui::Make_OK_Cancel_Row;
using common::ui::Make_Title_Panel;
using common::ui::Named_Label;
using common::ui::No_Default_Button;
using common::ui::OK_Cancel_Row;
using common::ui::Plain_Label;
using common::ui::Stack_Dialog;
using common::ui::Title_Panel;

QString Text_Of(const Text_Table& texts, int index);
// A text with its placeholders filled by `values` (see Fill_Text): {0},
// {1}, ... wherever the language puts them.
QString Text_With(const Text_Table& texts, int index, const QStringList& values);
// A hint (tool tip) of the text table, shown as plain text even when a
// language file puts something that looks like markup into it.
QString Hint_Of(const Text_Table& texts, int index);

// A control's caption and its hint from the text table.
template <typename Control>
void Caption_And_Hint(Control* control, const Text_Table& texts, int caption, int hint) {
  control->setText(Text_Of(texts, caption));
  control->setToolTip(Hint_Of(texts, hint));
}

}  // namespace marlith::ui
