/*
 * Turns an update request into the program path, arguments, environment and displayed line for
 * running the updater. One table maps the option and the read-back choice to four codes; the
 * arguments, the displayed line and the question whether firmware is written at all are derived
 * from it, so they cannot disagree about a known option. Helpers find the workspace's firmware
 * image, report it when it is not there and reduce a request to its configuration part.
 */
#include "marlith/update/update_command.h"

#include <system_error>

namespace marlith {

namespace {

// The codes of the displayed line carry the blank that separates them.
constexpr std::string_view kFirmwareWrite = "FW ";
constexpr std::string_view kFirmwareReadBack = "FR ";
constexpr std::string_view kProjectWrite = "PW ";
constexpr std::string_view kProjectReadBack = "PR ";
constexpr std::string_view kNotRequested = "NO ";
// Ties these codes, less their blank, to the ones the updater shares, so a change on one side
// alone stops the build.
static_assert(kFirmwareWrite.substr(0, 2) == common::updater::kFirmwareWrite &&
              kFirmwareReadBack.substr(0, 2) == common::updater::kFirmwareReadBack &&
              kProjectWrite.substr(0, 2) == common::updater::kProjectWrite &&
              kProjectReadBack.substr(0, 2) == common::updater::kProjectReadBack &&
              kNotRequested.substr(0, 2) == common::updater::kNotRequested);

}  // namespace

// The order is firmware write, firmware read-back, configuration write, configuration read-back.
// An unknown option gives four empty views, which callers must expect: the displayed line skips
// them, the argument list puts NO in their place.
std::array<std::string_view, 4> Update_Option_Codes(int option, bool read_back) {
  const std::string_view fr = read_back ? kFirmwareReadBack : kNotRequested;
  const std::string_view pr = read_back ? kProjectReadBack : kNotRequested;
  switch (option) {
    case kOptionFirmwareAndConfiguration:
      return {kFirmwareWrite, fr, kProjectWrite, pr};
    case kOptionFirmware:
      return {kFirmwareWrite, fr, kNotRequested, kNotRequested};
    case kOptionConfiguration:
      return {kNotRequested, kNotRequested, kProjectWrite, pr};
    default:
      return {};
  }
}

// The first code does not depend on the read-back choice, so false serves for both; an unknown
// option has an empty first code and counts as not writing.
bool Writes_Firmware(int option) { return Update_Option_Codes(option, false)[0] == kFirmwareWrite; }

std::string Update_Options(std::string line, int option, bool read_back) {
  for (const std::string_view code : Update_Option_Codes(option, read_back)) line += code;
  return line;
}

std::filesystem::path Firmware_File(const Workspace_State& state) { return state.Dir_Master / kFirmwareImageName; }

std::optional<std::filesystem::path> Missing_Firmware_File(const std::filesystem::path& firmware, int option) {
  if (!Writes_Firmware(option)) return std::nullopt;
  // With an error code the check does not throw; a path that cannot be examined gives false and is
  // returned as missing.
  std::error_code error;
  // Whatever the updater could not read as the image (a folder, a broken
  // link) counts as missing too.
  if (std::filesystem::is_regular_file(firmware, error)) return std::nullopt;
  return firmware;
}

std::optional<int> Without_Firmware(int option) {
  if (option == kOptionFirmwareAndConfiguration) return kOptionConfiguration;
  return std::nullopt;
}

Updater_Command Build_Updater_Command(const Workspace_State& state, const std::string& port, int baud_index, int option,
                                      bool read_back, std::optional<std::uint32_t> configured_bit_rate,
                                      const std::optional<std::filesystem::path>& firmware_file) {
  Updater_Command command;
  command.program = state.executable_folder / common::updater::kProgram;
  if (configured_bit_rate) {
    command.environment.push_back(std::string(common::updater::kConfiguredBitRateVariable) + "=" +
                                  std::to_string(*configured_bit_rate));
  }
  // A file the user chose takes precedence over the workspace's image.
  const std::string firmware = firmware_file ? firmware_file->string() : Firmware_File(state).string();
  const std::string image = Image_File_In(state.Path_Project).string();
  const std::string index = std::to_string(baud_index);

  command.arguments.push_back(port);
  command.arguments.push_back(index);
  // The updater reads its arguments by position: an option outside the list
  // asks for nothing rather than shifting the file names into the codes.
  for (const std::string_view code : Update_Option_Codes(option, read_back)) {
    // Cuts the blank off, "FW " becoming "FW", because each code is an argument of its own.
    command.arguments.emplace_back(code.empty() ? common::updater::kNotRequested : code.substr(0, 2));
  }
  command.arguments.push_back(firmware);
  command.arguments.push_back(image);

  command.configuration_only = option == kOptionConfiguration;
  // Each code brings its own trailing blank, so the opening quote follows directly. For COM3,
  // index 0, option 1 without read-back the line starts with COM3 0 FW NO NO NO, then the two
  // quoted paths.
  command.display_line = Update_Options(port + " " + index + " ", option, read_back) + "\"" + firmware + "\" \"" +
                         image + "\"";
  return command;
}

}  // namespace marlith
