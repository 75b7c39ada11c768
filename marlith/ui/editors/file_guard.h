#pragma once
// What the editors share about the file they edit: a file that exists but
// cannot be read is never written over unasked, and edits are not dropped
// without a question.
#include <QString>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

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

// A read failure of configuration files as the user's language words it:
// the first of `files` that cannot be read as XML, named with why (an
// unreadable one in the system's words); nothing when none of them fails
// that way, and the caller shows its own message.
std::optional<QString> Unreadable_File_Text(std::initializer_list<std::filesystem::path> files,
                                            const Text_Table& texts);

// What an editor asks before each showing, by exec() or by show(): the
// file is looked at once per showing, and a refusal keeps the editor closed.
class Edited_File_Gate {
 public:
  // `check` looks at the file (Check_Edited_File with the editor's file).
  explicit Edited_File_Gate(std::function<Edited_File()> check) : check_(std::move(check)) {}

  // From exec(), before the dialog's own loop starts (a window refused
  // from inside it would be waited for for ever); false when refused.
  bool Before_Exec();
  // From setVisible(true); false when refused: the editor stays hidden.
  bool Before_Show();
  // Whether this showing starts afresh from a damaged file; asked once.
  bool Take_Fresh_Start() { return std::exchange(fresh_start_, false); }

 private:
  bool Look();

  std::function<Edited_File()> check_;
  bool looked_ = false;
  bool fresh_start_ = false;
};

// Whether an editor may close without saving: yes when nothing changed,
// else the user's answer to text 417.
bool May_Drop_Changes(QWidget* parent, bool changed, const Text_Table& texts, common::ui::Message_Service& messages);

}  // namespace marlith::ui
