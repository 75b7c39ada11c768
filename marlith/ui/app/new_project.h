#pragma once
// The New configuration dialog: creates an empty configuration folder and
// makes it the active configuration, or makes it from a configuration image
// read from a converter.
#include <QDialog>
#include <filesystem>
#include <functional>
#include <optional>

#include "marlith/ui/app/app_context.h"
#include "marlith/ui/window_texts.h"

class QLineEdit;
class QPushButton;

namespace marlith::ui {

class TFNew_Project : public QDialog {
  Q_OBJECT

 public:
  TFNew_Project(App_Context context, Open_File_Asker ask_open_file, QWidget* parent);

  void Set_Lang();
  void FormShow();
  // Creates the configuration named in the edit box, from the chosen image
  // file if there is one; closes with OK on success, else shows the message
  // and stays open.
  void Btn_OKClick();
  // Asks for the image file the new configuration is made from.
  void Btn_From_ImageClick();
  // Back to an empty configuration.
  void Btn_No_ImageClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Show_Image_File();

  App_Context context_;
  Open_File_Asker ask_open_file_;
  std::optional<std::filesystem::path> image_file_;
  Title_Panel title_;
  QLabel* Label1_ = nullptr;  // the prompt above the name
  QLineEdit* E_New_Proj_ = nullptr;
  QPushButton* Btn_From_Image_ = nullptr;
  QPushButton* Btn_No_Image_ = nullptr;
  QLabel* L_Image_File_ = nullptr;
  QPushButton* Btn_OK_ = nullptr;
  QPushButton* Btn_Cancel_ = nullptr;
};

}  // namespace marlith::ui
