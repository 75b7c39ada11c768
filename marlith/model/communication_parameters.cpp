/*
 * Reads, checks and writes the settings in ParGen.xml and converts between CAN rate codes and bit
 * rates. Reading accepts what the file holds and fills gaps with defaults; the station address is
 * judged only by Controllo_Dati. Writing does not call that check, so a caller that wants bad
 * addresses kept out has to run it first.
 */
#include "marlith/model/communication_parameters.h"

#include <pugixml.hpp>

#include "common/text_to_int.h"
#include "common/xml_file.h"
#include "marlith/texts/text_ids.h"

namespace marlith {

namespace {

// Indexed by code 0 to 8; code 9 is absent because it shares the fallback of Can_Bit_Rate.
constexpr std::array<std::uint32_t, 9> kBitRates = {10000,  20000,  50000,  62500, 100000,
                                                    125000, 250000, 500000, 800000};
constexpr std::uint32_t kFastestBitRate = 1000000;

// Text of a value element, nullopt when it is missing (or holds elements).
std::optional<std::string> Value_Text(const common::Xml_File& file, const char* name) {
  const pugi::xml_node element = file.Child(name);
  if (!common::Has_Text_Value(element)) return std::nullopt;
  return std::string(element.text().get());
}

}  // namespace

int Can_Baudrate_List_Index(int code) { return code >= 0 && code < kCanBaudrateCount ? code : -1; }

std::uint32_t Can_Bit_Rate(int code) {
  if (code >= 0 && code < static_cast<int>(kBitRates.size())) return kBitRates[static_cast<std::size_t>(code)];
  return kFastestBitRate;
}

std::optional<int> Can_Baudrate_Code(std::uint32_t bit_rate) {
  // Searching through Can_Bit_Rate rather than the table lets 1000000 be found, at code 9.
  for (int code = 0; code < kCanBaudrateCount; ++code) {
    if (Can_Bit_Rate(code) == bit_rate) return code;
  }
  return std::nullopt;
}

common::Result<std::optional<Communication_Parameters>> Read_Communication_Parameters_File(
    const std::filesystem::path& file_pargen) {
  auto file = common::Read_Xml_File(file_pargen);
  if (!file) return file.error();
  if (!file->exists) return std::optional<Communication_Parameters>();

  Communication_Parameters params;
  // Text that is not a number gives 9, the same as a missing element.
  if (auto text = Value_Text(*file, "CAN_BAUDRATE")) params.CAN_BAUDRATE = common::Text_To_Int(*text, 9);
  if (auto text = Value_Text(*file, "PROFIBUS_ID_Device")) params.PROFIBUS_ID_Device = *text;
  // Only the exact text "1" switches it on; "true" or " 1" reads as off.
  if (auto text = Value_Text(*file, "PROFIBUS_GDS_CAN_Mapping")) params.PROFIBUS_GDS_CAN_Mapping = *text == "1";
  return std::optional<Communication_Parameters>(std::move(params));
}

common::Result<Communication_Parameters> Read_Communication_Parameters(
    const std::filesystem::path& file_pargen) {
  auto read = Read_Communication_Parameters_File(file_pargen);
  if (!read) return read.error();
  // Only a missing file ends in defaults here; a read error has already been returned.
  return read->value_or(Communication_Parameters{});
}

std::optional<std::string> Controllo_Dati(const Communication_Parameters& params,
                                          const Text_Table& texts) {
  // The fallback -1 lies outside 1..125, so text that is no number gets the same message as an
  // address out of range.
  const int address = common::Text_To_Int(params.PROFIBUS_ID_Device, -1);
  if (address < 1 || address > 125) return texts[text::kStationAddressRange];
  return std::nullopt;
}

common::Status Write_Communication_Parameters(const std::filesystem::path& file_pargen,
                                              const Communication_Parameters& params) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("Par_Gen");
  // Appended to the document and not to the root, after it, which puts the comment behind the root
  // element.
  document.append_child(pugi::node_comment).set_value("SW_VERSION = 1.000");
  auto add = [&root](const char* name, const std::string& text) {
    root.append_child(name).append_child(pugi::node_pcdata).set_value(text.c_str());
  };
  add("CAN_BAUDRATE", std::to_string(params.CAN_BAUDRATE));
  add("PROFIBUS_ID_Device", params.PROFIBUS_ID_Device);
  add("PROFIBUS_GDS_CAN_Mapping", params.PROFIBUS_GDS_CAN_Mapping ? "1" : "0");
  return common::Write_Xml_File(file_pargen, document);
}

}  // namespace marlith
