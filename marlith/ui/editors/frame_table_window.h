#pragma once
// The twin frame windows: the receive and the transmit CAN frame lists as
// tables of 30 rows, with the row operations, Create SWAP and the confirm
// that checks and writes the list.
#include <QDialog>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "common/ui/message_service.h"
#include "marlith/model/frame_lists.h"
#include "marlith/model/table_helpers.h"
#include "marlith/model/typed_frames.h"
#include "marlith/texts/text_table.h"
#include "marlith/ui/editors/file_guard.h"
#include "marlith/ui/editors/frame_columns.h"
#include "marlith/ui/editors/frame_grid.h"
#include "marlith/ui/editors/frame_table_model.h"
#include "marlith/workspace/workspace_state.h"

class QLabel;
class QPushButton;

namespace marlith::ui {

class TFCAN_Bytes_SWAP;

// A list as a window loads it: the table and how many rows the file holds.
struct Loaded_Frame_Table {
  Cell_Table table;
  int file_rows = 0;
};

// What tells the two windows apart; everything else they share.
struct Frame_Table_Kind {
  // Caption; the other captions and the button hints follow at fixed offsets.
  int first_text;
  // The grid's control name.
  const char* grid_name;
  Frame_List_Texts list_texts;
  int client_width;
  std::span<const Column_Description> columns;
  std::span<const Column_Group> groups;
  std::filesystem::path Workspace_State::*file;
  common::Result<Loaded_Frame_Table> (*load)(const std::filesystem::path& file, const Text_Table& texts);
  Cell_Table (*blank)(const Text_Table& texts);
  std::optional<std::string> (*check)(const Cell_Table& table, const Text_Table& texts);
  bool (*rows_after_blank)(const Cell_Table& table);
  common::Status (*write)(const std::filesystem::path& file, const Cell_Table& table);
  std::vector<std::string> (*warnings)(const Cell_Table& table, const Text_Table& texts);
  void (*new_row_defaults)(Cell_Table& table, int row);
  bool transmit;
  // A frame from elsewhere (a CAN database) as the cells of a row.
  std::vector<std::string> (*typed_cells)(const Typed_Frame& frame);
};

extern const Frame_Table_Kind kReceiveKind;
extern const Frame_Table_Kind kTransmitKind;

inline constexpr int kFrameWindowHeight = 337;

// The question before a save that drops rows of a file longer than the
// table.
QString Dropped_File_Rows_Question(int file_rows, const Text_Table& texts);

class Frame_Table_Window : public QDialog {
  Q_OBJECT

 public:
  Frame_Table_Window(const Frame_Table_Kind& kind, Workspace_State& state, const Text_Table& texts,
                     common::ui::Message_Service& messages, Row_Clipboard& clipboard,
                     TFCAN_Bytes_SWAP& bytes_swap, QWidget* parent = nullptr);

  // Captions, column headers and header hints; cell contents stay.
  void Set_Lang();

  // Every showing starts from the file; a row copied earlier cannot be pasted.
  // A file that cannot be read keeps the window closed, or, with the user's
  // consent and a copy of it kept, opens it with an empty list.
  void setVisible(bool visible) override;
  int exec() override;
  // Cancel, Escape and the title-bar close box: asks before edits are lost.
  void reject() override;
  // Something was edited since the list was loaded.
  bool Is_Change() const;

  // What the PROFIBUS Map button opens, beside this window; without one the
  // button is hidden.
  void Set_Map_Opener(std::function<void(QWidget*)> open_map);

  // What "Browse..." of the import dialog asks with; a file dialog unless
  // set.
  void Set_File_Chooser(std::function<QString(QWidget*)> choose_file) { choose_file_ = std::move(choose_file); }

  // The rows become these frames, the rest blank; asks first when the table
  // holds anything. Whether they were put in.
  bool Import_Frames(const std::vector<Typed_Frame>& frames);

  const Cell_Table& Table() const { return model_.Table(); }
  Frame_Table_Model& Model() { return model_; }
  // The hint of each data column, entry 0 for column 1.
  const QStringList& Hints() const { return hints_; }
  bool Do_Copy() const { return do_copy_; }

  QLabel* L_SW_Code;
  QLabel* L_SW_Desc;
  // The frame table: ACG_CAN_Receive or ACG_CAN_Transmit by control name.
  Frame_Grid* ACG;
  QPushButton* Btn_OK;
  QPushButton* Btn_Cancel;
  QPushButton* Btn_DelRow;
  QPushButton* Btn_InsRow;
  QPushButton* Btn_CopyRow;
  QPushButton* Btn_PasteRow;
  QPushButton* Btn_CreateSWAP;
  QPushButton* Btn_Map;
  QPushButton* Btn_ImportDbc;

 signals:
  // The list was written to its file.
  void Saved();

 private:
  void FormShow();
  void Btn_OKClick();
  void Btn_DelRowClick();
  void Btn_InsRowClick();
  void Btn_CopyRowClick();
  void Btn_PasteRowClick();
  void Btn_CreateSWAPClick();
  void Btn_ImportDbcClick();
  void ACG_DblClickCell(int row, int column);
  // The current data row, 0 when no cell is current.
  int Current_Row() const;

  const Frame_Table_Kind& kind_;
  Workspace_State& state_;
  const Text_Table& texts_;
  common::ui::Message_Service& messages_;
  Row_Clipboard& clipboard_;
  TFCAN_Bytes_SWAP& bytes_swap_;
  Frame_Table_Model model_;
  QStringList hints_;
  std::function<void(QWidget*)> open_map_;
  std::function<QString(QWidget*)> choose_file_;
  bool do_copy_ = false;
  int file_rows_ = 0;
  // The list as loaded, to tell whether anything changed.
  Cell_Table loaded_;
  Edited_File_Gate file_gate_;
};

// The receive list, "CAN_Rec_Frames.xml".
class TFReceiveCAN : public Frame_Table_Window {
  Q_OBJECT

 public:
  TFReceiveCAN(Workspace_State& state, const Text_Table& texts, common::ui::Message_Service& messages,
               Row_Clipboard& clipboard, TFCAN_Bytes_SWAP& bytes_swap, QWidget* parent = nullptr);
};

// The transmit list, "CAN_Send_Frames.xml".
class TFTransmitCAN : public Frame_Table_Window {
  Q_OBJECT

 public:
  TFTransmitCAN(Workspace_State& state, const Text_Table& texts, common::ui::Message_Service& messages,
                Row_Clipboard& clipboard, TFCAN_Bytes_SWAP& bytes_swap, QWidget* parent = nullptr);
};

}  // namespace marlith::ui
