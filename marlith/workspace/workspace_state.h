#pragma once
// The configurator's one record of its workspace: the folders, the active
// configuration with its three file paths, the stored settings and the fixed
// identity texts. Every part of the configurator reads it; only the functions
// declared here and in configurations.h / startup.h change it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace marlith {

inline constexpr const char* kSettingsFileName = "Marlith.xml";
inline constexpr const char* kDefaultIpAddress = "192.168.2.205";
inline constexpr const char* kDefaultLanguage = "English";
inline constexpr const char* kSwCode = "SW52830";
inline constexpr const char* kSwDesc = "CAN / PROFIBUS Slave - Converter";
// The trailing blank is part of the caption.
inline constexpr const char* kTitle = "Velmora - Configurator SW52830 CAN / PROFIBUS Slave ";

// The files of a configuration folder.
inline constexpr std::string_view kParGenFileName = "ParGen.xml";
inline constexpr std::string_view kReceiveFramesFileName = "CAN_Rec_Frames.xml";
inline constexpr std::string_view kTransmitFramesFileName = "CAN_Send_Frames.xml";
// How the configuration's last update went (written by the main window).
inline constexpr std::string_view kUpdateRecordFileName = "Last_Update.xml";

struct Configuration_Files {
  std::filesystem::path pargen;
  std::filesystem::path receive;
  std::filesystem::path transmit;
};

Configuration_Files Configuration_Files_In(const std::filesystem::path& folder);

// The configuration image of a configuration folder, which the update sends,
// and the folder that holds it: a configuration has that folder from its
// creation on, so the image can be written there.
std::filesystem::path Image_File_In(const std::filesystem::path& folder);
std::filesystem::path Image_Folder_In(const std::filesystem::path& folder);

// Whether the folder holds any of the three files: writing a configuration
// there would replace one.
bool Holds_Configuration(const std::filesystem::path& folder);

struct Workspace_State {
  // Workspace root: holds MASTER, PROJECTS, LANGUAGE and the settings file.
  std::filesystem::path Dir_Program;
  std::filesystem::path Dir_Master;
  std::filesystem::path Dir_Projects;
  std::filesystem::path Dir_Language;
  // Folder of the running executables (the updater is started from here).
  // Equal to Dir_Program except for an installed program, whose workspace
  // lives in the user's data folder.
  std::filesystem::path executable_folder;

  // Name of the active configuration, also remembered for the next start.
  std::string Name_Project;
  // Dir_Projects / Name_Project while a configuration is active, else empty.
  std::filesystem::path Path_Project;
  std::filesystem::path File_ParGen;
  std::filesystem::path File_CAN_Rec_Frames;
  std::filesystem::path File_CAN_Send_Frames;

  std::string Last_IP_Address = kDefaultIpAddress;
  std::string Selected_Language = kDefaultLanguage;
  bool Enable_Internet = false;
  bool Enable_Update = false;
  bool Enable_Jump_Field_Tables = false;
  bool Double_Click_Auto_Size = false;
  int Last_Update_Option = 0;
  bool Last_Read_Back = true;
  // The port argument of the last update started, and whether it was typed
  // by hand rather than picked from the list (stored: lastport).
  std::string Last_Port;
  bool Last_Port_Typed = false;

  std::string SW_Code = kSwCode;
  std::string SW_Desc = kSwDesc;
  std::string Title = kTitle;
};

// Why a name cannot stand for one folder directly inside its parent: the
// text that refuses it (text::kNameEmpty or text::kNameInvalid) and the
// reason within it (text::kNameBlank, kNameCharacter, kNameReserved), with
// the value the reason names ("/" in quotes, U+0009 for a control
// character, the reserved name).
struct Name_Refusal {
  int text = 0;
  int reason = 0;
  std::string value;
  bool operator==(const Name_Refusal&) const = default;
};

// Nothing for a name that stands for one folder directly inside its parent:
// not empty nor made of blanks only, not "." or "..", no path separator and
// no control character.
std::optional<Name_Refusal> Folder_Name_Problem(std::string_view name);

// No Folder_Name_Problem. Names read from outside are used as paths only
// when this holds, so they cannot lead out of their folder.
bool Is_Plain_Folder_Name(std::string_view name);

// Sets the workspace folders from the workspace root (nothing is created).
void Set_Workspace_Folders(Workspace_State& state, const std::filesystem::path& root);

// Derives the three file paths from Path_Project; all three are empty while
// no configuration is active.
void Set_Files(Workspace_State& state);

// Name_Project := name, Path_Project := Dir_Projects / name, Set_Files.
void Make_Active(Workspace_State& state, const std::string& name);

// Path_Project := empty, Set_Files. Name_Project is left as it is.
void Make_None_Active(Workspace_State& state);

bool Is_Active(const Workspace_State& state);

// The active configuration's folder name; empty when none is active.
std::string Active_Folder_Name(const Workspace_State& state);

// Path of the settings file, Dir_Program / "Marlith.xml".
std::filesystem::path Settings_File(const Workspace_State& state);

// Reads the settings file into the state. A missing or malformed file gives
// every value its default; a missing or malformed value gives that value its
// default and leaves the others alone. Path_Project is left empty. A
// configuration or language name that is not a plain folder name counts as
// missing: no configuration, and the English fallback.
void Read_Settings(Workspace_State& state);

// Replaces the settings file with the stored values, in the file's fixed
// element order. The old file stays intact when writing fails.
[[nodiscard]] common::Status Save_Setting(const Workspace_State& state);

}  // namespace marlith
