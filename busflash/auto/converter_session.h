#pragma once
// One connection to the converter, the way every user of the updater's core
// makes it: the CAN channel from the port argument, the worker that owns
// it, the open, finding the converter (at a known bit rate or by a search),
// reading and judging its protection word, and then the operations on its
// memory. Nothing is written to or read from the firmware and project areas,
// the project header or the firmware information before the protection
// word was read and accepted: those operations refuse with kNotAllowed.
//
// Each operation blocks its caller until it ends; one caller thread at a
// time. Request_Stop and Abort may be called from any thread.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "busflash/auto/bit_rate_memory.h"
#include "busflash/auto/port_argument.h"
#include "busflash/boot/boot_dialogue.h"
#include "busflash/boot/boot_protocol.h"
#include "busflash/boot/usb_can.h"
#include "busflash/channel/link_timing.h"
#include "common/result.h"
#include "common/serial/clock.h"

namespace busflash {

// The pauses of the link and those between the steps of an update.
struct Session_Timing {
  using Duration = std::chrono::microseconds;

  Link_Timing link;
  // Between the steps of an update: the converter finishes storing what it
  // was sent before the next request.
  Duration step_pause{std::chrono::milliseconds(500)};
  // After the firmware information block.
  Duration information_pause{std::chrono::milliseconds(1000)};
  // How often the progress is reported while a transfer runs.
  Duration progress_period{std::chrono::milliseconds(500)};

  // Every duration, the link's included, multiplied by `factor`.
  Session_Timing Scaled(double factor) const;
};

struct Session_Setup {
  Channel_Factories factories;             // empty: the system's ports
  common::serial::Clock* clock = nullptr;  // null: the real clock
  Session_Timing timing;
  // Tries of one block before a transfer gives up; 0 tries without limit.
  int max_tries = 0;
  // Where the bit rate found on a port is kept; a search tries it first.
  // Null: nothing is read or kept.
  std::shared_ptr<const Bit_Rate_Memory> memory;
  // The configuration's CAN bit rate: a search tries it next.
  std::optional<std::uint32_t> configured_bit_rate;
};

// What a stopped run says, and what a run refused by the converter's
// protection word says.
inline constexpr char kStoppedMessage[] = "stopped";
inline constexpr char kProtectionNotAcceptedText[] = "the converter's protection word was not accepted";

// The progress bar's position: the share of the operation's address range
// already passed, 0 to 100 (0 when nothing has passed or the range is empty).
int Progress_Position(std::uint32_t address, std::uint32_t start_address, std::uint32_t end_address);

// A search's step as the windows show it: "125000 bit/s, the last rate found
// on this port (3 more)".
std::string Search_Step_Text(const Search_Event& event);

struct Find_Result {
  enum class Outcome {
    kFound,
    kNotFound,
    // The port failed, did not open, or cannot set the bit rate: message.
    kPortError,
    kStopped,
  };
  Outcome outcome = Outcome::kNotFound;
  // kFound: the index it answered at, and that index's bit rate.
  std::int32_t index = -1;
  std::uint32_t bit_rate = 0;
  // kNotFound: what may keep the converter from answering; kPortError: the
  // port's error.
  std::string message;
};

struct Protection_Reading {
  enum class Verdict { kAccepted, kRejected, kNotRead };
  Verdict verdict = Verdict::kNotRead;
  std::uint32_t word = 0;
};

struct Project_Header {
  std::uint32_t can0_bit_rate = 0;
  std::uint32_t can1_bit_rate = 0;
  std::uint32_t board = 0;
};

// How an operation on the converter's memory ended.
enum class Memory_Outcome {
  // Written (and acknowledged), or read.
  kDone,
  kReadBackEqual,
  kReadBackDifferent,
  // The file to write does not exist.
  kFileMissing,
  // The file to write is refused: no regular file, unreadable, empty, or
  // too large for its area; or the read-back copy cannot be created.
  // Nothing was sent.
  kFileRefused,
  // A file that was read back, or that a read goes into, cannot be opened,
  // read or written.
  kFileError,
  // What the converter holds describes no area it could have come from
  // (firmware information outside the firmware area). Nothing was read.
  kOutOfArea,
  // No converter was found, or its protection word was not accepted.
  // Nothing was sent.
  kNotAllowed,
  // A block failed too often, or the converter did not acknowledge.
  kTransferFailed,
  kPortLost,
  kStopped,
};

struct Memory_Result {
  Memory_Outcome outcome = Memory_Outcome::kDone;
  // Why it is not done, in words for the user.
  std::string message;
  // A file write or read: its size in bytes.
  std::uint32_t size = 0;
  bool Done() const { return outcome == Memory_Outcome::kDone || outcome == Memory_Outcome::kReadBackEqual; }
};

struct Header_Result {
  Memory_Result result;
  Project_Header header;
};

struct Firmware_Information_Result {
  Memory_Result result;
  Firmware_Figures figures;
};

// A file written into its area, and after a firmware the firmware
// information; read back and compared when `read_back_copy` is set.
struct Area_Update {
  enum class Step { kWriting, kReading };

  // The temporary copy that the area is read back into and compared with.
  std::optional<std::filesystem::path> read_back_copy;
  // Between the write and what follows it.
  Session_Timing::Duration pause_after_write{0};
  // A step has started.
  std::function<void(Step step)> on_step;
  // The position 0 to 100 of a running transfer, every progress period.
  std::function<void(int position)> on_progress;
};

class Converter_Session {
 public:
  explicit Converter_Session(Session_Setup setup = {});
  // Stops the worker and closes the port.
  ~Converter_Session();
  Converter_Session(const Converter_Session&) = delete;
  Converter_Session& operator=(const Converter_Session&) = delete;

  // Makes the channel the port argument names, without opening it; replaces
  // an earlier connection. The error says why the argument names no port.
  [[nodiscard]] common::Status Prepare(std::string_view port_argument);
  // Why the converter cannot be looked for at the bit rate of `index` on the
  // prepared interface; nothing when it can.
  std::optional<std::string> Refusal(std::int32_t index) const;
  // Opens the prepared channel on its worker; the error is the port's own.
  // A worker whose port did not open stays, so that what is tried next
  // fails with the port's error text.
  [[nodiscard]] common::Status Open();
  // Prepare and Open.
  [[nodiscard]] common::Status Connect(std::string_view port_argument);
  // Stops the worker and closes the port; the converter is left as it is.
  // A stop or abort asked for earlier is forgotten: the next connection
  // starts afresh.
  void Close();

  // A port was chosen and its opening tried (it may have failed).
  bool Has_Port() const { return worker_ != nullptr; }
  bool Is_Open() const;
  // Why the port failed after it opened; empty while it has not.
  std::string Port_Error() const;
  // Found, and not sent to its application since.
  bool In_Boot_Loader() const { return found_.has_value(); }
  std::optional<std::int32_t> Found_Index() const { return found_; }
  // The last protection reading since the converter was found.
  const Protection_Reading& Protection() const { return protection_; }
  bool Protection_Accepted() const { return found_ && protection_.verdict == Protection_Reading::Verdict::kAccepted; }

  // Brings the converter into its boot-loader at the bit rate of `index`,
  // or searches when it is 0: first at the rate remembered for the port,
  // then at the configuration's, then in the usual order. The rate found is
  // remembered. A new find forgets the protection reading. The observer
  // hears the search's end too.
  Find_Result Find(std::int32_t index, const Search_Observer& observer = {});
  // Reads the protection word and judges it; a word that was not read
  // leaves the last reading as it was.
  Protection_Reading Read_Protection();
  // Needs a found converter only: the word itself is what protects.
  Memory_Result Write_Protection_Word(std::uint32_t word);

  Header_Result Read_Project_Header();
  Memory_Result Write_Project_Header(const Project_Header& header);
  Firmware_Information_Result Read_Firmware_Information();
  // Writes `file` into `area` (a missing file is kFileMissing, nothing
  // sent); after a firmware the firmware information; then, when asked,
  // reads the area back and compares.
  Memory_Result Update_Area(Area area, const std::filesystem::path& file, const Area_Update& update = {});
  // The 4096-byte configuration image from the project area, into `file`.
  Memory_Result Read_Project(const std::filesystem::path& file, const std::function<void(int)>& on_progress = {});
  // The firmware as its firmware information describes it, into `file`; a
  // description outside the firmware area is kOutOfArea, naming the
  // figures.
  Memory_Result Read_Firmware(const std::filesystem::path& file, const std::function<void(int)>& on_progress = {});

  // The switch to the boot-loader's bit rate and the go-to-application
  // request; needs an open port only. Afterwards the converter counts as
  // not found.
  [[nodiscard]] common::Status Go_To_Application();

  // From any thread: the running operation ends at its next step, or within
  // one progress period of a running transfer. A search in progress runs to
  // its end first.
  void Request_Stop() { stop_requested_ = true; }
  // From any thread: ends whatever runs at once, also a search, a pause or
  // a block; the connection is of no use afterwards.
  void Abort();
  bool Stopping() const { return stop_requested_.load(); }

  // The session's pauses: those of the worker's channel, which an abort
  // ends, or of the setup's clock before there is one.
  void Pause(Session_Timing::Duration duration);
  const Session_Timing& Timing() const { return setup_.timing; }

 private:
  // Stops the worker and forgets the connection, keeping a stop asked for.
  void Release();
  // What may keep the converter from answering at the rate of `index`.
  std::string Not_Found_Text(std::int32_t index) const;
  // Why an area operation may not run; nothing when it may.
  std::optional<Memory_Result> Not_Allowed() const;
  // Waits for the worker's operation, reporting its progress.
  void Wait_Operation(const std::function<void(int)>& on_progress);
  // How the worker's last operation ended.
  Memory_Result Operation_Outcome(const std::string& what) const;
  // Why a start operation did not start.
  Memory_Result Start_Failure(Start_Result started, const std::filesystem::path& file, std::uint32_t size, Area area,
                              bool reading) const;
  // One block written from memory; `pause` is the converter's time for it,
  // waited before the worker is asked whether it is done.
  Memory_Result Write_Memory(Memory_Kind kind, std::span<const std::uint8_t> data, const std::string& what,
                             Session_Timing::Duration pause = {});
  // Waits for a one-block read the worker `started`.
  Memory_Result Memory_Read(Start_Result started, const std::string& what);
  Memory_Result Write_File(Area area, const std::filesystem::path& file, const Area_Update& update);
  Memory_Result Write_Firmware_Information();
  Memory_Result Read_Back(Area area, const std::filesystem::path& file, std::uint32_t size,
                          const std::filesystem::path& copy, const Area_Update& update);
  // Reads the range into `file`, replacing it only once all of it arrived.
  Memory_Result Read_Range(std::uint32_t start, std::uint32_t size, const std::filesystem::path& file,
                           const std::string& what, const std::function<void(int)>& on_progress);

  Session_Setup setup_;
  common::serial::Clock* clock_;
  std::string port_argument_;
  std::unique_ptr<Can_Channel> prepared_;
  // Guards worker_ against Abort from another thread.
  mutable std::mutex worker_mutex_;
  std::unique_ptr<TUSB_CAN> worker_;
  std::optional<std::int32_t> found_;
  Protection_Reading protection_;
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> aborted_{false};
};

}  // namespace busflash
