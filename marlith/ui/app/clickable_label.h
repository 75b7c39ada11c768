#pragma once
// A label that reacts to a click: the configurator's link labels, the flag
// pictures of the language page and the About picture. The text is always
// plain text, since it may come from a language file.
#include <QLabel>
#include <string>

namespace marlith::ui {

class Clickable_Label : public QLabel {
  Q_OBJECT

 public:
  explicit Clickable_Label(QWidget* parent = nullptr);

  // Underlined in the link colour with a hand pointer, or a plain label.
  void Set_Link_Style(bool link);
  bool Is_Link() const { return link_; }

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool link_ = false;
};

// Opens a web address with the desktop's default handler.
void Open_Web_Address(const std::string& address);

}  // namespace marlith::ui
