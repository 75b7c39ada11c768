#pragma once
// Saves windows as PNG pictures for review, on whatever platform Qt runs on
// (the offscreen one in scripts). Both programs' render tools use it.
#include <QDir>

class QWidget;

namespace common::ui {

class Window_Renderer {
 public:
  // Takes the output folder, the only argument, and creates it. Prints the
  // usage or the error and returns false when it cannot be used; Exit_Code
  // then tells why.
  bool Open(int argc, char* argv[], const char* program);
  // Shows the window, lets it lay itself out, and saves it under file_name.
  void Save(QWidget& window, const char* file_name);
  // 0 when every picture was saved, 1 on a failure, 2 on a usage error.
  int Exit_Code() const { return exit_code_; }

 private:
  QDir out_;
  int exit_code_ = 0;
};

}  // namespace common::ui
