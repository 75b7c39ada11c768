#include "busflash/auto/converter_session.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "busflash/boot/protection.h"
#include "busflash/channel/hex_text.h"
#include "common/atomic_file.h"
#include "common/little_endian.h"
#include "common/regular_file.h"
#include "common/updater_contract.h"

namespace busflash {
namespace {

Failure Stopped() { return {Failure_Kind::kStopped, kStoppedMessage}; }

// Reports a transfer's position to `on_progress` each time it changes.
Progress_Observer Position_Observer(const std::function<void(int)>& on_progress) {
  if (!on_progress) return {};
  return [&on_progress, last = -1](const Transfer_Progress& progress) mutable {
    const int position = Progress_Position(progress.address, progress.start, progress.end);
    if (position == last) return;
    last = position;
    on_progress(position);
  };
}

// Where `read` first differs from `sent`, for the message of a read-back
// that differs.
std::string First_Difference(std::uint32_t start, const std::string& sent, const std::vector<std::uint8_t>& read) {
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const auto wrote = static_cast<std::uint8_t>(sent[i]);
    if (read[i] != wrote) {
      return " at " + Hex_Address(start + static_cast<std::uint32_t>(i)) + " (written 0x" + Hex_Text(wrote, 2) +
             ", read 0x" + Hex_Text(read[i], 2) + ")";
    }
  }
  return {};
}

}  // namespace

Session_Timing Session_Timing::Scaled(double factor) const {
  auto scale = [factor](Duration d) {
    return Duration(static_cast<Duration::rep>(static_cast<double>(d.count()) * factor));
  };
  Session_Timing t = *this;
  t.link = link.Scaled(factor);
  t.step_pause = scale(step_pause);
  t.information_pause = scale(information_pause);
  return t;
}

int Progress_Position(std::uint32_t address, std::uint32_t start_address, std::uint32_t end_address) {
  const std::uint32_t passed = address - start_address;
  const std::uint32_t range = end_address - start_address;
  if (passed == 0 || range == 0) return 0;
  // The last block starts at the end address, so the address passes the
  // range's end; a bar shows at most 100.
  return static_cast<int>(std::min<std::uint64_t>(100, std::uint64_t{passed} * 100 / range));
}

std::string Search_Step_Text(const Search_Event& event) {
  const std::string_view why = Search_Reason_Text(event.why);
  return std::to_string(event.bit_rate) + " bit/s" + (why.empty() ? "" : ", " + std::string(why)) + " (" +
         std::to_string(event.remaining) + " more)";
}

Converter_Session::Converter_Session(Session_Setup setup)
    : setup_(std::move(setup)), clock_(setup_.clock != nullptr ? setup_.clock : &common::serial::Real_Clock()) {}

Converter_Session::~Converter_Session() { Close(); }

common::Status Converter_Session::Prepare(std::string_view port_argument) {
  // A stop asked for before the run got here still holds: only Close
  // forgets it.
  Release();
  common::Result<std::unique_ptr<Can_Channel>> channel =
      Channel_For(port_argument, setup_.factories, Channel_Setup{setup_.clock, setup_.timing.link, &stop_requested_});
  if (!channel) return channel.error();
  {
    std::lock_guard lock(channel_mutex_);
    channel_ = std::move(*channel);
    if (aborted_) channel_->Stop();
  }
  engine_ = std::make_unique<Transfer_Engine>(*channel_, setup_.max_tries);
  port_argument_ = port_argument;
  return common::Status::Ok();
}

std::optional<std::string> Converter_Session::Refusal(std::int32_t index) const {
  if (!channel_) return std::nullopt;
  return Boot_Dialogue(*channel_).Refusal(index);
}

common::Status Converter_Session::Open() {
  if (!channel_) return common::Error{"no port chosen"};
  open_tried_ = true;
  // Lets the adapter's USB device settle first.
  channel_->Clock().Sleep(channel_->Timing().open_delay);
  const common::serial::Open_Status opened = channel_->Open();
  if (Stopping()) return common::Error{std::string(kStoppedText)};
  if (!opened.ok()) return common::Error{opened.message};
  return common::Status::Ok();
}

common::Status Converter_Session::Connect(std::string_view port_argument) {
  if (common::Status prepared = Prepare(port_argument); !prepared) return prepared;
  return Open();
}

void Converter_Session::Close() {
  Release();
  stop_requested_ = false;
  aborted_ = false;
}

void Converter_Session::Release() {
  std::unique_ptr<Can_Channel> channel;
  {
    std::lock_guard lock(channel_mutex_);
    channel = std::move(channel_);
  }
  engine_.reset();
  if (channel) channel->Close();
  open_tried_ = false;
  found_.reset();
  protection_ = {};
  unfinished_.reset();
}

bool Converter_Session::Is_Open() const { return channel_ && channel_->Is_Open(); }

std::string Converter_Session::Port_Error() const {
  return channel_ && channel_->Port_Failed() ? channel_->Port_Error() : std::string();
}

std::optional<std::string> Converter_Session::Left_In_Boot_Loader() const {
  if (!found_ || !unfinished_) return std::nullopt;
  const std::string what = *unfinished_ == Area::kFirmware ? "firmware" : "configuration";
  return "the converter is left in its boot-loader with its " + what +
         " incomplete: run the update again, or send it back to its application with: " +
         std::string(common::updater::kCliProgram) + " go-to-application " + port_argument_ + " " +
         std::to_string(*found_);
}

void Converter_Session::Abort() {
  aborted_ = true;
  stop_requested_ = true;
  std::lock_guard lock(channel_mutex_);
  if (channel_) channel_->Stop();
}

void Converter_Session::Pause(Session_Timing::Duration duration) {
  // The channel's clock: an abort ends the pause at once.
  if (channel_) {
    channel_->Clock().Sleep(duration);
  } else {
    clock_->Sleep(duration);
  }
}

Update_Result<Found_Converter> Converter_Session::Find(std::int32_t index, const Search_Observer& observer) {
  found_.reset();
  protection_ = {};
  if (!channel_) return Failure{Failure_Kind::kPort, "no port chosen"};
  if (std::optional<std::string> refusal = Refusal(index)) return Failure{Failure_Kind::kBitRateRefused, *refusal};
  std::vector<Search_Hint> hints;
  if (index == common::updater::kSearchIndex) {
    const std::optional<std::uint32_t> remembered =
        setup_.memory ? setup_.memory->Recall(port_argument_) : std::nullopt;
    for (const auto& [rate, reason] : {std::pair{remembered, Search_Reason::kRemembered},
                                       std::pair{setup_.configured_bit_rate, Search_Reason::kConfigured}}) {
      const std::optional<std::int32_t> at = rate ? Search_Index_Of(*rate) : std::nullopt;
      if (at) hints.push_back({*at, reason});
    }
  }
  const common::Result<std::int32_t> found = Boot_Dialogue(*channel_).Enter_Boot(index, observer, hints);
  if (observer) observer({Search_Event::Kind::kEnded, found ? *found : -1, 0, 0, {}, Search_Reason::kInOrder});
  if (Stopping()) return Stopped();
  if (!found) return Failure{Failure_Kind::kPort, found.error().message};
  if (*found <= 0) return Failure{Failure_Kind::kNotFound, Not_Found_Text(index)};
  found_ = *found;
  const Found_Converter converter{*found, Bit_Rate_Of_Index(*found)};
  if (setup_.memory) {
    // Only a search goes faster for it; the update goes on without.
    if (common::Status kept = setup_.memory->Remember(port_argument_, converter.bit_rate);
        !kept && setup_.factories.warn) {
      setup_.factories.warn("the bit rate found is not remembered: " + kept.error().message);
    }
  }
  return converter;
}

std::string Converter_Session::Not_Found_Text(std::int32_t index) const {
  std::string text = index == common::updater::kSearchIndex
                         ? "no converter answered at any bit rate"
                         : "no converter answered at " + std::to_string(Bit_Rate_Of_Index(index)) + " bit/s";
  const std::string converter = "the converter is off, not on the bus, or at another bit rate";
  if (const std::string hint = channel_->Answer_Hint(); !hint.empty()) return text + ": " + hint;
  // An adapter that answers none of its commands may be what is silent.
  if (!channel_->Adapter_Confirmed()) {
    return text + ": either nothing answers on " + channel_->Device() + " (a wrong port, or no " +
           std::string(channel_->Kind_Name()) + " on it), or " + converter;
  }
  return text + ": " + converter;
}

Update_Result<Protection_Reading> Converter_Session::Read_Protection() {
  if (!found_) return Failure{Failure_Kind::kNotFound, "no converter was found on this connection"};
  const Update_Result<std::vector<std::uint8_t>> read = engine_->Read_Word(Memory_Word::kProtectionWord);
  if (!read) return read.error();
  // The protection word travels most significant byte first.
  const std::vector<std::uint8_t>& b = *read;
  const std::uint32_t word = static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
                             static_cast<std::uint32_t>(b[2]) << 8 | b[3];
  protection_ = {busflash::Protection_Accepted(word) ? Protection_Reading::Verdict::kAccepted
                                                     : Protection_Reading::Verdict::kRejected,
                 word};
  return protection_;
}

std::optional<Failure> Converter_Session::Not_Allowed() const {
  if (!found_) return Failure{Failure_Kind::kProtection, "no converter was found on this connection"};
  if (protection_.verdict != Protection_Reading::Verdict::kAccepted) {
    return Failure{Failure_Kind::kProtection, "the converter's protection word was not read and accepted"};
  }
  return std::nullopt;
}

Update_Status Converter_Session::Write_Protection_Word(std::uint32_t word) {
  if (!found_) return Failure{Failure_Kind::kNotFound, "no converter was found on this connection"};
  const std::array<std::uint8_t, 4> bytes = {static_cast<std::uint8_t>(word >> 24),
                                             static_cast<std::uint8_t>(word >> 16),
                                             static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
  return engine_->Write_Word(Memory_Word::kProtectionWord, bytes);
}

Update_Result<std::array<std::uint32_t, 3>> Converter_Session::Read_Three_Values(Memory_Word word) {
  if (std::optional<Failure> refused = Not_Allowed()) return *refused;
  const Update_Result<std::vector<std::uint8_t>> read = engine_->Read_Word(word);
  if (!read) return read.error();
  return std::array<std::uint32_t, 3>{common::Get_Little_Endian_32(*read, 0), common::Get_Little_Endian_32(*read, 4),
                                      common::Get_Little_Endian_32(*read, 8)};
}

Update_Result<Project_Header> Converter_Session::Read_Project_Header() {
  const Update_Result<std::array<std::uint32_t, 3>> values = Read_Three_Values(Memory_Word::kProjectHeader);
  if (!values) return values.error();
  return Project_Header{(*values)[0], (*values)[1], (*values)[2]};
}

Update_Status Converter_Session::Write_Project_Header(const Project_Header& header) {
  if (std::optional<Failure> refused = Not_Allowed()) return *refused;
  // The three values least significant byte first, then four zero bytes.
  std::array<std::uint8_t, 16> bytes{};
  common::Put_Little_Endian_32(bytes, 0, header.can0_bit_rate);
  common::Put_Little_Endian_32(bytes, 4, header.can1_bit_rate);
  common::Put_Little_Endian_32(bytes, 8, header.board);
  return engine_->Write_Word(Memory_Word::kProjectHeader, bytes);
}

Update_Result<Firmware_Figures> Converter_Session::Read_Firmware_Information() {
  const Update_Result<std::array<std::uint32_t, 3>> values = Read_Three_Values(Memory_Word::kFirmwareInformation);
  if (!values) return values.error();
  return Firmware_Figures{(*values)[0], (*values)[1], (*values)[2]};
}

Update_Status Converter_Session::Write_Firmware_Information(const Firmware_Figures& figures) {
  std::array<std::uint8_t, kFirmwareInfoSize> bytes{};
  common::Put_Little_Endian_32(bytes, 0, figures.start);
  common::Put_Little_Endian_32(bytes, 4, figures.end);
  common::Put_Little_Endian_32(bytes, 8, figures.byte_sum);
  // The converter stores the information before it takes the next request:
  // the pause runs from the start of the write, whatever its reply did.
  const auto began = channel_->Clock().Now();
  Update_Status written = engine_->Write_Word(Memory_Word::kFirmwareInformation, bytes);
  Pause(setup_.timing.information_pause - (channel_->Clock().Now() - began));
  return written;
}

Update_Status Converter_Session::Update_Area(Area area, const std::filesystem::path& file, const Area_Update& update) {
  if (std::optional<Failure> refused = Not_Allowed()) return *refused;
  std::error_code ec;
  // A missing file keeps its place in an update: its row says so when its
  // turn comes.
  if (!std::filesystem::exists(file, ec)) {
    return Failure{Failure_Kind::kFileMissing, std::string(Area_Name(area)) + " file not found: " + file.string()};
  }
  // Read once, before anything is sent: what is sent is what the read-back
  // is compared with. Only as much as the area holds is read; a longer file
  // is refused by its size alone.
  const common::Result<common::Regular_File> source =
      common::Read_Regular_File(file, Area_End(area) - Area_Address(area));
  if (!source) return Failure{Failure_Kind::kFileRefused, source.error().message};
  if (std::optional<Failure> refused = Area_Refusal(area, source->size)) {
    return Failure{refused->kind, file.string() + ": " + refused->message};
  }
  const std::string& bytes = source->bytes;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());

  if (update.on_step) update.on_step(Area_Update::Step::kWriting);
  unfinished_ = area;
  const Update_Result<Firmware_Figures> written =
      engine_->Write_Area(area, {data, bytes.size()}, Position_Observer(update.on_progress));
  if (!written) return written.error();
  if (Stopping()) return Stopped();
  Pause(update.pause_after_write);
  if (area == Area::kFirmware) {
    if (Update_Status information = Write_Firmware_Information(*written); !information) return information;
  }
  unfinished_.reset();
  if (Stopping()) return Stopped();
  if (!update.read_back) return Update_Status::Ok();

  if (update.on_progress) update.on_progress(0);
  if (update.on_step) update.on_step(Area_Update::Step::kReading);
  // The blocks the write sent, the last one of zeros included: a read while
  // the block's address is not above the start plus the size.
  const std::uint32_t start = Area_Address(area);
  const Update_Result<std::vector<std::uint8_t>> read =
      engine_->Read_Range(start, static_cast<std::uint32_t>(bytes.size()) + 1,
                          std::string(Area_Name(area)) + " read-back", Position_Observer(update.on_progress));
  if (!read) return read.error();
  // The bytes past the file's are the zeros of its last block; only the
  // file's own are compared.
  if (!std::equal(bytes.begin(), bytes.end(), read->begin(),
                  [](char wrote, std::uint8_t got) { return static_cast<std::uint8_t>(wrote) == got; })) {
    return Failure{Failure_Kind::kReadBackDiffers,
                   "what was read back differs from " + file.string() + First_Difference(start, bytes, *read)};
  }
  return Update_Status::Ok();
}

Update_Status Converter_Session::Read_Into_File(std::uint32_t start, std::uint32_t size,
                                                const std::filesystem::path& file, std::string_view what,
                                                const std::function<void(int)>& on_progress) {
  const Update_Result<std::vector<std::uint8_t>> read =
      engine_->Read_Range(start, size, what, Position_Observer(on_progress));
  if (!read) return read.error();
  const std::string bytes(read->begin(), read->end());
  if (common::Status written = common::Write_File_Atomically(file, bytes); !written) {
    return Failure{Failure_Kind::kFileUnwritable, file.string() + ": " + written.error().message};
  }
  return Update_Status::Ok();
}

Update_Status Converter_Session::Read_Project(const std::filesystem::path& file,
                                              const std::function<void(int)>& on_progress) {
  if (std::optional<Failure> refused = Not_Allowed()) return *refused;
  return Read_Into_File(kProjectAddress, static_cast<std::uint32_t>(common::updater::kImageSize), file, "project read",
                        on_progress);
}

Update_Status Converter_Session::Read_Firmware(const std::filesystem::path& file,
                                               const std::function<void(int)>& on_progress) {
  const Update_Result<Firmware_Figures> information = Read_Firmware_Information();
  if (!information) return information.error();
  const Firmware_Figures& figures = *information;
  // A firmware is written from the area's start; its end lies inside the
  // area and not before its start.
  if (figures.start != kFirmwareAddress || figures.end > kFirmwareAreaEnd || figures.end <= figures.start) {
    return Failure{Failure_Kind::kOutOfArea, "the firmware information describes no firmware in the firmware area (" +
                                                 Hex_Word(kFirmwareAddress) + " to " + Hex_Word(kFirmwareAreaEnd) +
                                                 "): start " + Hex_Word(figures.start) + ", end " +
                                                 Hex_Word(figures.end) + "; nothing was read"};
  }
  return Read_Into_File(figures.start, figures.end - figures.start, file, "firmware read", on_progress);
}

Update_Status Converter_Session::Go_To_Application() {
  if (!channel_) return Failure{Failure_Kind::kPort, "no port chosen"};
  if (common::Status sent = Boot_Dialogue(*channel_).Go_To_Application(); !sent) {
    return Failure{channel_->Stopped() ? Failure_Kind::kStopped : Failure_Kind::kPort, sent.error().message};
  }
  found_.reset();
  protection_ = {};
  return Update_Status::Ok();
}

}  // namespace busflash
