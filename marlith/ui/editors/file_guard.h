#pragma once
// What the editors share about the file they edit: a file that exists but
// cannot be read is never written over unasked, and edits are not dropped
// without a question.
#include <filesystem>

#include "common/ui/message_service.h"
#include "marlith/texts/text_table.h"

class QWidget;

namespace marlith::ui {

enum class Edited_File {
  kReadable,    // missing or readable: the editor loads it as ever
  kFreshStart,  // damaged; a copy is kept and the user chose to start afresh
  kRefused,     // the editor does not open; the file stays as it is
};

// Looked at before an editor opens on `file`. A file that cannot be read at
// all is named with the reason, and the editor stays closed. A damaged one
// (not well-formed XML) is named with what the parser found, and the user
// chooses: keep it (the editor stays closed), or start afresh, for which a
// copy of it is kept beside it ("….damaged") before the editor opens
// without its content. `fresh_start_text` says what the editor then shows.
Edited_File Check_Edited_File(QWidget* parent, const std::filesystem::path& file, int fresh_start_text,
                              const Text_Table& texts, common::ui::Message_Service& messages);

// Whether an editor may close without saving: yes when nothing changed,
// else the user's answer to text 417.
bool May_Drop_Changes(QWidget* parent, bool changed, const Text_Table& texts, common::ui::Message_Service& messages);

}  // namespace marlith::ui
