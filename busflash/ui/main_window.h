#pragma once
// The updater's window TFMain. Without arguments it shows the manual tool;
// with the configurator's eight arguments it shows the automatic panel and
// runs its sequence once, 300 ms after it was created; with arguments that
// request nothing it keeps the manual tool's groups with the panel over
// their top part, and nothing runs. The window only places its two parts,
// starts the sequence and closes once the part it shows allows it.
#include <QTimer>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "busflash/auto/command_line.h"
#include "busflash/ui/automatic_panel.h"
#include "busflash/ui/manual_tool.h"
#include "busflash/ui/window_services.h"

namespace busflash::ui {

// Outer sizes of the manual window (frame included) and the automatic
// panel's client area.
inline constexpr int kManualWidth = 378;
inline constexpr int kManualHeight = 592;
inline constexpr int kManualHeightWithProtection = 681;
inline constexpr int kAutoClientWidth = 402;
inline constexpr int kAutoClientHeight = 162;

class TFMain : public QWidget {
  Q_OBJECT

 public:
  // `arguments` are the command line's arguments after the program name.
  TFMain(std::vector<std::string> arguments, Window_Services services, QWidget* parent = nullptr);
  ~TFMain() override;

  // Handlers, by the window's names.
  void FormCreate();
  void T_Avvio_AutoTimer();

  const Command_Line& Line() const { return line_; }
  Manual_Tool& Manual() { return *manual_; }
  Automatic_Panel& Automatic() { return *automatic_; }
  // An operation with the converter is running.
  bool Busy() const { return manual_->Busy() || automatic_->Busy(); }
  bool Port_Connected() const { return manual_->Port_Connected(); }
  bool Protection_Ok() const { return manual_->Protection_Ok(); }
  const std::optional<Auto_Result>& Sequence_Result() const { return automatic_->Sequence_Result(); }
  // What the program ends with when it was started with arguments: the
  // exit code busflash-cli gives for the same outcome (interrupted when the
  // window was closed before the sequence ended).
  int Exit_Code() const;

  bool Auto_Mode = false;

  QTimer T_Avvio_Auto;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // The window's outer size including the frame that the desktop adds.
  void Set_Outer_Size(int width, int height);
  void Apply_Outer_Size();
  // The part the user deals with: the panel while it runs an update.
  bool Showing_Panel_Only() const { return Auto_Mode && line_.Anything_Requested(); }

  std::vector<std::string> arguments_;
  Window_Services services_;
  Command_Line line_;
  QSize outer_size_;
  Manual_Tool* manual_ = nullptr;
  Automatic_Panel* automatic_ = nullptr;
};

}  // namespace busflash::ui
