/*
 * Looks at an XML file before an editor opens on it and turns the finding into a verdict, asking
 * the user when the file is damaged. Edited_File_Gate runs such a check for each showing and
 * remembers two things between calls: that exec() has already looked, and that the showing starts
 * afresh. Before_Exec comes ahead of Before_Show, which uses up the first look.
 */
#include "marlith/ui/editors/file_guard.h"

#include <optional>
#include <string_view>

#include "common/kept_copy.h"
#include "common/xml_file.h"
#include "marlith/ui/window_texts.h"

namespace marlith::ui {

namespace {

constexpr std::string_view kDamagedSuffix = ".damaged";

// An unreadable file is told by the problem's detail alone; a malformed one by path, detail and
// the offset of the fault.
QString Problem_Text(const std::filesystem::path& file, const common::Xml_Problem& problem, const Text_Table& texts) {
  if (problem.kind == common::Xml_Problem::Kind::kUnreadable) return To_Q(problem.detail);
  return Text_With(texts, text::kFileNotWellFormed,
                   {Path_Text(file), To_Q(problem.detail), QString::number(problem.offset)});
}

}  // namespace

std::optional<QString> Unreadable_File_Text(std::initializer_list<std::filesystem::path> files,
                                            const Text_Table& texts) {
  for (const std::filesystem::path& file : files) {
    if (const std::optional<common::Xml_Problem> problem = common::Xml_File_Problem(file)) {
      return Problem_Text(file, *problem, texts);
    }
  }
  return std::nullopt;
}

Edited_File Check_Edited_File(QWidget* parent, const std::filesystem::path& file, int fresh_start_text,
                              const Text_Table& texts, common::ui::Message_Service& messages) {
  const std::optional<common::Xml_Problem> problem = common::Xml_File_Problem(file);
  if (!problem) return Edited_File::kReadable;
  if (problem->kind == common::Xml_Problem::Kind::kUnreadable) {
    messages.Error(parent, Text_With(texts, text::kFileUnreadable, {To_Q(problem->detail)}));
    return Edited_File::kRefused;
  }
  const QString damage = Problem_Text(file, *problem, texts);
  // The name is settled before the question, so that the user reads where the copy will go; no
  // copy is made until the answer is yes.
  const common::Result<std::filesystem::path> copy_name = common::Free_Copy_Name(file, kDamagedSuffix);
  if (!copy_name) {
    messages.Error(parent, damage + QLatin1Char('\n') +
                               Text_With(texts, text::kDamagedNotKept, {To_Q(copy_name.error().message)}));
    return Edited_File::kRefused;
  }
  const QString question =
      damage + QStringLiteral("\n\n") + Text_With(texts, fresh_start_text, {Path_Text(*copy_name)});
  if (!messages.Ask(parent, question)) return Edited_File::kRefused;
  // A copy that fails refuses the editor even after a yes: a fresh start is reported only once the
  // damaged content has been kept.
  if (const common::Result<std::filesystem::path> kept = common::Keep_Copy_Beside(file, kDamagedSuffix); !kept) {
    messages.Error(parent, Text_With(texts, text::kDamagedNotKept, {To_Q(kept.error().message)}));
    return Edited_File::kRefused;
  }
  return Edited_File::kFreshStart;
}

// Each look overwrites fresh_start_, so a mark nobody took does not survive into a later showing.
bool Edited_File_Gate::Look() {
  const Edited_File verdict = check_();
  fresh_start_ = verdict == Edited_File::kFreshStart;
  return verdict != Edited_File::kRefused;
}

bool Edited_File_Gate::Before_Exec() {
  looked_ = Look();
  return looked_;
}

// With exec(), Before_Exec sets looked_ and this call clears it and returns true without a second
// question. A later plain show() finds looked_ false and looks at the file itself.
bool Edited_File_Gate::Before_Show() {
  // exec() has looked already for the showing it starts.
  if (std::exchange(looked_, false)) return true;
  return Look();
}

bool May_Drop_Changes(QWidget* parent, bool changed, const Text_Table& texts, common::ui::Message_Service& messages) {
  return !changed || messages.Ask(parent, Text_Of(texts, text::kDiscardChanges));
}

}  // namespace marlith::ui
