#pragma once
// Names of the text-table entries that code picks by itself: messages,
// questions and the texts that depend on an outcome. Captions set in a
// window's Set_Lang keep their numbers beside the control they caption; the
// table and the language files know only the numbers.
namespace marlith::text {

// Main window.
inline constexpr int kNoConfiguration = 9;         // "None Configuration Opened "
inline constexpr int kNoConfigurationHint = 10;    // "Use Step1 to open or create new configuration"
inline constexpr int kOpenedConfiguration = 11;    // "Opened Configuration of the Converter : "
inline constexpr int kNewVersionLink = 19;         // "New Version Available. Click Here for more Details"
inline constexpr int kProjectNotValid = 18;        // "Error! Project not Valid"
inline constexpr int kImageNeedsParameters = 83;   // no "ParGen.xml" for the image

// New configuration.
inline constexpr int kNameInvalid = 105;
inline constexpr int kNameExists = 106;
inline constexpr int kNameEmpty = 107;

// Software options: the version check and the language question.
inline constexpr int kSelectedLanguage = 304;      // "Selected Language : "
inline constexpr int kPageWord = 305;              // "Page "
inline constexpr int kPageOf = 306;                // " / "
inline constexpr int kNewVersionAvailable = 314;   // "New Version Available. Click Here for more Details"
inline constexpr int kNoUpdateAvailable = 315;     // "No Update Available"
inline constexpr int kLanguageQuestionStart = 316; // 316, the old language, 317, the new one, 318
inline constexpr int kLanguageQuestionMiddle = 317;
inline constexpr int kLanguageQuestionEnd = 318;
inline constexpr int kUpdateCheckFailed = 322;     // "The update check could not be made"

// Communication parameters.
inline constexpr int kStationAddressRange = 416;   // "Error PROFIBUS!! ID Device must be between 1 and 125"
inline constexpr int kDiscardChanges = 417;        // asked by Cancel after an edit

// Row paste and the GSD file.
inline constexpr int kPasteOverwrite = 1500;       // "Row Already used. Do you want to overwrite the values?"
inline constexpr int kPasteInvalidCopy = 1501;     // "Error in the Copy values!!! ..."
inline constexpr int kPasteNothingCopied = 1502;   // "Error!!! Copy a valid row before Paste it"
inline constexpr int kGsdOverwrite = 1503;         // "File already exists! Do you want to overwrite the file?"
inline constexpr int kGsdNeedsParameters = 1504;   // "Error! Please set the Set Communication Parameter ..."

// Update dialog.
inline constexpr int kFirmwareMissingAsk = 1639;   // "The firmware file %s is missing. Start the update anyway?"

}  // namespace marlith::text
