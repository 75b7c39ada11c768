#include "marlith/ui/window_texts.h"

namespace marlith::ui {

QString Text_Of(const Text_Table& texts, int index) { return To_Q(texts[index]); }

QString Hint_Of(const Text_Table& texts, int index) { return common::ui::Plain_Tool_Tip(Text_Of(texts, index)); }

}  // namespace marlith::ui
