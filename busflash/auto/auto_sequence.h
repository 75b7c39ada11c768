#pragma once
// The updater's automatic sequence: connect, find the converter, check its
// protection, write and optionally read back the firmware and the project,
// and send the converter back to its application. The window and
// busflash-cli run this same class; it reports its status rows and the
// transfer progress through callbacks and returns the outcome.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "busflash/auto/command_line.h"
#include "busflash/auto/port_argument.h"
#include "busflash/auto/status_rows.h"
#include "busflash/boot/boot_dialogue.h"
#include "busflash/boot/usb_can.h"
#include "busflash/channel/link_timing.h"
#include "common/serial/clock.h"

namespace busflash {

// The sequence's own pauses beside those of the link.
struct Auto_Timing {
  using Duration = std::chrono::microseconds;

  Link_Timing link;
  // Between the steps of the sequence: the converter finishes storing what
  // it was sent before the next request.
  Duration step_pause{std::chrono::milliseconds(500)};
  // After the firmware information block.
  Duration information_pause{std::chrono::milliseconds(1000)};
  // How often the progress is reported while a transfer runs.
  Duration progress_period{std::chrono::milliseconds(500)};

  // Every duration, the link's included, multiplied by `factor`.
  Auto_Timing Scaled(double factor) const;
};

enum class Auto_Outcome {
  kSuccess,
  // Neither the firmware nor the project write was requested; nothing ran.
  kNothingRequested,
  // The port argument names no port, the port did not open, or it failed
  // before the transfers (see message).
  kPortError,
  // The interface cannot set the bit rate asked for; nothing was sent.
  kBitRateRefused,
  kNotFound,
  kProtectionRejected,
  kFileMissing,
  // A write or read-back did not happen or did not complete: the file was
  // refused (no regular file, empty, too large), a block failed too often,
  // or the port failed.
  kTransferError,
  kReadBackMismatch,
  // Request_Stop or Abort ended the sequence.
  kStopped,
};

struct Auto_Result {
  Auto_Outcome outcome = Auto_Outcome::kSuccess;
  Status_Rows rows;
  // Enter_Boot's answer: the index the converter answered at, or -1.
  std::int32_t found_index = -1;
  bool went_to_application = false;
  // Why the outcome is not kSuccess, for the user (the port's own error text
  // for kPortError); empty when the rows say it all.
  std::string message;
};

struct Auto_Setup {
  Channel_Factories factories;             // empty: the system's ports
  common::serial::Clock* clock = nullptr;  // null: the real clock
  Auto_Timing timing;
  // Tries of one block before a transfer gives up; 0 tries without limit.
  int max_tries = 0;
};

// The progress bar's position: the share of the operation's address range
// already passed, 0 to 100 (0 when nothing has passed or the range is empty).
int Progress_Position(std::uint32_t address, std::uint32_t start_address, std::uint32_t end_address);

class Auto_Sequence {
 public:
  using Status_Callback = std::function<void(const Status_Rows& rows)>;
  using Progress_Callback = std::function<void(int position)>;
  using Search_Callback = std::function<void(const Search_Event& event)>;

  explicit Auto_Sequence(Command_Line line, Auto_Setup setup = {});
  // Stops the worker and closes the port.
  ~Auto_Sequence();
  Auto_Sequence(const Auto_Sequence&) = delete;
  Auto_Sequence& operator=(const Auto_Sequence&) = delete;

  // Called on the thread of Run_Auto_Sequence at every change of the rows
  // (Show_Auto_Status), and with the progress position 0 to 100 while a
  // transfer runs.
  void On_Status(Status_Callback callback) { on_status_ = std::move(callback); }
  void On_Progress(Progress_Callback callback) { on_progress_ = std::move(callback); }
  // Each bit rate a search tries, and each it has to pass over.
  void On_Search(Search_Callback callback) { on_search_ = std::move(callback); }

  // Runs the whole sequence once and blocks until it ends. Afterwards the
  // worker keeps the port open until this object is destroyed.
  Auto_Result Run_Auto_Sequence();

  // From any thread: the sequence ends at its next step, or within one
  // progress period of a running transfer. A converter search in progress
  // runs to its end first.
  void Request_Stop() { stop_requested_ = true; }
  // From any thread: the sequence ends at once, also in the middle of a
  // search, a pause or a block (the window is being closed).
  void Abort();

  const Command_Line& Line() const { return line_; }

 private:
  void Show_Auto_Status(int init, int firmware, int project);
  void Show_Progress(int position);
  void Pause(Auto_Timing::Duration duration);
  // Waits for the worker's operation to end, reporting progress.
  void Wait_Operation(TUSB_CAN& worker);
  bool Stopping() const { return stop_requested_.load(); }
  // Shows `code` in the row of `area`, the other rows as they are.
  void Show_Area(Area area, int code);
  // A file that is no regular file is refused before the converter is
  // touched; the row of its area says "Error".
  std::optional<std::string> Refuse_Unusable_Files();

  // The firmware or project part; the row code it ends with.
  int Write_Area(Area area, const std::string& file, bool read_back, std::uint32_t& size, std::string& message);

  Auto_Result Finish(Auto_Result result);

  Command_Line line_;
  Auto_Setup setup_;
  common::serial::Clock* clock_;
  std::mutex worker_mutex_;
  std::unique_ptr<TUSB_CAN> worker_;
  Status_Rows rows_;
  Status_Callback on_status_;
  Progress_Callback on_progress_;
  Search_Callback on_search_;
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> aborted_{false};
};

}  // namespace busflash
