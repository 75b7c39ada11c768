#pragma once
// The built-in English text table, loaded once per test program: the texts
// the configurator shows when no language file overrides them.
#include "marlith/texts/text_table.h"

namespace marlith::testing_support {

inline const Text_Table& English() {
  static const Text_Table texts = [] {
    Text_Table table;
    table.Load_Default_Texts();
    return table;
  }();
  return texts;
}

}  // namespace marlith::testing_support
