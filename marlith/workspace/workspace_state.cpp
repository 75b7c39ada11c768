/*
 * Derives the workspace paths from one root, tracks the active configuration, and reads and writes
 * the settings file. An empty Path_Project means that none is active; Make_Active and
 * Make_None_Active change it and then call Set_Files, so that the three file paths follow.
 * Set_Workspace_Folders has to run before these and before the settings are read or saved, since
 * they build on its folders. Reading starts from defaults and replaces them value by value, while
 * saving builds a new document, so both sides must use the same element names.
 */
#include "marlith/workspace/workspace_state.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include <pugixml.hpp>

#include "common/updater_contract.h"
#include "common/xml_file.h"
#include "marlith/texts/text_ids.h"

namespace marlith {

// Returns the first problem found, or nothing when the name can be used. For example, a/b is
// refused at the slash, which is quoted in the result, while " My Conf " passes, since blanks
// count only when there is nothing else.
std::optional<Name_Refusal> Folder_Name_Problem(std::string_view name) {
  // Blanks alone would list as an empty line in Open Configuration.
  if (name.find_first_not_of(' ') == std::string_view::npos) {
    return Name_Refusal{text::kNameEmpty, text::kNameBlank, {}};
  }
  // Both name folders that exist, and neither is a configuration.
  if (name == "." || name == "..")
    return Name_Refusal{text::kNameInvalid, text::kNameReserved, "\"" + std::string(name) + "\""};
  for (const char c : name) {
    // Where char is signed, a byte of a UTF-8 letter such as 0xC3 would be negative, hence below
    // 0x20, and refused without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\')
      return Name_Refusal{text::kNameInvalid, text::kNameCharacter, std::string("\"") + c + "\""};
    if (byte < 0x20 || byte == 0x7F) {
      // U+, four digits and the closing zero take 7 bytes; a tab gives U+0009.
      char code[8];
      std::snprintf(code, sizeof code, "U+%04X", byte);
      return Name_Refusal{text::kNameInvalid, text::kNameCharacter, code};
    }
  }
  return std::nullopt;
}

bool Is_Plain_Folder_Name(std::string_view name) { return !Folder_Name_Problem(name); }

Configuration_Files Configuration_Files_In(const std::filesystem::path& folder) {
  // The values are matched by position. All three are paths, so a swapped pair would still
  // compile.
  return {folder / kParGenFileName, folder / kReceiveFramesFileName, folder / kTransmitFramesFileName};
}

std::filesystem::path Image_File_In(const std::filesystem::path& folder) {
  return folder / common::updater::kImageRelativePath;
}

std::filesystem::path Image_Folder_In(const std::filesystem::path& folder) {
  // Taken from the image file's path, so that folder and file follow the same constant.
  return Image_File_In(folder).parent_path();
}

bool Holds_Configuration(const std::filesystem::path& folder) {
  const Configuration_Files files = Configuration_Files_In(folder);
  std::error_code ec;
  // A dangling link or an unreadable entry still blocks the name.
  return std::ranges::any_of(
      std::array{files.pargen, files.receive, files.transmit}, [&ec](const std::filesystem::path& file) {
        // With an error code the call does not throw; a failure gives some other type than
        // not_found and so counts as present. Links are not followed, which is how a dangling one
        // is noticed.
        return std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found;
      });
}

// Only joins paths and creates nothing. A Path_Project that is already set keeps pointing below
// the old root, so call this before Make_Active.
void Set_Workspace_Folders(Workspace_State& state, const std::filesystem::path& root) {
  state.Dir_Program = root;
  state.Dir_Master = root / common::updater::kMasterFolder;
  state.Dir_Projects = root / "PROJECTS";
  state.Dir_Language = root / "LANGUAGE";
}

void Set_Files(Workspace_State& state) {
  // Without an active configuration the paths stay empty, so a stray write
  // fails instead of landing in the current folder.
  if (state.Path_Project.empty()) {
    state.File_ParGen.clear();
    state.File_CAN_Rec_Frames.clear();
    state.File_CAN_Send_Frames.clear();
    return;
  }
  Configuration_Files files = Configuration_Files_In(state.Path_Project);
  state.File_ParGen = std::move(files.pargen);
  state.File_CAN_Rec_Frames = std::move(files.receive);
  state.File_CAN_Send_Frames = std::move(files.transmit);
}

// The name is joined as it is, and an absolute one would replace Dir_Projects, so it must already
// be a plain folder name. Whether the folder exists is not checked here.
void Make_Active(Workspace_State& state, const std::string& name) {
  state.Name_Project = name;
  state.Path_Project = state.Dir_Projects / name;
  Set_Files(state);
}

// Name_Project is kept on purpose: Save_Setting writes it, so the last configuration stays
// remembered.
void Make_None_Active(Workspace_State& state) {
  state.Path_Project.clear();
  Set_Files(state);
}

bool Is_Active(const Workspace_State& state) { return !state.Path_Project.empty(); }

std::string Active_Folder_Name(const Workspace_State& state) {
  if (!Is_Active(state)) return {};
  const std::string path = state.Path_Project.generic_string();
  // The closing slash keeps a neighbour such as PROJECTS2 from matching. A path that is not below
  // Dir_Projects falls through to its last part.
  const std::string prefix = state.Dir_Projects.generic_string() + "/";
  if (path.rfind(prefix, 0) == 0) return path.substr(prefix.size());
  return state.Path_Project.filename().string();
}

std::filesystem::path Settings_File(const Workspace_State& state) { return state.Dir_Program / kSettingsFileName; }

namespace {

// The element's text: every text and CDATA child joined. Missing, or holding
// child elements: nullopt, and the value keeps its default.
std::optional<std::string> Value_Text(pugi::xml_node group, const char* name) {
  const pugi::xml_node element = group ? group.child(name) : pugi::xml_node();
  if (!common::Has_Text_Value(element)) return std::nullopt;
  std::string text;
  // A CDATA section is a node of its own beside plain text, so taking the first child alone could
  // cut the value short.
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  }
  return text;
}

void Read_Text(pugi::xml_node group, const char* name, std::string& target) {
  if (auto text = Value_Text(group, name)) target = std::move(*text);
}

// A name that will be joined to a folder: an empty one means none, and
// anything but a plain folder name keeps the default, so a hand-edited file
// cannot point outside the folder.
void Read_Name(pugi::xml_node group, const char* name, std::string& target) {
  std::optional<std::string> text = Value_Text(group, name);
  if (text && (text->empty() || Is_Plain_Folder_Name(*text))) target = std::move(*text);
}

// An element with text decides the flag either way: "1" turns it on, and "true" or " 1" turns it
// off. Only a missing or unusable one leaves the target alone.
void Read_Flag(pugi::xml_node group, const char* name, bool& target) {
  if (auto text = Value_Text(group, name)) target = *text == "1";
}

}  // namespace

// The values are reset before the file is opened, so nothing from an earlier read survives a
// missing or broken file. Path_Project stays empty afterwards; making the remembered name active
// is left to the caller.
void Read_Settings(Workspace_State& state) {
  state.Name_Project.clear();
  state.Path_Project.clear();
  state.Last_IP_Address = kDefaultIpAddress;
  state.Selected_Language = kDefaultLanguage;
  state.Enable_Internet = false;
  state.Enable_Update = false;
  state.Enable_Jump_Field_Tables = false;
  state.Double_Click_Auto_Size = false;
  state.Last_Port.clear();
  state.Last_Port_Typed = false;

  const common::Result<common::Xml_File> file = common::Read_Xml_File(Settings_File(state));
  // The failure is not reported: to the caller, a missing file and a malformed one both look like
  // the defaults.
  if (!file.ok() || !file->root) return;
  const pugi::xml_node root = file->root;
  // The project and language names go through Read_Name because they are joined to folders later.
  // The address and the port are taken as free text.
  Read_Name(root.child("lastproj"), "projectname", state.Name_Project);
  Read_Text(root.child("lastipadd"), "ipaddress", state.Last_IP_Address);
  Read_Name(root.child("lastlang"), "language", state.Selected_Language);
  const pugi::xml_node internet = root.child("lastinternet");
  Read_Flag(internet, "enable_internet", state.Enable_Internet);
  Read_Flag(internet, "enable_update", state.Enable_Update);
  Read_Flag(internet, "enable_jump_field_tables", state.Enable_Jump_Field_Tables);
  Read_Flag(internet, "Double_Click_Auto_Size", state.Double_Click_Auto_Size);
  const pugi::xml_node port = root.child("lastport");
  Read_Text(port, "port", state.Last_Port);
  Read_Flag(port, "port_typed", state.Last_Port_Typed);
}

common::Status Save_Setting(const Workspace_State& state) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("Conf_Settings");
  auto add = [](pugi::xml_node group, const char* name, const std::string& text) {
    pugi::xml_node element = group.append_child(name);
    // Empty text gets no text node, so the element is written self-closing, and it reads back as
    // empty.
    if (!text.empty()) element.append_child(pugi::node_pcdata).set_value(text.c_str());
  };
  // Must stay in step with Read_Flag, which takes nothing but the exact text 1 as on.
  auto flag = [](bool value) { return std::string(value ? "1" : "0"); };
  add(root.append_child("lastproj"), "projectname", state.Name_Project);
  add(root.append_child("lastipadd"), "ipaddress", state.Last_IP_Address);
  add(root.append_child("lastlang"), "language", state.Selected_Language);
  pugi::xml_node internet = root.append_child("lastinternet");
  add(internet, "enable_internet", flag(state.Enable_Internet));
  add(internet, "enable_update", flag(state.Enable_Update));
  add(internet, "enable_jump_field_tables", flag(state.Enable_Jump_Field_Tables));
  add(internet, "Double_Click_Auto_Size", flag(state.Double_Click_Auto_Size));
  // Only once a port was used: until then the file stays as it always was.
  if (!state.Last_Port.empty()) {
    pugi::xml_node port = root.append_child("lastport");
    add(port, "port", state.Last_Port);
    add(port, "port_typed", flag(state.Last_Port_Typed));
  }
  return common::Write_Xml_File(Settings_File(state), document);
}

}  // namespace marlith
