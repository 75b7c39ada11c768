#include "busflash/boot/usb_can.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "busflash/adapter/reception_record.h"
#include "busflash/boot/boot_protocol.h"
#include "common/atomic_file.h"

namespace busflash {
namespace {

constexpr Frame_Data kZeroFrame{};
constexpr int kReadRequestLength = 14;
constexpr std::string_view kAcknowledgement = "O.K.";

int Hex_Value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int Write_Request_Length(std::uint32_t count) { return 16 + 2 * static_cast<int>(count); }

void Store_Little_Endian(std::uint8_t* to, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) to[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t Area_Address(int area) { return area == kFirmwareArea ? kFirmwareAddress : kProjectAddress; }
std::uint32_t Area_End(int area) { return area == kFirmwareArea ? kFirmwareAreaEnd : kProjectAreaEnd; }

// A file of `size` bytes is written in blocks from the area's start while
// the block address is not above start + size; the last of them must still
// end inside the area.
bool Fits_Area(int area, std::uint64_t size) {
  const std::uint64_t blocks = size / kBlockSize + 1;
  return blocks * kBlockSize <= Area_End(area) - Area_Address(area);
}

}  // namespace

TUSB_CAN::TUSB_CAN(const std::string& device_name, Link_Setup setup) : Adapter_Link(device_name, std::move(setup)) {}

TUSB_CAN::~TUSB_CAN() { Stop(); }

void TUSB_CAN::Start() {
  if (worker_.joinable()) return;
  worker_ = std::jthread([this](std::stop_token stop) { Execute(stop); });
}

void TUSB_CAN::Stop() {
  if (worker_.joinable()) {
    Abandon_Waits();
    worker_.request_stop();
    worker_.join();
  }
  Close_Port();
}

bool TUSB_CAN::Wait_Port_Opened(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  auto opened = [this] { return open_attempted_; };
  if (timeout == kWaitForever) {
    changed_.wait(lock, opened);
    return true;
  }
  return changed_.wait_for(lock, timeout, opened);
}

bool TUSB_CAN::Wait_Idle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  auto idle = [this] { return State.load() == Worker_State::Idle; };
  if (timeout == kWaitForever) {
    changed_.wait(lock, idle);
    return true;
  }
  return changed_.wait_for(lock, timeout, idle);
}

void TUSB_CAN::Set_State(Worker_State state) {
  {
    std::lock_guard lock(mutex_);
    State.store(state);
  }
  changed_.notify_all();
  wake_.notify_all();
}

void TUSB_CAN::Execute(std::stop_token stop) {
  Open_Port();
  {
    std::lock_guard lock(mutex_);
    open_attempted_ = true;
  }
  changed_.notify_all();

  while (!stop.stop_requested()) {
    {
      // An idle connection costs no processor time: the worker sleeps until
      // a start operation sets State or the stop is requested.
      std::unique_lock lock(mutex_);
      if (!wake_.wait(lock, stop, [this] { return State.load() != Worker_State::Idle; })) break;
    }
    switch (State.load()) {
      case Worker_State::Read_To_File:
        Read_To_File();
        break;
      case Worker_State::Write_From_File:
        Write_From_File();
        break;
      case Worker_State::Read_To_Memory:
        Read_To_Memory();
        break;
      case Worker_State::Write_From_Memory:
        Write_From_Memory();
        break;
      case Worker_State::Idle:
        break;
    }
  }
  if (State.load() != Worker_State::Idle) {
    Failed = true;
    Finish(Operation_End::kStopped);
  }
}

void TUSB_CAN::Finish(Operation_End end) {
  const bool reading = State.load() == Worker_State::Read_To_File;
  if (File_Handle.is_open()) File_Handle.close();
  if (reading) {
    // Also what arrived before a failure is kept, as a file written block by
    // block would have kept it.
    if (!common::Write_File_Atomically(File_Name, read_back_)) Failed = true;
    read_back_.clear();
    read_back_.shrink_to_fit();
  }
  Last_End = end;
  Set_State(Worker_State::Idle);
}

bool TUSB_CAN::Give_Up_Block() {
  ++tries_;
  const int limit = Max_Tries.load();
  return limit > 0 && tries_ >= limit;
}

void TUSB_CAN::Compose(const std::string& message) {
  Message_Text.fill('0');
  std::copy_n(message.begin(), std::min(message.size(), Message_Text.size()), Message_Text.begin());
}

common::Status TUSB_CAN::Send_Message(int length) {
  if (Comm) {
    Comm->Purge_Transmit();
    Comm->Purge_Receive();
  }
  const int frames = (length + 7) / 8;
  for (int k = 0; k < frames; ++k) {
    std::string text(8, '0');
    for (std::size_t i = 0; i < 8; ++i) {
      const std::size_t at = static_cast<std::size_t>(8 * k) + i;
      if (at < Message_Text.size()) text[i] = Message_Text[at];
    }
    if (common::Status sent = Send_Frame(kDataIdentifier + 8 * static_cast<std::uint32_t>(k), Frame_Data_Of_Text(text));
        !sent) {
      return sent;
    }
    Clock().Sleep(Timing().line_pause);
  }
  Clock().Sleep(Timing().line_pause);
  if (Comm) Comm->Purge_Receive();
  return Send_Frame(kEndIdentifier, Frame_Data_Of_Text(End_Frame_Text(length)));
}

bool TUSB_CAN::Receive_Data(int count) {
  if (count <= 0 || count > static_cast<int>(Payload.size())) return false;
  const common::Result<std::string> collected = Collect_Replies();
  if (!collected || collected->empty()) return false;
  Record_Reader reader(*collected);
  int j = 0;
  while (const auto record = reader.Next_Record()) {
    if (record->identifier != kReplyIdentifier) continue;
    if (record->data.size() < 16) return false;
    const std::optional<Frame_Data> data = Decode_Data_Field(record->data);
    if (!data) return false;
    const std::string text = Frame_Text_Of_Data(*data);
    for (int q = 0; q < 4; ++q) {
      const int high = Hex_Value(text[static_cast<std::size_t>(2 * q)]);
      const int low = Hex_Value(text[static_cast<std::size_t>(2 * q + 1)]);
      if (high < 0 || low < 0) return false;
      Payload[static_cast<std::size_t>(j + q)] = static_cast<std::uint8_t>(high * 16 + low);
    }
    j += 4;
    if (j >= count) {
      Payload_Count = static_cast<std::uint8_t>(count);
      return true;
    }
  }
  return false;
}

bool TUSB_CAN::Receive_Ack() {
  const common::Result<std::string> collected = Collect_Replies();
  if (!collected || collected->empty()) return false;
  Record_Reader reader(*collected);
  while (const auto record = reader.Next_Record()) {
    if (record->identifier != kReplyIdentifier) continue;
    const std::optional<Frame_Data> data = Decode_Data_Field(record->data);
    if (!data) continue;
    if (Frame_Text_Of_Data(*data).find(kAcknowledgement) != std::string::npos) return true;
  }
  return false;
}

common::Result<bool> TUSB_CAN::Boot_Attempt(Link_Timing::Duration boot_pause) {
  for (int i = 0; i < 3; ++i) {
    if (common::Status s = Send_Frame(kPreambleIdentifier, kZeroFrame); !s) return s.error();
    Clock().Sleep(Timing().line_pause);
  }
  if (common::Status s = Send_Frame(kBootIdentifier, kBootFrameData); !s) return s.error();
  Clock().Sleep(Timing().line_pause);
  Clock().Sleep(boot_pause);
  if (common::Status s = Send_Line(Bit_Rate_Line(kBootLoaderBitRate)); !s) return s.error();
  Clock().Sleep(Timing().bit_rate_pause);
  Clock().Sleep(Timing().boot_loader_start);
  Compose(Command_Request(Header_Byte, kIdentifyCommand));
  if (common::Status s = Send_Message(kReadRequestLength); !s) return s.error();
  common::Result<std::string> answer = Read_Settled();
  if (!answer) return answer.error();
  return Converter_Answered(*answer);
}

common::Result<std::int32_t> TUSB_CAN::Enter_Boot(std::int32_t index) {
  // The port is the worker's: it may still be opening.
  if (worker_.joinable()) Wait_Port_Opened(kWaitForever);
  const std::string set_up[] = {std::string(kBinModeOff), std::string(kInfoMessagesOff),
                                Bit_Rate_Line(Bit_Rate_Of_Index(index)), std::string(kCanOn),
                                Map_29_Line(), Map_11_Line()};
  for (const std::string& line : set_up) {
    if (common::Status s = Send_Line(line); !s) return s.error();
    Clock().Sleep(Timing().line_pause);
  }
  if (index != 0) {
    common::Result<bool> found = Boot_Attempt(Timing().boot_pause);
    if (!found) return found.error();
    return *found ? index : -1;
  }
  for (std::int32_t i = kFirstSearchIndex; i <= kLastSearchIndex; ++i) {
    if (common::Status s = Send_Line(Bit_Rate_Line(Bit_Rate_Of_Index(i))); !s) return s.error();
    Clock().Sleep(Timing().bit_rate_pause);
    common::Result<bool> found = Boot_Attempt(Timing().search_boot_pause);
    if (!found) return found.error();
    if (*found) return i;
  }
  return -1;
}

common::Status TUSB_CAN::Go_To_Application() {
  if (worker_.joinable()) Wait_Port_Opened(kWaitForever);
  if (common::Status s = Send_Line(Bit_Rate_Line(kBootLoaderBitRate)); !s) return s;
  Clock().Sleep(Timing().bit_rate_pause);
  Compose(Command_Request(Header_Byte, kGoToApplicationCommand));
  return Send_Message(kReadRequestLength);
}

int TUSB_CAN::Start_File_Write(int area, std::uint32_t& size) {
  std::lock_guard lock(mutex_);
  if (State.load() != Worker_State::Idle) return kBusy;
  Firmware_Start = 0;
  Firmware_End = 0;
  Byte_Sum = 0;
  Failed = false;
  Header_Byte = 0;
  const std::uint32_t start = Area_Address(area);
  Start_Address = start;
  Address = start;
  Firmware_Start = start;
  File_Handle.close();
  File_Handle.clear();
  File_Handle.open(File_Name, std::ios::binary);
  std::error_code ec;
  const std::uintmax_t length = std::filesystem::file_size(File_Name, ec);
  if (!File_Handle.is_open() || ec) {
    File_Handle.close();
    return kFileError;
  }
  size = static_cast<std::uint32_t>(std::min<std::uintmax_t>(length, std::numeric_limits<std::uint32_t>::max()));
  // An empty file would overwrite the area's first block with zeros; one too
  // long would run into the next area or the protection word.
  if (length == 0 || !Fits_Area(area, length)) {
    File_Handle.close();
    return kRefused;
  }
  End_Address = start + size;
  Firmware_End = start + size;
  Block_Count = 0;
  tries_ = 0;
  State.store(Worker_State::Write_From_File);
  changed_.notify_all();
  wake_.notify_all();
  return kStarted;
}

int TUSB_CAN::Start_File_Read(int area, std::uint32_t size) {
  std::lock_guard lock(mutex_);
  if (State.load() != Worker_State::Idle) return kBusy;
  Failed = false;
  Header_Byte = 0;
  Start_Address = Area_Address(area);
  End_Address = Start_Address + size;
  Address = Start_Address.load();
  // Created anew now, so a folder that takes no files refuses at once.
  if (!common::Write_File_Atomically(File_Name, {})) return kFileError;
  read_back_.clear();
  Block_Count = 0;
  tries_ = 0;
  State.store(Worker_State::Read_To_File);
  wake_.notify_all();
  return kStarted;
}

int TUSB_CAN::Start_Protection_Read() {
  std::lock_guard lock(mutex_);
  if (State.load() != Worker_State::Idle) return kBusy;
  Protection_Word = -1;
  Failed = false;
  Header_Byte = 0;
  Start_Address = kProtectionAddress;
  Address = kProtectionAddress;
  Block_Count = 0;
  State.store(Worker_State::Read_To_Memory);
  wake_.notify_all();
  return kStarted;
}

int TUSB_CAN::Start_Header_Read() {
  std::lock_guard lock(mutex_);
  if (State.load() != Worker_State::Idle) return kBusy;
  Failed = false;
  Header_Byte = 0;
  Start_Address = kProjectAddress;
  Address = kProjectAddress;
  Block_Count = 0;
  State.store(Worker_State::Read_To_Memory);
  wake_.notify_all();
  return kStarted;
}

int TUSB_CAN::Start_Memory_Write(std::uint32_t length, std::uint32_t offset, int kind) {
  std::lock_guard lock(mutex_);
  if (State.load() != Worker_State::Idle) return kBusy;
  // One block at most: Payload holds what one request carries.
  if (length > kBlockSize || kind < kProtectionWord || kind > kFirmwareInformation) return kRefused;
  Header_Byte = 0;
  Failed = false;
  std::uint32_t start = 0;
  switch (kind) {
    case kProtectionWord:
      start = kProtectionAddress + offset;
      Memory_Write_Select = 0;
      break;
    case kProjectHeader:
      start = kProjectAddress + offset;
      Memory_Write_Select = 1;
      break;
    default:
      Store_Little_Endian(&Memory_Image[0], Firmware_Start);
      Store_Little_Endian(&Memory_Image[4], Firmware_End);
      Store_Little_Endian(&Memory_Image[8], Byte_Sum);
      start = kFirmwareInfoAddress + offset;
      Memory_Write_Select = 0;
      break;
  }
  Start_Address = start;
  Address = start;
  End_Address = start + length;
  Write_Length = static_cast<std::int32_t>(length);
  Block_Count = 0;
  State.store(Worker_State::Write_From_Memory);
  wake_.notify_all();
  return kStarted;
}

void TUSB_CAN::Read_To_File() {
  Compose(Read_Request(Header_Byte, Address, kBlockSize));
  const bool received = Send_Message(kReadRequestLength).ok() && Receive_Data(kBlockSize);
  if (received) {
    read_back_.append(Payload.begin(), Payload.begin() + Payload_Count);
    ++Block_Count;
    tries_ = 0;
    Address += kBlockSize;
    if (Address.load() > End_Address.load()) Finish(Operation_End::kCompleted);
    return;
  }
  Failed = true;
  if (Port_Failed()) return Finish(Operation_End::kPortFailure);
  if (Give_Up_Block()) return Finish(Operation_End::kTriesExhausted);
  Clock().Sleep(Timing().retry_pause);
}

void TUSB_CAN::Write_From_File() {
  if (Failed) {
    // The block still in Payload goes again; the file has moved on.
    Failed = false;
  } else {
    Payload.fill(0);
    File_Handle.read(reinterpret_cast<char*>(Payload.data()), kBlockSize);
    for (std::size_t i = 0; i < kBlockSize; ++i) Byte_Sum += Payload[i];
  }
  Compose(Write_Request(Header_Byte, Address, kAreaWriteCommand, std::span(Payload.data(), kBlockSize)));
  const bool acknowledged = Send_Message(Write_Request_Length(kBlockSize)).ok() && Receive_Ack();
  if (acknowledged) {
    ++Block_Count;
    tries_ = 0;
    Address += kBlockSize;
  } else {
    Failed = true;
    if (Port_Failed()) return Finish(Operation_End::kPortFailure);
    if (Give_Up_Block()) return Finish(Operation_End::kTriesExhausted);
  }
  if (Address.load() > End_Address.load()) Finish(Operation_End::kCompleted);
}

void TUSB_CAN::Read_To_Memory() {
  Compose(Read_Request(Header_Byte, Address, 16));
  if (!(Send_Message(kReadRequestLength).ok() && Receive_Data(16))) Failed = true;
  // Taken over even after a failure; Failed tells whether they are valid.
  if (Address.load() == kProtectionAddress) {
    Protection_Word = static_cast<std::int32_t>(static_cast<std::uint32_t>(Payload[0]) << 24 |
                                                static_cast<std::uint32_t>(Payload[1]) << 16 |
                                                static_cast<std::uint32_t>(Payload[2]) << 8 | Payload[3]);
  } else if (Address.load() == kProjectAddress) {
    std::copy_n(Payload.begin(), Project_Header.size(), Project_Header.begin());
  }
  Finish(Port_Failed() ? Operation_End::kPortFailure : Operation_End::kCompleted);
}

void TUSB_CAN::Write_From_Memory() {
  const std::size_t from = std::min<std::size_t>(kBlockSize * static_cast<std::size_t>(Block_Count.load()),
                                                 Memory_Image.size() - kBlockSize);
  std::copy_n(Memory_Image.begin() + static_cast<std::ptrdiff_t>(from), kBlockSize, Payload.begin());
  const std::uint8_t command = Memory_Write_Select == 1 ? kAreaWriteCommand : kWordWriteCommand;
  const auto length = static_cast<std::uint32_t>(Write_Length);
  Compose(Write_Request(Header_Byte, Address, command, std::span(Payload.data(), length)));
  if (!(Send_Message(Write_Request_Length(length)).ok() && Receive_Ack())) Failed = true;
  ++Block_Count;
  Address += kBlockSize;
  if (Port_Failed()) return Finish(Operation_End::kPortFailure);
  if (Address.load() > End_Address.load()) Finish(Operation_End::kCompleted);
}

}  // namespace busflash
