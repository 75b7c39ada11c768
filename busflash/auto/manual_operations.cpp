/*
 * Stands between the texts of the manual tool and the values a converter session works with. Typed
 * texts become integers or a project header, and readings, results and failures become the lines
 * to show. Write_Firmware is the one function here that drives the session; it condenses the
 * course of the update into a Firmware_Result, from which Firmware_Result_Text later makes the
 * message. No state is kept between calls.
 */
#include "busflash/auto/manual_operations.h"

#include <algorithm>

#include "busflash/channel/hex_text.h"
#include "common/text_to_int.h"
#include "common/updater_contract.h"

namespace busflash {
namespace {

// The text is read as a signed 32-bit number and its bits are kept, so a value of -1 becomes
// 0xFFFFFFFF.
std::optional<std::uint32_t> Typed_Integer(std::string_view text) {
  const std::optional<std::int32_t> value = common::Parse_Int32(text);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// `text`, and after it why, when there is a why.
std::string With_Cause(std::string text, const std::string& cause) {
  return cause.empty() ? text : text + ": " + cause;
}

}  // namespace

std::optional<std::string> Protection_Text(const Protection_Reading& reading) {
  switch (reading.verdict) {
    case Protection_Reading::Verdict::kAccepted:
      return "OK " + Hex_Text(reading.word, 8);
    case Protection_Reading::Verdict::kRejected:
      return "NO";
    case Protection_Reading::Verdict::kNotRead:
      break;
  }
  return std::nullopt;
}

std::string Protection_Verdict_Text(const Protection_Reading& reading) {
  switch (reading.verdict) {
    case Protection_Reading::Verdict::kAccepted:
      return Hex_Word(reading.word) + " (accepted)";
    case Protection_Reading::Verdict::kRejected:
      return Hex_Word(reading.word) + " (not accepted)";
    case Protection_Reading::Verdict::kNotRead:
      break;
  }
  return "not read";
}

std::optional<std::uint32_t> Typed_Protection_Word(std::string_view text) { return Typed_Integer(text); }

std::optional<Project_Header> Typed_Project_Header(std::string_view can0_bit_rate, std::string_view can1_bit_rate,
                                                   std::string_view board) {
  const std::optional<std::uint32_t> can0 = Typed_Integer(can0_bit_rate);
  const std::optional<std::uint32_t> can1 = Typed_Integer(can1_bit_rate);
  const std::optional<std::uint32_t> id = Typed_Integer(board);
  if (!can0 || !can1 || !id) return std::nullopt;
  // The values are filled in by position, so this order has to follow the order of the members in
  // Project_Header.
  return Project_Header{*can0, *can1, *id};
}

std::optional<std::filesystem::path> Expected_Manual_Firmware(const std::filesystem::path& master_folder) {
  const std::filesystem::path expected = master_folder / common::updater::kManualFirmwareName;
  std::error_code ec;
  // With the error code given, a folder that cannot be examined counts as a missing file instead
  // of throwing.
  if (std::filesystem::exists(expected, ec)) return expected;
  return std::nullopt;
}

bool Listed_Bit_Rate(std::uint32_t bit_rate) {
  const auto& choices = common::updater::kBitRateChoices;
  // Entry 0 is the search and no rate, so it is left out. The comparison uses the text shown in
  // the list, not bus_rate, which differs for some entries.
  return std::any_of(choices.begin() + 1, choices.end(),
                     [bit_rate](const auto& choice) { return choice.list_text == std::to_string(bit_rate); });
}

std::string Header_Status_Text(const Update_Result<Project_Header>& read) {
  if (!read) return With_Cause("Error on Read Project data", read.error().message);
  std::string errors;
  if (!Listed_Bit_Rate(read->can0_bit_rate)) errors += "Error Baud CAN 0 ";
  if (!Listed_Bit_Rate(read->can1_bit_rate)) errors += "Error Baud CAN 1 ";
  // Both rates are checked, so two bad ones give "Project error - Error Baud CAN 0 Error Baud CAN
  // 1 ", including the space at the end.
  return errors.empty() ? "Project readed correctly" : "Project error - " + errors;
}

std::string Header_Write_Text(const Update_Status& written) {
  return written ? "Project header written" : With_Cause("Error on Write Project header", written.error().message);
}

std::string Board_Text(std::uint32_t board) {
  std::string digits = Hex_Text(board, 8);
  // Strips leading zeros but keeps at least two digits. For 5, "00000005" has its first other
  // digit at 7, the limit is 6, and "0x05" remains; 0x1234 loses four zeros. For 0 the search
  // gives npos, and the limit leaves "0x00".
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 2));
  return "0x" + digits;
}

Firmware_Result Write_Firmware(Converter_Session& session, const std::filesystem::path& firmware, bool read_back,
                               const Firmware_Watch& watch) {
  Area_Update update;
  // Remembers the last step that began, whether or not the caller watches; it tells a failed write
  // from a failed read-back afterwards.
  std::optional<Area_Update::Step> reached;
  // Captures by reference, so the callback is valid only while this function runs.
  update.on_step = [&watch, &reached](Area_Update::Step step) {
    reached = step;
    if (watch.step) watch.step(step);
  };
  update.on_progress = watch.progress;
  update.read_back = read_back;
  const Update_Status result = session.Update_Area(Area::kFirmware, firmware, update);
  if (result) return {};
  // A failure before any step began leaves this empty, which compares unequal to kReading, so it
  // is reported as a write error.
  return {result.error(), reached == Area_Update::Step::kReading, session.Left_In_Boot_Loader()};
}

std::string_view Firmware_Step_Text(Area_Update::Step step) {
  return step == Area_Update::Step::kWriting ? "Write Firmware" : "Read Firmware";
}

std::string Firmware_Result_Text(const Firmware_Result& result) {
  if (!result.failure) return "Update Done";
  // The mismatch is tested first, because a comparison that fails during the read-back would
  // otherwise be shown as a read error.
  const std::string_view text = result.failure->kind == Failure_Kind::kReadBackDiffers ? "Error after read"
                                : result.reading                                       ? "Error in Read Firmware"
                                                                                       : "Error in Write Firmware";
  const std::string said = With_Cause(std::string(text), result.failure->message);
  return result.left_in_boot_loader ? said + "; " + *result.left_in_boot_loader : said;
}

}  // namespace busflash
