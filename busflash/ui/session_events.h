#pragma once
// What an operation with the converter reports while it runs on the job
// runner's thread and when it ends, re-emitted as signals. The windows
// connect them with Qt::QueuedConnection (Connect_Queued), so their slots
// run on the window's thread, in the order the job emitted them.
#include <QObject>
#include <optional>

#include "busflash/auto/auto_sequence.h"
#include "busflash/auto/manual_operations.h"

namespace busflash::ui {

// Where a search of the manual tool ended, and the protection word it read
// at once when the converter was found.
struct Search_Outcome {
  std::optional<Failure> failure;
  Found_Converter found;
  Protection_Reading protection;
};

class Session_Events : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Connects `signal` to `slot` of `receiver` across the threads.
  template <typename Signal, typename Receiver, typename Slot>
  void Connect_Queued(Signal signal, Receiver* receiver, Slot slot) {
    connect(this, signal, receiver, slot, Qt::QueuedConnection);
  }

 signals:
  // While it runs.
  void Rows_Changed(busflash::Status_Rows rows);
  void Progress_Changed(int position);
  void Search_Stepped(busflash::Search_Event event);
  void Step_Started(busflash::Area_Update::Step step);

  // When it ends.
  void Connected(common::Status opened);
  void Searched(busflash::ui::Search_Outcome outcome);
  void Protection_Read(busflash::Update_Result<busflash::Protection_Reading> reading);
  void Protection_Written(busflash::Update_Status written);
  void Header_Read(busflash::Update_Result<busflash::Project_Header> header);
  void Header_Written(busflash::Update_Status written);
  void Sent_To_Application(busflash::Update_Status sent);
  void Firmware_Written(busflash::Firmware_Result result);
  void Sequence_Ended(busflash::Auto_Result result);
};

}  // namespace busflash::ui
