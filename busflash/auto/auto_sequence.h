#pragma once
// The updater's automatic sequence: connect, find the converter, check its
// protection, write and optionally read back the firmware and the project,
// and send the converter back to its application. A short script over a
// Converter_Session; the window and busflash-cli run this same class. It
// reports its status rows, made from the failure table, and the transfer
// progress through callbacks, and returns how it ended.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "busflash/auto/command_line.h"
#include "busflash/auto/converter_session.h"
#include "busflash/auto/status_rows.h"

namespace busflash {

// The opening every run makes, in this order: the port argument, a bit rate
// the interface cannot set (refused before the port opens), the run's own
// check `before_open` (may be empty), the open and finding the converter.
// The converter found, or why not.
Update_Result<Found_Converter> Reach_Converter(Converter_Session& session, std::string_view port_argument,
                                               std::int32_t index,
                                               const std::function<std::optional<Failure>()>& before_open,
                                               const Search_Observer& observer);

// Reads the converter's protection word and judges it. Nothing when it was
// accepted; otherwise the run was stopped, the port was lost on the way, or
// the word was not read or not accepted.
std::optional<Failure> Check_Protection(Converter_Session& session);

// The exit code of busflash-cli, and of the window started with the eight
// arguments, for a run that ended with `failure` (nothing: success).
int Exit_Code_Of(const std::optional<Failure>& failure);

struct Auto_Result {
  // Nothing when every requested step went through.
  std::optional<Failure> failure;
  Status_Rows rows;
  // Where the converter answered: the index, or -1.
  std::int32_t found_index = -1;
  bool went_to_application = false;
  // The run ended with the converter in its boot-loader and an area
  // incomplete: what to tell the user (Converter_Session::
  // Left_In_Boot_Loader).
  std::optional<std::string> left_in_boot_loader;
};

class Auto_Sequence {
 public:
  using Status_Callback = std::function<void(const Status_Rows& rows)>;
  using Progress_Callback = std::function<void(int position)>;
  using Search_Callback = std::function<void(const Search_Event& event)>;

  explicit Auto_Sequence(Command_Line line, Session_Setup setup = {});
  // Closes the port.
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

  // Runs the whole sequence once and returns when it ends. Afterwards the
  // session keeps the port open until this object is destroyed.
  Auto_Result Run_Auto_Sequence();

  // From any thread, and from a signal handler: the sequence ends after
  // the request it is sending, or at its next step. A converter search in
  // progress runs to its end first.
  void Request_Stop() { session_.Request_Stop(); }
  // From any thread: the sequence ends at once, also in the middle of a
  // search, a pause or a block.
  void Abort() { session_.Abort(); }
  // Closes the port once the sequence has ended; the converter is left as
  // it is.
  void Close() { session_.Close(); }

  const Command_Line& Line() const { return line_; }

 private:
  void Show_Auto_Status(int init, int firmware, int project);
  void Show_Progress(int position);
  // Shows `code` in the row of `area`, the other rows as they are.
  void Show_Area(Area area, int code);
  // What `failure` leaves in the rows: in the row of `area` when it ended
  // that area, in every requested row when it came before both.
  void Show_Failure(const Failure& failure, std::optional<Area> area);
  // A file that is no regular file is refused before the converter is
  // touched; the row of its area says so.
  std::optional<Failure> Refuse_Unusable_Files();
  // The firmware or project part; its row follows each step.
  Update_Status Update(Area area, const std::string& file, bool read_back);

  Command_Line line_;
  Converter_Session session_;
  Status_Rows rows_;
  Status_Callback on_status_;
  Progress_Callback on_progress_;
  Search_Callback on_search_;
};

}  // namespace busflash
