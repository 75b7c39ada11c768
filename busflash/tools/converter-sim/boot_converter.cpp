/*
 * Plays the converter's two modes on the CAN bus. The application mode counts preamble frames
 * until a BOOT frame switches modes; the boot-loader mode then gathers request text from data
 * frames, checks it at the end frame and passes it to Message, which picks the command. Answers
 * travel back as returned frames, and an empty vector means silence. A request that fails a check
 * is logged as a violation and changes neither memory nor counts. Accepted identify, read and
 * write requests are numbered, and the settings use those numbers to drop or corrupt replies.
 */
#include "boot_converter.h"

#include <algorithm>
#include <cstdio>

namespace busflash::sim {

namespace {

// The request text holds at most 321 characters, so at most 41 frames.
constexpr std::uint32_t kMaxFrames = 41;
// Two header, six address, two command and four count digits. A write carries its data and check
// byte after these 14 characters; the other requests end here.
constexpr std::size_t kShortMessage = 14;
constexpr std::uint32_t kMaxCount = 128;
constexpr std::array<std::uint8_t, 8> kBootData = {'B', 'O', 'O', 'T', 'B', 'O', 'O', 'T'};
constexpr std::array<std::uint8_t, 8> kZeroData{};

std::string Address_Text(std::uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", address);
  return text;
}

std::string Data_Hex(const std::array<std::uint8_t, 8>& data) {
  std::string text;
  for (const std::uint8_t byte : data) text += Hex_Text(byte, 2);
  return text;
}

Can_Frame Reply_Frame(std::string_view text) { return Can_Frame{kBootId, Frame_Text_To_Data(text)}; }

// Tests whether any rule covers this request number. With first 3 and times 2, numbers 3 and 4
// match (differences 0 and 1) and 5 does not. The comparison with first must stay in front,
// because the unsigned difference would wrap for smaller numbers.
bool Rule_Applies(const std::vector<Fault_Rule>& rules, Request_Kind kind, std::uint32_t ordinal) {
  return std::any_of(rules.begin(), rules.end(), [&](const Fault_Rule& rule) {
    return rule.kind == kind && ordinal >= rule.first && (rule.times == 0 || ordinal - rule.first < rule.times);
  });
}

}  // namespace

std::string_view Request_Kind_Name(Request_Kind kind) {
  switch (kind) {
    case Request_Kind::Identify:
      return "identify";
    case Request_Kind::Read:
      return "read";
    case Request_Kind::Write:
      return "write";
  }
  return "";
}

// memory_ is built from settings_, not from the moved-from parameter, so settings_ must stay
// declared before it in the class. The log is held by reference and has to outlive the converter.
Boot_Converter::Boot_Converter(Converter_Settings settings, Sim_Log& log)
    : settings_(std::move(settings)), log_(log), memory_(settings_.protection_word) {
  auto bytes = [](const std::string& text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  std::optional<std::array<std::uint32_t, 3>> information = settings_.firmware_info;
  if (!settings_.firmware.empty()) {
    memory_.Preset(kFirmwareArea.first, bytes(settings_.firmware));
    std::uint32_t sum = 0;
    // Reading the bytes as unsigned char keeps values from 0x80 up positive where plain char is
    // signed; the sum wraps at 32 bits.
    for (const unsigned char byte : settings_.firmware) sum += byte;
    if (!information) {
      // Start, end (one past the last byte) and byte sum: a firmware of 01 02 FF gives 0x8000,
      // 0x8003 and 0x102. Information given in the settings takes precedence over this.
      information = std::array<std::uint32_t, 3>{
          kFirmwareArea.first, kFirmwareArea.first + static_cast<std::uint32_t>(settings_.firmware.size()), sum};
    }
  }
  if (!settings_.project.empty()) memory_.Preset(kProjectArea.first, bytes(settings_.project));
  if (information) {
    std::array<std::uint8_t, 12> block{};
    for (std::size_t value = 0; value < 3; ++value) {
      for (std::size_t i = 0; i < 4; ++i) {
        // Least significant byte first, so a start of 0x8000 is stored as 00 80 00 00, the order
        // in which Little_Endian_32 reads it back.
        block[4 * value + i] = static_cast<std::uint8_t>((*information)[value] >> (8 * i));
      }
    }
    memory_.Preset(kFirmwareInfoArea.first, block);
  }
}

std::vector<Can_Frame> Boot_Converter::Receive(const Can_Frame& frame) {
  if (!boot_loader_) {
    Application_Frame(frame);
    return {};
  }
  return Boot_Loader_Frame(frame);
}

// Frames are counted in preamble_run_ as long as they follow one another directly; a frame of
// another kind, or a preamble frame with wrong data, sets the count back to zero.
void Boot_Converter::Application_Frame(const Can_Frame& frame) {
  if (frame.id == kPreambleId) {
    if (frame.data == kZeroData) {
      ++preamble_run_;
    } else {
      log_.Violation("frame", "preamble frame 2FFFFFFF with data " + Data_Hex(frame.data) + ", 8 zero bytes expected");
      preamble_run_ = 0;
    }
    return;
  }
  if (frame.id == kBootId) {
    if (frame.data != kBootData) {
      log_.Violation("frame", "frame 220559FF with data " + Data_Hex(frame.data) + " is not the BOOT frame");
      preamble_run_ = 0;
      return;
    }
    // A wrong preamble count is reported, but the boot-loader is entered all the same.
    if (preamble_run_ != 3) {
      log_.Violation("frame", "BOOT frame after " + std::to_string(preamble_run_) +
                                  " preamble frames, 3 expected");
    }
    preamble_run_ = 0;
    boot_loader_ = true;
    ++counts_.boot_entries;
    Forget_Message();
    log_.Event("CONVERTER: BOOT frame: boot-loader at 1000000 bit/s");
    return;
  }
  preamble_run_ = 0;
  log_.Event("CONVERTER: application ignores frame " + Hex_Text(frame.id, 8));
}

// Sorts frames by identifier: the end frame closes a message, the range below it holds data
// frames, and the rest belong to no request. Data frame identifiers are 8 apart, so offset 16 is
// frame 2, while offset 12 is refused and spoils the message under way.
std::vector<Can_Frame> Boot_Converter::Boot_Loader_Frame(const Can_Frame& frame) {
  if (frame.id == kEndFrameId) return End_Frame(frame);
  if (frame.id >= kMessageFirstId && frame.id < kEndFrameId) {
    const std::uint32_t offset = frame.id - kMessageFirstId;
    if (offset % 8 != 0) {
      log_.Violation("frame", "identifier " + Hex_Text(frame.id, 8) + " is no data frame of a request");
      Forget_Message();
      discarding_ = true;
      return {};
    }
    Data_Frame(offset / 8, frame);
    return {};
  }
  const bool boot_sequence =
      (frame.id == kPreambleId && frame.data == kZeroData) || (frame.id == kBootId && frame.data == kBootData);
  // A repeated boot sequence is harmless between messages. Inside one it is reported like other
  // foreign frames, yet the text gathered so far is kept and the request can still be completed.
  if (boot_sequence && text_.empty() && !discarding_) {
    log_.Event("CONVERTER: boot-loader ignores frame " + Hex_Text(frame.id, 8));
    return {};
  }
  log_.Violation("frame", "frame " + Hex_Text(frame.id, 8) + " " + Data_Hex(frame.data) +
                              (text_.empty() ? " sent to the boot-loader" : " inside a request message"));
  return {};
}

// The number of frames gathered is also the index due next, so a gap and a repeat both show up as
// a mismatch. Index 0 starts afresh even while a broken message is being discarded; no unfinished
// request is reported then, because discarding leaves text_ empty.
void Boot_Converter::Data_Frame(std::uint32_t index, const Can_Frame& frame) {
  const auto frames = static_cast<std::uint32_t>(text_.size() / 8);
  if (index == 0) {
    if (frames > 0) {
      log_.Violation("message", "a new request began after " + std::to_string(frames) +
                                    " frames without an end frame");
    }
    Forget_Message();
  } else if (discarding_) {
    return;
  } else if (index != frames) {
    log_.Violation("message", "data frame " + std::to_string(index) + " (" + Hex_Text(frame.id, 8) +
                                  ") arrived where frame " + std::to_string(frames) + " was due");
    Forget_Message();
    // Set after Forget_Message, which clears the flag; in the opposite order the rest of the
    // broken message would be taken as new frames.
    discarding_ = true;
    return;
  }
  if (index >= kMaxFrames) {
    log_.Violation("message", "request longer than " + std::to_string(kMaxFrames) + " frames");
    Forget_Message();
    discarding_ = true;
    return;
  }
  text_ += Data_To_Frame_Text(frame.data);
}

// Checks the gathered text against the length in the end frame, strips the filling and passes on
// the request. Whichever check fails, the gathered text is gone afterwards, so the next message
// starts clean.
std::vector<Can_Frame> Boot_Converter::End_Frame(const Can_Frame& frame) {
  if (discarding_) {
    Forget_Message();
    return {};
  }
  const std::string end_text = Data_To_Frame_Text(frame.data);
  if (text_.empty()) {
    log_.Violation("message", "end frame " + Data_Hex(frame.data) + " without data frames");
    return {};
  }
  const bool digits = std::all_of(end_text.begin(), end_text.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
  const bool zeros = std::all_of(end_text.begin() + 3, end_text.end(), [](char c) { return c == '0'; });
  if (!digits || !zeros) {
    log_.Violation("message", "end frame data " + Data_Hex(frame.data) +
                                  " do not give the length as three decimal digits and five '0'");
    Forget_Message();
    return {};
  }
  const std::size_t length = static_cast<std::size_t>(std::stoi(end_text.substr(0, 3)));
  const std::size_t frames = text_.size() / 8;
  // The length is rounded up to whole frames: 14 characters need (14 + 7) / 8 = 2. A length of 0
  // gives 0 frames and fails here, since at least one was gathered.
  if ((length + 7) / 8 != frames) {
    log_.Violation("message", "end frame gives " + std::to_string(length) + " characters but " +
                                  std::to_string(frames) + " data frames were sent");
    Forget_Message();
    return {};
  }
  // Message gets a view into this local copy, so clearing text_ beforehand does not disturb the
  // request.
  const std::string text = text_;
  Forget_Message();
  if (text.find_first_not_of('0', length) != std::string::npos) {
    log_.Violation("message", "filling after the " + std::to_string(length) + " characters is \"" +
                                  Printable(text.substr(length)) + "\", not '0'");
    return {};
  }
  return Message(std::string_view(text).substr(0, length));
}

// Splits the text by position: 00008000030080 is header 00, address 008000, command 03 and count
// 0080, a read of 128 bytes. The length and digit checks must come first, because the fields below
// are cut out and their values dereferenced without further tests.
std::vector<Can_Frame> Boot_Converter::Message(std::string_view text) {
  if (text.size() < kShortMessage) {
    log_.Violation("message", "request \"" + Printable(text) + "\" is shorter than 14 characters");
    return {};
  }
  if (!Is_Upper_Hex(text)) {
    log_.Violation("message", "request \"" + Printable(text) +
                                  "\" holds a character that is no upper-case hexadecimal digit");
    return {};
  }
  if (text.substr(0, 2) != "00") {
    log_.Violation("message", "header " + std::string(text.substr(0, 2)) + " of request \"" + Printable(text) +
                                  "\", 00 expected");
    return {};
  }
  const std::uint32_t address = *Upper_Hex_Value(text.substr(2, 6));
  const std::string_view command = text.substr(8, 2);
  const std::uint32_t count = *Upper_Hex_Value(text.substr(10, 4));

  if (command == "50" || command == "41") {
    if (text.size() != kShortMessage || address != 0 || count != 0) {
      log_.Violation("message", "request \"" + Printable(text) + "\": command " + std::string(command) +
                                    " takes address 000000, count 0000 and 14 characters");
      return {};
    }
    if (command == "50") return Identify();
    ++counts_.go_to_application;
    // From here Bit_Rate gives the application rate again, and the request gets no reply. Memory
    // and counts are kept for a later boot.
    boot_loader_ = false;
    preamble_run_ = 0;
    log_.Event("BOOT: go-to-application: application at " + std::to_string(settings_.application_rate) +
               " bit/s");
    return {};
  }
  if (command == "03") {
    if (text.size() != kShortMessage) {
      log_.Violation("read", "read request \"" + Printable(text) + "\" has " + std::to_string(text.size()) +
                                 " characters, 14 expected");
      return {};
    }
    return Read(address, count);
  }
  if (command == "02" || command == "0B") return Write(command, address, count, text.substr(kShortMessage));
  log_.Violation("message", "request \"" + Printable(text) + "\" has the unknown command " + std::string(command));
  return {};
}

std::vector<Can_Frame> Boot_Converter::Identify() {
  const std::uint32_t ordinal = ++counts_.identify;
  log_.Event("BOOT: identify #" + std::to_string(ordinal));
  std::vector<Can_Frame> answer = {Reply_Frame("BOOT0100"), Reply_Frame("READY000")};
  // The updater judges the identify answer by its second record alone.
  if (Drop_Or_Corrupt(Request_Kind::Identify, ordinal, answer)) answer.pop_back();
  return answer;
}

std::vector<Can_Frame> Boot_Converter::Read(std::uint32_t address, std::uint32_t count) {
  const std::uint64_t end = std::uint64_t{address} + count;
  if (count == 0 || count % 4 != 0 || count > kMaxCount) {
    log_.Violation("read", "read of " + std::to_string(count) + " bytes at " + Address_Text(address) +
                               ": the count must be a multiple of 4 from 4 to 128");
    return {};
  }
  // The upper bound is tested on a 64-bit end, and passing it is what keeps the memory_.At calls
  // below inside the flash.
  if (address < kReadableFirst || end > kMemoryEnd) {
    log_.Violation("read", "read of " + std::to_string(count) + " bytes at " + Address_Text(address) +
                               " reaches outside 0x008000-0x07FFFF");
    return {};
  }
  const std::uint32_t ordinal = ++counts_.read;
  log_.Event("BOOT: read #" + std::to_string(ordinal) + " address=" + Address_Text(address) +
             " count=" + std::to_string(count));
  // Comes after the request is counted and logged, so the request that cuts the line still appears
  // in both.
  if (Block_Request_Cuts_Line()) return {};

  std::vector<Can_Frame> answer;
  for (std::uint32_t at = address; at < end; at += 4) {
    std::string text;
    for (std::uint32_t a = at; a < at + 4; ++a) {
      std::uint8_t byte = memory_.At(a);
      const auto& flips = settings_.readback_flips;
      // The inversion touches the reply alone: a stored 0x12 is sent as ED.
      if (std::find(flips.begin(), flips.end(), a) != flips.end()) byte ^= 0xFF;
      text += Hex_Text(byte, 2);
    }
    answer.push_back(Reply_Frame(text));
  }
  if (Drop_Or_Corrupt(Request_Kind::Read, ordinal, answer)) {
    // 'G' is a valid character on the wire but no hexadecimal digit of the
    // frame text, so only an updater that checks the decoded text notices.
    std::string text = Data_To_Frame_Text(answer[answer.size() / 2].data);
    text[0] = 'G';
    answer[answer.size() / 2].data = Frame_Text_To_Data(text);
  }
  return answer;
}

// Checks count, length, check byte, area and command in that order, and stores nothing until all
// have passed. The length check makes the later substr calls and digit pairs fit the text.
std::vector<Can_Frame> Boot_Converter::Write(std::string_view command, std::uint32_t address, std::uint32_t count,
                                             std::string_view data_and_check) {
  const std::string where = std::to_string(count) + " bytes at " + Address_Text(address);
  if (count == 0 || count > kMaxCount) {
    log_.Violation("write", "write of " + where + ": the count must be from 1 to 128");
    return {};
  }
  // Two digits for each data byte and two for the check byte. Data 12 34 has the check byte 26
  // (0x12 xor 0x34), so the tail is 123426, six characters.
  if (data_and_check.size() != 2 * std::size_t{count} + 2) {
    log_.Violation("write", "write of " + where + " has " + std::to_string(kShortMessage + data_and_check.size()) +
                                " characters, " + std::to_string(16 + 2 * count) + " expected");
    return {};
  }
  std::vector<std::uint8_t> data;
  std::uint8_t check = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    data.push_back(static_cast<std::uint8_t>(*Upper_Hex_Value(data_and_check.substr(2 * i, 2))));
    check ^= data.back();
  }
  const auto sent_check = static_cast<std::uint8_t>(*Upper_Hex_Value(data_and_check.substr(2 * count, 2)));
  if (sent_check != check) {
    log_.Violation("write", "write of " + where + ": check byte " + Hex_Text(sent_check, 2) +
                                ", exclusive or of the data is " + Hex_Text(check, 2));
    return {};
  }
  // The block must fit in one area: 128 bytes at 0x0677C0 would end at 0x067840, past the firmware
  // area's end at 0x067800, and are refused although the project area follows directly.
  const Memory_Area* area = Area_Holding(address, count);
  if (area == nullptr) {
    log_.Violation("write", "write of " + where + " lies outside the firmware area, the project area, "
                                "the protection word and the firmware information");
    return {};
  }
  if (Hex_Text(area->write_command, 2) != command) {
    log_.Violation("write", "write of " + where + " with command " + std::string(command) + ": the " +
                                std::string(area->name) + " takes command " + Hex_Text(area->write_command, 2));
    return {};
  }
  const std::uint32_t ordinal = ++counts_.write;
  log_.Event("BOOT: write #" + std::to_string(ordinal) + " command=" + std::string(command) +
             " address=" + Address_Text(address) + " count=" + std::to_string(count));
  // A write that cuts the line is counted but not stored, whereas one whose reply is dropped or
  // corrupted further down has already changed the memory.
  if (Block_Request_Cuts_Line()) return {};
  memory_.Write(address, data);
  std::vector<Can_Frame> answer = {Reply_Frame("O.K.0000")};
  if (Drop_Or_Corrupt(Request_Kind::Write, ordinal, answer)) answer[0] = Reply_Frame("O#K.0000");
  return answer;
}

// A drop takes precedence over a corruption. It returns false with the answer emptied, which keeps
// the callers from indexing or popping a frame that is no longer there.
bool Boot_Converter::Drop_Or_Corrupt(Request_Kind kind, std::uint32_t ordinal, std::vector<Can_Frame>& answer) {
  const std::string which = std::string(Request_Kind_Name(kind)) + " #" + std::to_string(ordinal);
  if (Rule_Applies(settings_.drops, kind, ordinal)) {
    log_.Event("FAULT: reply to " + which + " dropped");
    answer.clear();
    return false;
  }
  if (Rule_Applies(settings_.corruptions, kind, ordinal)) {
    log_.Event("FAULT: reply to " + which + " corrupted");
    return true;
  }
  return false;
}

// Reads and writes share this counter, unlike the separate numbers used by the fault rules. The
// test is for equality, so the cut is logged once; hangup_due_ then stays set for the life of the
// object.
bool Boot_Converter::Block_Request_Cuts_Line() {
  ++block_requests_;
  if (settings_.hangup_after == 0 || block_requests_ != settings_.hangup_after) return false;
  hangup_due_ = true;
  log_.Event("FAULT: line cut at block request " + std::to_string(block_requests_) + ", left unanswered");
  return true;
}

void Boot_Converter::Forget_Message() {
  text_.clear();
  discarding_ = false;
}

}  // namespace busflash::sim
