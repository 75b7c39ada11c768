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

// New configuration, and the names of Copy and Rename: the refusal, then
// the reason (510 to 512) on a line of its own.
inline constexpr int kNameInvalid = 105;
inline constexpr int kNameExists = 106;
inline constexpr int kNameEmpty = 107;
inline constexpr int kNameBlank = 510;      // "The name is empty or made of blanks only."
inline constexpr int kNameCharacter = 511;  // "The name may not hold the character {0}."
inline constexpr int kNameReserved = 512;   // "{0} is a reserved name."

// Open configuration: delete, rename and copy a configuration. 526 to 528
// take the configuration's name as {0}; 529 to 531 the name and the reason.
inline constexpr int kDeleteButton = 520;  // "Delete", hint 521
inline constexpr int kRenameButton = 522;  // "Rename...", hint 523
inline constexpr int kCopyButton = 524;    // "Copy...", hint 525
inline constexpr int kDeleteQuestion = 526;
inline constexpr int kRenamePrompt = 527;
inline constexpr int kCopyPrompt = 528;
inline constexpr int kDeleteFailed = 529;
inline constexpr int kRenameFailed = 530;
inline constexpr int kCopyFailed = 531;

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
inline constexpr int kDiscardChanges = 417;        // asked by Cancel after an edit, in every editor

// An editor's file that cannot be read: it is never written over unasked.
inline constexpr int kFileUnreadable = 505;           // "The window does not open, ...: {0}", the reason
inline constexpr int kFileNotWellFormed = 506;        // "{0} is damaged: ... ({1}, at byte {2})."
inline constexpr int kFreshListQuestion = 507;        // "Open the window with an empty list? ... {0} ..."
inline constexpr int kFreshParametersQuestion = 508;  // "Open the window with the default values? ..."
inline constexpr int kDamagedNotKept = 509;           // "... could not be kept as a copy ...: {0}"

// A configuration from an image: why an image is refused, and the names its
// frames get. Texts with two directions come as receive, transmit.
inline constexpr int kImageWrongSize = 420;  // "%s is not a configuration image: ..."
inline constexpr int kImageChecksum = 421;
inline constexpr int kImageFixedField = 422;
inline constexpr int kImageMappingFlag = 423;
inline constexpr int kImageBitRate = 424;
inline constexpr int kImageReceiveCount = 425;
inline constexpr int kImageTransmitCount = 426;
inline constexpr int kImageReceiveEntry = 427;
inline constexpr int kImageTransmitEntry = 428;
inline constexpr int kImageReceiveEntryCount = 429;
inline constexpr int kImageTransmitEntryCount = 430;
inline constexpr int kImageReceiveOffset = 431;
inline constexpr int kImageTransmitOffset = 432;
inline constexpr int kImageReceiveLength = 433;
inline constexpr int kImageTransmitLength = 434;
inline constexpr int kReceiveFrameName = 445;  // "Receive frame %s", the COB-ID
inline constexpr int kTransmitFrameName = 446;

// Warnings of the frame lists: the list is saved all the same.
inline constexpr int kReceiveSameCobid = 440;
inline constexpr int kTransmitSameCobid = 441;
inline constexpr int kReceiveSwapBeyondDim = 442;
inline constexpr int kTransmitSwapBeyondDim = 443;
inline constexpr int kListSavedWithWarnings = 444;  // "The list is saved. Please note:"

// CAN databases (DBC files): the main window's export, the frame windows'
// import dialog.
inline constexpr int kDbcButton = 620;  // "CAN Database (DBC)..."
inline constexpr int kDbcButtonHint = 621;
inline constexpr int kDbcFilter = 622;  // "CAN database (*.dbc)"
inline constexpr int kDbcImportButton = 630;  // "Import from DBC...", in both frame windows
inline constexpr int kDbcImportButtonHint = 631;
inline constexpr int kDbcImportTitle = 632;
inline constexpr int kDbcFileLabel = 633;     // "CAN database:"
inline constexpr int kDbcBrowse = 634;        // "Browse..."
inline constexpr int kDbcNodeLabel = 635;     // "Node of the converter:"
inline constexpr int kDbcImportColumn = 636;  // the list's headings, 636 to 640
inline constexpr int kDbcMessageColumn = 637;
inline constexpr int kDbcIdentifierColumn = 638;
inline constexpr int kDbcLengthColumn = 639;
inline constexpr int kDbcSenderColumn = 640;
inline constexpr int kDbcNotClassic = 641;   // after a length that no frame can have
inline constexpr int kDbcUnreadable = 642;   // above the reader's message
inline constexpr int kDbcTooMany = 643;      // "{0} messages are ticked; a frame list holds at most {1}"
inline constexpr int kDbcReplaceRows = 644;  // asked before the import replaces rows
inline constexpr int kDbcImportOk = 645;
inline constexpr int kDbcImportCancel = 646;

// New configuration from an image file.
inline constexpr int kNoImageFile = 451;      // "The new configuration starts empty"
inline constexpr int kImageFileLabel = 452;   // "Image file: ", then the path
inline constexpr int kChooseImageFile = 453;  // the file dialog's caption
inline constexpr int kImageFileFilter = 454;  // "Configuration images (*.bin)"
inline constexpr int kAllFilesFilter = 455;   // "All files (*)"

// PROFIBUS I/O map window; 470 and 471 caption it, 476 to 479 its buttons.
inline constexpr int kMapInputsHeading = 472;   // "Inputs: Receive CAN Frames"
inline constexpr int kMapOutputsHeading = 473;  // "Outputs: Transmit CAN Frames"
inline constexpr int kMapInputLength = 474;     // "Input length: {0} bytes"
inline constexpr int kMapOutputLength = 475;    // "Output length: {0} bytes"
inline constexpr int kMapButton = 478;          // "PROFIBUS Map", in the main and both frame windows
inline constexpr int kMapButtonHint = 479;
inline constexpr int kMapNoFrames = 480;        // "No frames"
inline constexpr int kMapReceiveFrame = 481;    // "Receive frame {0}, COB-ID {1}"
inline constexpr int kMapTransmitFrame = 482;   // "Transmit frame {0}, COB-ID {1}"
inline constexpr int kMapCanByte = 483;         // "CAN byte {0} of {1}"
inline constexpr int kMapInputByte = 484;       // "PROFIBUS input byte {0}"
inline constexpr int kMapOutputByte = 485;      // "PROFIBUS output byte {0}"
inline constexpr int kMapInSwapGroup = 486;     // "Swap group: CAN bytes {0} to {1}"
inline constexpr int kMapNotSwapped = 487;      // "Not swapped"
inline constexpr int kMapGroupBeyondDim = 488;  // "The swap group of CAN bytes {0} to {1} reaches beyond ..."
inline constexpr int kMapWithoutData = 489;     // "Frames without data bytes: {0}"

// About window; 562 to 564 are followed by their values.
inline constexpr int kAboutCaption = 560;   // "About..."
inline constexpr int kAboutSoftware = 561;  // "Software Marlith "
inline constexpr int kAboutCode = 562;      // "Software Code : "
inline constexpr int kAboutVersion = 563;   // "Version :"
inline constexpr int kAboutDocument = 564;  // "Document Code :"
inline constexpr int kAboutOk = 565;        // "OK"

// Fixed entries and questions of the editors.
inline constexpr int kAutoBaudrate = 570;     // "Auto Baudrate", the PROFIBUS bit rate
inline constexpr int kDroppedFileRows = 571;  // "The file holds {0} rows, ... the first {1}. ..."

// Row paste and the GSD file.
inline constexpr int kPasteOverwrite = 1500;       // "Row Already used. Do you want to overwrite the values?"
inline constexpr int kPasteInvalidCopy = 1501;     // "Error in the Copy values!!! ..."
inline constexpr int kPasteNothingCopied = 1502;   // "Error!!! Copy a valid row before Paste it"
inline constexpr int kGsdOverwrite = 1503;         // "File already exists! Do you want to overwrite the file?"
inline constexpr int kGsdWritten = 550;            // "GSD file written: {0}", the path
inline constexpr int kGsdNameMissing = 551;        // ".gsd" alone chosen as the name
inline constexpr int kGsdFilter = 552;             // "Generic Station Description (*.gsd)"
inline constexpr int kGsdNeedsParameters = 1504;   // "Error! Please set the Set Communication Parameter ..."

// Update dialog.
inline constexpr int kUpdatePortLabel = 1641;                   // "Select the COM port of USB to CAN Converter"
inline constexpr int kUpdateBitRateLabel = 1642;                // "Select the CAN Baudrate for the Update"
inline constexpr int kSearchBitRate = 1643;                     // "Search Baudrate", entry 0 of the bit-rate list
// The firmware file the update writes: its strip in the update dialog and
// the choice when it is missing (543 takes the file as {0}).
inline constexpr int kFirmwareFileLabel = 540;   // "Firmware file"
inline constexpr int kFirmwareFileButton = 541;  // "Choose...", hint 542
inline constexpr int kFirmwareFileButtonHint = 542;
inline constexpr int kFirmwareMissing = 543;          // "The firmware file {0} is missing."
inline constexpr int kChooseFirmwareChoice = 544;     // "Choose a firmware file..."
inline constexpr int kConfigurationOnlyChoice = 545;  // "Update only the configuration"
inline constexpr int kFirmwareFileFilter = 546;       // "Firmware images (*.sim)"
inline constexpr int kChooseFirmwareFile = 547;       // the file dialog's caption
inline constexpr int kUpdateCancel = 1619;            // "Cancel"
inline constexpr int kUpdateRunning = 1644;  // "Update running: waiting for the updater (at most 150 s)"

// The outcome of the last update in the main window: 1645 and 1647 take
// the time of day as {0}; 1646 the cause (1648 to 1658) as {0}, the time as {1}.
// The causes of the updater's exit codes are named by its failure table
// (common/updater_failures.h): 1649 to 1656 and 1659 to 1661.
inline constexpr int kLastUpdateOk = 1645;            // "Last update: OK, {0}"
inline constexpr int kLastUpdateFailed = 1646;        // "Last update failed: {0}, {1}"
inline constexpr int kLastUpdateStillRunning = 1647;  // "... still running when the wait ended after 150 s, {0}"
inline constexpr int kUpdaterNotStarted = 1648;
inline constexpr int kUpdaterOtherCode = 1657;  // "the updater ended with code {0}"
inline constexpr int kUpdaterSignal = 1658;     // "the updater was stopped by signal {0}"
// 500 and 501 take the time as {0}; 502 is the message while it runs.
inline constexpr int kLastUpdateOkConfigurationOnly = 500;  // "Last update: OK, configuration only, {0}"
inline constexpr int kLastUpdateRunning = 501;              // "... the updater is still running, started {0}"
inline constexpr int kUpdaterStillRunning = 502;            // "The updater started at {0} is still running. ..."

// Byte swap editor: the role of each data byte.
inline constexpr int kRoleNoSwap = 1923;  // "NO SWAP"
inline constexpr int kRoleStart = 1924;   // "START"
inline constexpr int kRoleSwap = 1925;    // "SWAP"
inline constexpr int kRoleEnd = 1926;     // "END"

}  // namespace marlith::text
