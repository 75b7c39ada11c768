#pragma once
// The byte-swap editor: shows for each of a frame's eight data bytes what a
// swap code makes of it, and builds the code with one toggle per byte.
#include <QDialog>
#include <array>
#include <cstdint>

#include "common/ui/message_service.h"
#include "marlith/model/byte_swap.h"
#include "marlith/texts/text_table.h"
#include "marlith/workspace/workspace_state.h"

class QLabel;
class QPushButton;

namespace marlith::ui {

class TFCAN_Bytes_SWAP : public QDialog {
  Q_OBJECT

 public:
  // The editor reports nothing itself; the message service is taken only so
  // that every editor is built the same way.
  TFCAN_Bytes_SWAP(Workspace_State& state, const Text_Table& texts, common::ui::Message_Service& messages,
                   QWidget* parent = nullptr);

  void Set_Lang();

  // Set before the window is shown; read after it closed with OK.
  std::uint8_t Value() const { return value_; }
  void Set_Value(std::uint8_t value);

  void setVisible(bool visible) override;

  QLabel* L_SW_Code;
  QLabel* L_SW_Desc;
  QLabel* Label17;  // "SWAP VALUE : "
  QLabel* Label18;  // the code
  std::array<QLabel*, kSwapBytes> Byte_Labels{};          // Label1 .. Label8
  std::array<QLabel*, kSwapBytes> Role_Labels{};          // Label9 .. Label16
  std::array<QPushButton*, kSwapBytes> SpeedButtons{};    // SpeedButton1 .. SpeedButton8
  QPushButton* Btn_OK;
  QPushButton* Btn_Cancel;

 private:
  void FormShow();
  void Refresh_Label();
  void SpeedBtnClick(int byte, bool pressed);

  const Text_Table& texts_;
  std::uint8_t value_ = 0;
};

}  // namespace marlith::ui
