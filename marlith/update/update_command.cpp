#include "marlith/update/update_command.h"

namespace marlith {

std::array<std::string_view, 4> Update_Option_Codes(int option, bool read_back) {
  const std::string_view fr = read_back ? "FR " : "NO ";
  const std::string_view pr = read_back ? "PR " : "NO ";
  switch (option) {
    case kOptionFirmwareAndConfiguration:
      return {"FW ", fr, "PW ", pr};
    case kOptionFirmware:
      return {"FW ", fr, "NO ", "NO "};
    case kOptionConfiguration:
      return {"NO ", "NO ", "PW ", pr};
    default:
      return {};
  }
}

std::string Update_Options(std::string line, int option, bool read_back) {
  for (const std::string_view code : Update_Option_Codes(option, read_back)) line += code;
  return line;
}

Updater_Command Build_Updater_Command(const Workspace_State& state, const std::string& port, int baud_index,
                                      int option, bool read_back) {
  Updater_Command command;
  command.program = state.executable_folder / kUpdaterProgram;
  const std::string firmware = (state.Dir_Master / kFirmwareImageName).string();
  const std::string image = (state.Path_Project / kImageRelativePath).string();
  const std::string index = std::to_string(baud_index);

  command.arguments.push_back(port);
  command.arguments.push_back(index);
  // The updater reads its arguments by position: an option outside the list
  // asks for nothing rather than shifting the file names into the codes.
  for (const std::string_view code : Update_Option_Codes(option, read_back)) {
    command.arguments.emplace_back(code.empty() ? std::string_view("NO") : code.substr(0, 2));
  }
  command.arguments.push_back(firmware);
  command.arguments.push_back(image);

  command.display_line = Update_Options(port + " " + index + " ", option, read_back) + "\"" + firmware + "\" \"" +
                         image + "\"";
  return command;
}

}  // namespace marlith
