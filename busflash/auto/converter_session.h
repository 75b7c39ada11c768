#pragma once
// One connection to the converter, the way every user of the updater's core
// makes it: the CAN channel from the port argument, the open, finding the
// converter (at a known bit rate or by a search), reading and judging its
// protection word, and then the operations on its memory through the
// transfer engine. Nothing is written to or read from the firmware and
// project areas, the project header or the firmware information before the
// protection word was read and accepted: those operations refuse.
//
// Each operation runs on its caller's thread and returns when it is over;
// one caller thread at a time. Request_Stop and Abort may be called from
// any thread, Request_Stop also from a signal handler.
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
#include "busflash/boot/transfer_engine.h"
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
  // From the start of the firmware information's write to the next request.
  Duration information_pause{std::chrono::milliseconds(1000)};

  // Every duration, the link's included, multiplied by `factor`.
  Session_Timing Scaled(double factor) const;
};

struct Session_Setup {
  Channel_Factories factories;             // empty: the system's ports
  common::serial::Clock* clock = nullptr;  // null: the real clock
  Session_Timing timing;
  // Tries of one block or request before it counts as failed; 0 tries
  // without limit.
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

// Where the converter answered.
struct Found_Converter {
  std::int32_t index = -1;
  std::uint32_t bit_rate = 0;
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

// A file written into its area, and after a firmware the firmware
// information; read back and compared when `read_back` is set.
struct Area_Update {
  enum class Step { kWriting, kReading };

  bool read_back = false;
  // Between the write and what follows it.
  Session_Timing::Duration pause_after_write{0};
  // A step has started.
  std::function<void(Step step)> on_step;
  // The position 0 to 100 of a running transfer, at each change.
  std::function<void(int position)> on_progress;
};

class Converter_Session {
 public:
  explicit Converter_Session(Session_Setup setup = {});
  // Closes the port.
  ~Converter_Session();
  Converter_Session(const Converter_Session&) = delete;
  Converter_Session& operator=(const Converter_Session&) = delete;

  // Makes the channel the port argument names, without opening it; replaces
  // an earlier connection. The error says why the argument names no port.
  [[nodiscard]] common::Status Prepare(std::string_view port_argument);
  // Why the converter cannot be looked for at the bit rate of `index` on the
  // prepared interface; nothing when it can.
  std::optional<std::string> Refusal(std::int32_t index) const;
  // Opens the prepared channel; the error is the port's own. A channel that
  // did not open stays, so that what is tried next fails with the port's
  // error text.
  [[nodiscard]] common::Status Open();
  // Prepare and Open.
  [[nodiscard]] common::Status Connect(std::string_view port_argument);
  // Closes the port; the converter is left as it is. A stop or abort asked
  // for earlier is forgotten: the next connection starts afresh.
  void Close();

  // A port was chosen and its opening tried (it may have failed).
  bool Has_Port() const { return open_tried_; }
  bool Is_Open() const;
  // Why the port failed after it opened; empty while it has not.
  std::string Port_Error() const;
  // Found, and not sent to its application since.
  bool In_Boot_Loader() const { return found_.has_value(); }
  std::optional<std::int32_t> Found_Index() const { return found_; }
  // The last protection reading since the converter was found.
  const Protection_Reading& Protection() const { return protection_; }
  // What to tell the user when a run ends while the converter is still in
  // its boot-loader and the write of an area began and did not complete:
  // that it is left so, and how to go on. Nothing otherwise.
  std::optional<std::string> Left_In_Boot_Loader() const;
  bool Protection_Accepted() const { return found_ && protection_.verdict == Protection_Reading::Verdict::kAccepted; }

  // Brings the converter into its boot-loader at the bit rate of `index`,
  // or searches when it is 0: first at the rate remembered for the port,
  // then at the configuration's, then in the usual order. The rate found is
  // remembered. A new find forgets the protection reading. The observer
  // hears the search's end too.
  [[nodiscard]] Update_Result<Found_Converter> Find(std::int32_t index, const Search_Observer& observer = {});
  // Reads the protection word and judges it; a word that was not read
  // leaves the last reading as it was.
  [[nodiscard]] Update_Result<Protection_Reading> Read_Protection();
  // Needs a found converter only: the word itself is what protects.
  [[nodiscard]] Update_Status Write_Protection_Word(std::uint32_t word);

  [[nodiscard]] Update_Result<Project_Header> Read_Project_Header();
  [[nodiscard]] Update_Status Write_Project_Header(const Project_Header& header);
  [[nodiscard]] Update_Result<Firmware_Figures> Read_Firmware_Information();
  // Reads `file` once and writes what it holds into `area` (a missing file
  // sends nothing); after a firmware the firmware information; then, when
  // asked, reads the area back and compares it in memory with what was
  // sent.
  [[nodiscard]] Update_Status Update_Area(Area area, const std::filesystem::path& file, const Area_Update& update = {});
  // The 4096-byte configuration image from the project area, into `file`.
  [[nodiscard]] Update_Status Read_Project(const std::filesystem::path& file,
                                           const std::function<void(int)>& on_progress = {});
  // The firmware as its firmware information describes it, into `file`; a
  // description outside the firmware area is refused, naming the figures.
  [[nodiscard]] Update_Status Read_Firmware(const std::filesystem::path& file,
                                            const std::function<void(int)>& on_progress = {});

  // The switch to the boot-loader's bit rate and the go-to-application
  // request; needs an open port only. Afterwards the converter counts as
  // not found.
  [[nodiscard]] Update_Status Go_To_Application();

  // From any thread, and from a signal handler: a running transfer ends
  // after the request it is sending, an operation at its next step. A
  // search in progress runs to its end first.
  void Request_Stop() { stop_requested_.store(true); }
  // From any thread: ends whatever runs at once, also a search, a pause or
  // a block; the connection is of no use afterwards.
  void Abort();
  bool Stopping() const { return stop_requested_.load(); }

  // The session's pauses: those of the channel, which an abort ends, or of
  // the setup's clock before there is one.
  void Pause(Session_Timing::Duration duration);
  const Session_Timing& Timing() const { return setup_.timing; }

 private:
  // Forgets the connection, keeping a stop asked for.
  void Release();
  // What may keep the converter from answering at the rate of `index`.
  std::string Not_Found_Text(std::int32_t index) const;
  // Why an area operation may not run; nothing when it may.
  std::optional<Failure> Not_Allowed() const;
  // The three 32-bit values, least significant byte first, that start the
  // project header and the firmware information; needs an accepted
  // protection word.
  Update_Result<std::array<std::uint32_t, 3>> Read_Three_Values(Memory_Word word);
  Update_Status Write_Firmware_Information(const Firmware_Figures& figures);
  // Reads the range into `file`, replacing it only once all of it arrived.
  Update_Status Read_Into_File(std::uint32_t start, std::uint32_t size, const std::filesystem::path& file,
                               std::string_view what, const std::function<void(int)>& on_progress);

  Session_Setup setup_;
  common::serial::Clock* clock_;
  std::string port_argument_;
  // Guards channel_ against Abort from another thread.
  mutable std::mutex channel_mutex_;
  std::unique_ptr<Can_Channel> channel_;
  std::unique_ptr<Transfer_Engine> engine_;
  bool open_tried_ = false;
  std::optional<std::int32_t> found_;
  Protection_Reading protection_;
  // The area whose write began on this connection and has not completed
  // since.
  std::optional<Area> unfinished_;
  // The channel's stop request.
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> aborted_{false};
};

}  // namespace busflash
