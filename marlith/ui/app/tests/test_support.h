#pragma once
// Shared pieces of the window tests: a temporary workspace run through the
// real start-up, a recording updater starter, and a way to act on a modal
// dialog while exec() holds the test.
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ui/message_service.h"
#include "marlith/model/table_helpers.h"
#include "marlith/texts/text_table.h"
#include "marlith/ui/app/main_window.h"
#include "marlith/ui/app/program_starter.h"
#include "marlith/workspace/startup.h"

namespace marlith::ui::testing {

// Records each start. The "updater" ends with `outcome` as soon as the
// event loop runs, or, with `end_at_once` false, when the test calls End.
class Recording_Starter final : public Program_Starter {
 public:
  common::Result<Updater_Run*> Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                     const std::vector<std::string>& environment) override {
    programs.push_back(program);
    calls.push_back(arguments);
    environments.push_back(environment);
    if (outcome.kind == Updater_Outcome::Kind::Not_Started) return common::Error{outcome.reason};
    auto* run = new Updater_Run;
    last_run = run;
    if (end_at_once) QTimer::singleShot(0, run, [this] { End(outcome); });
    return run;
  }
  // Ends the run started last.
  void End(const Updater_Outcome& how) {
    if (!last_run) return;
    Updater_Run* run = last_run;
    last_run = nullptr;
    emit run->Ended(how);
    run->deleteLater();
  }
  std::vector<std::filesystem::path> programs;
  std::vector<std::vector<std::string>> calls;
  std::vector<std::vector<std::string>> environments;
  // How the "updater" ends.
  Updater_Outcome outcome;
  bool end_at_once = true;
  QPointer<Updater_Run> last_run;
};

inline void Write_Text_File(const std::filesystem::path& file, const std::string& bytes) {
  QFile out(QString::fromStdString(file.string()));
  if (!out.open(QIODevice::WriteOnly)) qFatal("cannot write %s", file.string().c_str());
  out.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

inline std::string Read_Text_File(const std::filesystem::path& file) {
  QFile in(QString::fromStdString(file.string()));
  if (!in.open(QIODevice::ReadOnly)) return {};
  return in.readAll().toStdString();
}

// A workspace in a temporary folder, started like the real program.
struct Workspace {
  QTemporaryDir folder;
  std::filesystem::path root = folder.path().toStdString();
  Workspace_State state;
  Text_Table texts;
  Row_Clipboard clipboard;
  common::ui::Recording_Message_Service messages;
  Startup_Result startup;

  void Start() { startup = Run_Startup_In(state, texts, root, root, {}); }
  App_Context Context() { return {state, texts, clipboard, messages}; }
  QString Text(int index) const { return QString::fromStdString(texts[index]); }

  // The main window on this workspace, with a starter that only records.
  std::unique_ptr<TFMarlithFirmWare> Main_Window() {
    App_Services services;
    services.starter = std::make_shared<Recording_Starter>();
    return std::make_unique<TFMarlithFirmWare>(Context(), services, startup);
  }
};

// Acts on the first modal dialog of type Dialog that opens, then closes it
// if `act` did not; exec() would otherwise hold the test. A dialog of that
// type that never opens leaves `seen` false.
template <typename Dialog>
class When_Modal {
 public:
  explicit When_Modal(std::function<void(Dialog&)> act) : act_(std::move(act)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      poll_.stop();
      seen = true;
      act_(*dialog);
      // A failed check inside `act` returns early; the test must not hang
      // on a dialog left open.
      if (dialog->isVisible()) dialog->reject();
    });
    poll_.start(5);
  }
  bool seen = false;

 private:
  std::function<void(Dialog&)> act_;
  QTimer poll_;
};

template <typename Widget>
Widget* Child(QWidget& parent, const char* name) {
  auto* child = parent.findChild<Widget*>(QLatin1String(name));
  if (!child) qFatal("no child %s", name);
  return child;
}

}  // namespace marlith::ui::testing
