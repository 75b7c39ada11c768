/*
 * Turns a saved configuration into the text of a GSD device file. Load_GSD_Modules reads the
 * mapping switch and both frame lists into a GSD_Layout, Render_GSD turns that layout into text,
 * and Write_GSD puts the text on disk. The layout is what passes from the loading step to the
 * rendering step, so a caller can also fill one by hand. Rendering sets fixed text blocks around
 * the computed lines for lengths, modules and slots. Modules and slots are both numbered from 1,
 * inputs first, and the two numberings must stay in step.
 */
#include "marlith/generators/gsd.h"

#include <cstdio>
#include <string_view>

#include "common/atomic_file.h"
#include "common/text_to_int.h"
#include "marlith/model/communication_parameters.h"
#include "marlith/model/frame_lists.h"
#include "marlith/model/typed_frames.h"
#include "marlith/workspace/product.h"

namespace marlith {

namespace {

// The file's fixed parts, one line per text line; Render_GSD ends every line
// with CR LF, as the master's engineering tools expect of a GSD file.
constexpr std::string_view kHead = R"gsd(
;
;*********************** CAN / PROFIBUS Slave - Converter ***************************
;* ================================================================================ *
;*                                                                                  *
;* Vendor:   Velmora                                                                *
)gsd";

// Continues the comment box that kHead opens, after the contact lines written between the two. It
// stops at Modular_Station because the next lines of the file depend on the layout.
constexpr std::string_view kIdentity = R"gsd(
;*                                                                                  *
;* ================================================================================ *
;*                                                                                  *
;* Function:       CAN / PROFIBUS Slave - Converter                                 *
;*                                                                                  *
;*                                                                                  *
;* Order Number : DI52830                                                           *
;*                                                                                  *
;*                                                                                  *
;************************************************************************************


#Profibus_DP


;====================================================================================
;==== Prm-Text-Def-List =============================================================
;====================================================================================

PrmText=1
Text(0)="disable"
Text(1)="enable"
EndPrmText

PrmText  = 2
Text(0)  = "clock up"
Text(1)  = "clock down"
EndPrmText

PrmText  = 3
Text(1)  = "10"
Text(2)  = "20"
Text(3)  = "30"
Text(4)  = "40"
Text(5)  = "50"
EndPrmText


;=====================================================================================
;==== Ext-User-Prm-Data-Def-List =====================================================
;=====================================================================================

ExtUserPrmData=1 "[SlotNumber]"
Unsigned8 0 0-32
EndExtUserPrmData

ExtUserPrmData=2 "Diagnostic Alarm"
Bit(0) 0 0-1
Prm_Text_Ref=1
EndExtUserPrmData

ExtUserPrmData=3 "Process Alarm"
Bit(1) 0 0-1
Prm_Text_Ref=1
EndExtUserPrmData

ExtUserPrmData=4 "Counter mode"
Unsigned8 0 0-1
Prm_Text_Ref=2
EndExtUserPrmData

ExtUserPrmData=5 "Counter timebase (ms)"
Unsigned8 1 1-5
Prm_Text_Ref=3
EndExtUserPrmData

ExtUserPrmData=6 "Counter high-limit"
Unsigned16 65535 0-65535
EndExtUserPrmData

ExtUserPrmData=7 "Counter low-limit"
Unsigned16 0 0-65535
EndExtUserPrmData


;=====================================================================================
;==== General DP Keywords ============================================================
;=====================================================================================

GSD_Revision = 5
Vendor_Name = "Velmora"
Model_Name = "DI52830"
Revision = "1.00"
Ident_Number = 0xAFDE
Protocol_Ident = 0
Station_Type = 0
FMS_supp = 0
Hardware_Release = "V1.00"
Software_Release = "V1.00"
Redundancy = 0
Repeater_Ctrl_Sig = 2
24V_Pins = 0


;==============================================================================
;==== Supported baudrates =====================================================
;==============================================================================

9.6_supp = 1
19.2_supp = 1
45.45_supp = 1
93.75_supp = 1
187.5_supp = 1
500_supp = 1
1.5M_supp = 1
3M_supp = 1
6M_supp = 1
12M_supp = 1

MaxTsdr_9.6=15
MaxTsdr_19.2=15
MaxTsdr_45.45=15
MaxTsdr_93.75=15
MaxTsdr_187.5=15
MaxTsdr_500=15
MaxTsdr_1.5M=20
MaxTsdr_3M=35
MaxTsdr_6M=50
MaxTsdr_12M=95


;==============================================================================
;==== Slave specific values ===================================================
;==============================================================================

OrderNumber="DI52830"
Slave_Family = 9@Velmora@DI52830
Implementation_Type = "VPC3+"
Info_Text="Velmora: CAN / PROFIBUS Slave - Converter"
Bitmap_Device = "DPV0_1N"
Bitmap_SF="DPV0_1S"

Freeze_Mode_supp=1
Sync_Mode_supp=1
Fail_Safe=1
Auto_Baud_supp=1
Set_Slave_Add_supp=0

Min_Slave_Intervall=6

Modular_Station=1
)gsd";

// Fixed text again, from behind the computed lengths up to the heading under which the modules are
// written.
constexpr std::string_view kAfterLengths = R"gsd(
Max_Diag_Data_Len=15

WD_Base_1ms_supp = 1
Publisher_supp = 1

;==============================================================================
;==== User-Prm-Data ===========================================================
;==============================================================================

Max_User_Prm_Data_Len = 12
Ext_User_Prm_Data_Const(0)= 0x00,0x00,0x00

;==============================================================================
;==== Modulstatus =============================================================
;==============================================================================

Unit_Diag_Area = 24 - 25
Value(1)= "Slot 1: Module error"
Value(2)= "Slot 1: Wrong module"
Value(3)= "Slot 1: No module"
Unit_Diag_Area_End
Unit_Diag_Area = 26 - 27
Value(1)= "Slot 2: Module error"
Value(2)= "Slot 2: Wrong module"
Value(3)= "Slot 2: No module"
Unit_Diag_Area_End


;==============================================================================
;==== Module-Definition-List ==================================================
;==============================================================================

)gsd";

// The largest module of the cut form. It equals kMaxDim, so the length byte of a loaded layout
// runs from 0x00 to 0x3F in either form.
constexpr int kModuleBytes = 64;
constexpr int kMinDim = 1;
constexpr int kMaxDim = 64;
// Column of the closing "*" of the vendor box lines.
constexpr std::size_t kBoxWidth = 85;
// Sets a contact line's text in the column where the vendor's name begins in kHead.
constexpr std::string_view kBoxIndent = ";*           ";

// Appends the lines of a fixed block (its first and last newline belong to
// the raw string, not to the file).
void Append_Block(std::string& out, std::string_view block) {
  // Only one newline is taken off at each end, so blank lines that belong to the file, such as
  // those inside kIdentity, are kept.
  if (!block.empty() && block.front() == '\n') block.remove_prefix(1);
  if (!block.empty() && block.back() == '\n') block.remove_suffix(1);
  std::size_t start = 0;
  while (true) {
    const std::size_t end = block.find('\n', start);
    out.append(block.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    out.append("\r\n");
    // The test comes after the append, so the last line, which has no newline of its own left, is
    // still written and still gets its CR LF.
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
}

void Append_Line(std::string& out, std::string_view line) {
  out.append(line);
  out.append("\r\n");
}

// Pads the text with blanks to 84 characters and puts the "*" in column 85. A text too long for
// the box is not cut; its "*" just moves to the right.
std::string Box_Line(std::string_view item) {
  std::string line(kBoxIndent);
  line.append(item);
  if (line.size() < kBoxWidth - 1) line.append(kBoxWidth - 1 - line.size(), ' ');
  line.push_back('*');
  return line;
}

// The digit count is a minimum, filled with zeros: Hex(7, 2) gives "07", while a value that needs
// more digits is written in full.
std::string Hex(int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// {L}: the data length minus 1, at least two hexadecimal digits.
void Append_Module(std::string& out, bool input, int number, int length) {
  const std::string n = std::to_string(number);
  // The first byte tells an input (0x42) from an output (0x82), the second is the length byte, and
  // the last is the module number in hexadecimal. Input module 1 with 64 bytes gives
  // 0x42,0x3F,0x00,0x01.
  Append_Line(out, std::string("Module=\"") + (input ? "DI" : "DO") + "  (PORT" + n + ")    \" " +
                       (input ? "0x42" : "0x82") + ",0x" + Hex((length - 1) & 0xFF, 2) + ",0x00,0x" +
                       Hex(number, 2));
  // The module's reference number, in decimal. The slot lines at the end of the file name modules
  // by it.
  Append_Line(out, n);
  Append_Line(out, "EndModule");
}

// Division rounded up: 64 bytes need 1 module, 65 need 2 and 141 need 3. A length of 0 needs none.
int Module_Count(int length) { return length > 0 ? (length + kModuleBytes - 1) / kModuleBytes : 0; }

// Modules of 64 bytes and one closing module with the rest (1..64 bytes).
void Append_Cut_Modules(std::string& out, bool input, int length, int count, int& number) {
  // Without this, a length of 0 with its count of 0 would still reach the closing module, and that
  // would be given 0 - 64 * (0 - 1) = 64 bytes.
  if (length < 1) return;
  for (int i = 0; i < count - 1; ++i) Append_Module(out, input, number++, kModuleBytes);
  // 141 bytes in 3 modules become 64, 64 and 13. `number` is a reference, so the next direction
  // goes on counting where this one ended.
  Append_Module(out, input, number++, length - kModuleBytes * (count - 1));
}

// Dims of one list; every frame must describe 1..64 bytes, which a module's
// length byte can hold.
template <typename Frame>
common::Status Load_Dims(const std::filesystem::path& file, const common::Result<std::vector<Frame>>& rows,
                         std::vector<int>& dims, int& length, int& modules) {
  if (!rows) return rows.error();
  const std::vector<Stored_Frame> frames = Read_Stored_Frames(std::span<const Frame>(*rows));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // The check looks at the number as written, not at the Dim stored in the frame. A missing or
    // unreadable one has no value here and is refused just as 0 or 65 would be.
    const std::optional<std::int32_t> dim = frames[i].dim_as_written;
    if (!dim || *dim < kMinDim || *dim > kMaxDim) {
      // The same index serves the stored frames and the rows, so Read_Stored_Frames must keep the
      // rows' order and number. Rows are counted from 1 in the message.
      return common::Error{"\"" + file.string() + "\", row " + std::to_string(i + 1) + ": Dim \"" +
                           (*rows)[i].Dim + "\" must be an integer between 1 and 64"};
    }
    // An error in a later row leaves the earlier Dims in `dims` and `length`, so a layout is of
    // use only after success.
    dims.push_back(*dim);
    length += *dim;
  }
  // One module per row, which is the count for Mapping true. For Mapping false, Render_GSD works
  // out its own count from the length.
  modules = static_cast<int>(rows->size());
  return common::Status::Ok();
}

}  // namespace

common::Result<bool> Load_GSD_Modules(const std::filesystem::path& file_pargen,
                                      const std::filesystem::path& file_rec,
                                      const std::filesystem::path& file_send, GSD_Layout& layout) {
  // Load_Dims appends to the lists and adds to the lengths, so a layout used a second time has to
  // start empty or it would hold both configurations.
  layout = GSD_Layout{};
  const auto params = Read_Communication_Parameters_File(file_pargen);
  if (!params) return params.error();
  // Leaves before either frame list is read, so the caller gets false together with an empty
  // layout.
  if (!params->has_value()) return false;
  layout.Mapping = (*params)->PROFIBUS_GDS_CAN_Mapping;

  if (auto status = Load_Dims(file_rec, Read_Receive_Frame_Rows(file_rec), layout.Receive_Dims,
                              layout.Input_Length, layout.Input_Modules);
      !status) {
    return status.error();
  }
  if (auto status = Load_Dims(file_send, Read_Transmit_Frame_Rows(file_send), layout.Transmit_Dims,
                              layout.Output_Length, layout.Output_Modules);
      !status) {
    return status.error();
  }
  return true;
}

std::string Render_GSD(const GSD_Layout& given) {
  // Works on a copy because the module counts may be replaced below; the caller's layout keeps the
  // counts it had.
  GSD_Layout layout = given;
  if (!layout.Mapping) {
    layout.Input_Modules = Module_Count(layout.Input_Length);
    layout.Output_Modules = Module_Count(layout.Output_Length);
  }

  std::string out;
  Append_Block(out, kHead);
  for (std::string_view item : product::kVendorContact) Append_Line(out, Box_Line(item));
  Append_Block(out, kIdentity);
  // These counts are written before any module is. With Mapping true they are taken from the
  // layout as given, so a layout filled by hand must have counts that match its Dim lists.
  Append_Line(out, "Max_Module=" + std::to_string(layout.Input_Modules + layout.Output_Modules));
  Append_Line(out, "Modul_Offset=1");
  Append_Line(out, "Max_Input_Len=" + std::to_string(layout.Input_Length));
  Append_Line(out, "Max_Output_Len=" + std::to_string(layout.Output_Length));
  Append_Line(out, "Max_Data_Len=" + std::to_string(layout.Input_Length + layout.Output_Length));
  Append_Block(out, kAfterLengths);

  // One counter runs through both directions. With two input modules, the first output module is
  // number 3, which is also its slot.
  int number = 1;
  if (layout.Mapping) {
    for (int dim : layout.Receive_Dims) Append_Module(out, true, number++, dim);
    for (int dim : layout.Transmit_Dims) Append_Module(out, false, number++, dim);
  } else {
    Append_Cut_Modules(out, true, layout.Input_Length, layout.Input_Modules, number);
    Append_Cut_Modules(out, false, layout.Output_Length, layout.Output_Modules, number);
  }

  for (int i = 0; i < 3; ++i) Append_Line(out, "");
  Append_Line(out, "SlotDefinition");
  // Each slot names module n twice, first as its preset module and then as the only one allowed
  // there. This relies on the modules above having the numbers 1 to n without a gap.
  for (int n = 1; n <= layout.Input_Modules + layout.Output_Modules; ++n) {
    const std::string s = std::to_string(n);
    Append_Line(out, "Slot(" + s + ") = \"Slot " + s + "\" " + s + " " + s);
  }
  Append_Line(out, "EndSlotDefinition");
  for (int i = 0; i < 4; ++i) Append_Line(out, "");
  return out;
}

common::Status Write_GSD(const std::filesystem::path& file, const GSD_Layout& layout) {
  return common::Write_File_Atomically(file, Render_GSD(layout));
}

// "Line.GSD" is used as it stands and "Line.txt" becomes "Line.txt.gsd". "a.gsd.gsd" also gets a
// further ".gsd", because its first ".gsd" does not end the name.
std::optional<std::filesystem::path> GSD_File_Name(const std::string& chosen) {
  // The rule looks at the file name only, so that a folder whose name holds
  // ".gsd" does not change the outcome.
  const std::size_t name_start = chosen.find_last_of('/') == std::string::npos ? 0 : chosen.find_last_of('/') + 1;
  std::string lower = chosen.substr(name_start);
  // Folds only the letters A to Z, so the result does not depend on the locale, and the bytes of
  // other UTF-8 characters stay as they are.
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Has to come before the search below, which would accept this name as one that ends in ".gsd".
  if (lower == ".gsd") return std::nullopt;
  const std::size_t first = lower.find(".gsd");
  if (first != std::string::npos && first + 4 == lower.size()) return chosen;
  return chosen + ".gsd";
}

}  // namespace marlith
