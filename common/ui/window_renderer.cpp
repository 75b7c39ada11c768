/*
 * Open takes the output folder, then each Save shows a window, grabs its picture and writes it
 * there, noting a failure in exit_code_, which a later success does not reset.
 */
#include "common/ui/window_renderer.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>

namespace common::ui {

bool Window_Renderer::Open(int argc, char* argv[], const char* program) {
  // argc counts the program name too, so 2 means exactly one argument.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", program);
    exit_code_ = 2;
    return false;
  }
  out_ = QDir(QString::fromLocal8Bit(argv[1]));
  // mkpath also succeeds when the folder already exists.
  if (!QDir().mkpath(out_.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    exit_code_ = 1;
    return false;
  }
  return true;
}

void Window_Renderer::Save(QWidget& window, const char* file_name) {
  window.show();
  // Two rounds: the first lays the window out, the second paints the result.
  QApplication::processEvents();
  QApplication::processEvents();
  const QString path = out_.filePath(QLatin1String(file_name));
  if (!window.grab().save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    exit_code_ = 1;
  } else {
    std::printf("%s\n", qPrintable(path));
  }
}

}  // namespace common::ui
