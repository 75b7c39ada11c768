/*
 * Moves receive and transmit frame lists between XML files, typed rows and table cells, and checks
 * them. The work is done by templates driven by two field tables; the public functions choose the
 * table, the root name and the texts. Reading keeps rows with a blank COBID, but checking, writing
 * and warnings treat the first such row as the end of the list. Writing does not check the rows,
 * so faults must be looked for with Controllo_dati beforehand.
 */
#include "marlith/model/frame_lists.h"

#include <pugixml.hpp>

#include "common/xml_file.h"
#include "marlith/model/byte_swap.h"
#include "marlith/model/trim.h"
#include "marlith/model/typed_frames.h"

namespace marlith {

namespace {

// One attribute of a row element: its name, the field holding it and the
// text a row takes when the attribute is missing.
template <typename Frame>
struct Field {
  const char* name;
  // The member pointer lets one loop read, write or copy the fields of either frame type.
  std::string Frame::*member;
  const char* reading_default;
};

// Attributes in the order the file carries them, which is also the column
// order of the table.
constexpr std::array<Field<Receive_Frame>, 6> kReceiveFields{{
    {"COBID", &Receive_Frame::COBID, ""},
    {"CAN_Type", &Receive_Frame::CAN_Type, ""},
    {"Dim", &Receive_Frame::Dim, ""},
    {"SWAP", &Receive_Frame::SWAP, ""},
    {"TimeOut", &Receive_Frame::TimeOut, "0"},
    {"Mnemonic", &Receive_Frame::Mnemonic, ""},
}};

// The order here decides the attribute order in the file and the cell order in Frame_Cells, so
// moving an entry changes both.
constexpr std::array<Field<Transmit_Frame>, 8> kTransmitFields{{
    {"COBID", &Transmit_Frame::COBID, ""},
    {"CAN_Type", &Transmit_Frame::CAN_Type, ""},
    {"Dim", &Transmit_Frame::Dim, ""},
    {"SWAP", &Transmit_Frame::SWAP, ""},
    {"OnChange", &Transmit_Frame::OnChange, "N"},
    {"OnTimer", &Transmit_Frame::OnTimer, "N"},
    {"Time", &Transmit_Frame::Time, ""},
    {"Mnemonic", &Transmit_Frame::Mnemonic, ""},
}};

constexpr const char* kReceiveRoot = "Receive_Frames";
constexpr const char* kTransmitRoot = "Transmit_Frames";
constexpr const char* kVersionComment = "SW_VERSION = 1.000";

// Turns each child element of the root into a row, without comparing the element names or judging
// the values. The texts are stored as they stand, so faulty ones survive until Check_List sees
// them.
template <typename Frame, std::size_t N>
common::Result<std::vector<Frame>> Read_Rows(const std::filesystem::path& file,
                                             const std::array<Field<Frame>, N>& fields) {
  auto xml = common::Read_Xml_File(file);
  if (!xml) return xml.error();
  std::vector<Frame> rows;
  // A file without a root element gives an empty list, not an error.
  if (!xml->root) return rows;
  for (const pugi::xml_node element : common::Element_Children(xml->root)) {
    Frame frame;
    for (const auto& field : fields) {
      const pugi::xml_attribute attribute = element.attribute(field.name);
      // The default stands in only for a missing attribute; one that is present but empty stays
      // empty.
      frame.*field.member = attribute ? attribute.value() : field.reading_default;
    }
    rows.push_back(std::move(frame));
  }
  return rows;
}

// Fits any number of rows into the fixed-size table. Rows beyond its end are dropped, and slots
// the file does not fill keep their initial value.
template <typename List, typename Frame>
common::Result<Loaded_List<List>> Cut_To_Table(common::Result<std::vector<Frame>> rows) {
  if (!rows) return rows.error();
  Loaded_List<List> loaded;
  // Counted before the cut, so a caller can see that the file held more rows than the table.
  loaded.file_rows = static_cast<int>(rows->size());
  for (std::size_t i = 0; i < rows->size() && i < loaded.rows.size(); ++i) loaded.rows[i] = std::move((*rows)[i]);
  return loaded;
}

bool Blank(const std::string& text) { return Trim_Blanks(text).empty(); }

// Reports one fault at a time: the first fault of the first faulty row, as the list's prefix, the
// row number from 1 and the fault's text. Rows behind a blank COBID are not looked at.
template <typename List>
std::optional<std::string> Check_List(const List& list, const Frame_List_Texts& which,
                                      const Text_Table& texts) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (Blank(list[i].COBID)) return std::nullopt;
    const int row = static_cast<int>(i + 1);
    if (const Checked_Frame checked = Check_Frame(list[i], row); !checked.faults.empty()) {
      return texts[which.error_row] + std::to_string(row) + texts[checked.faults.front().message];
    }
  }
  return std::nullopt;
}

template <typename Frame, std::size_t N>
bool Frame_Used(const Frame& frame, const std::array<Field<Frame>, N>& fields) {
  for (const auto& field : fields) {
    const std::string_view name = field.name;
    // Check-box cells always hold "Y" or "N"; they say nothing about use.
    if (name == "OnChange" || name == "OnTimer") continue;
    if (!Blank(frame.*field.member)) return true;
  }
  return false;
}

// Tells whether Write_List would lose something the user entered. With COBIDs in rows 1 and 2,
// none in row 3 and a Mnemonic in row 4, the search starts at index 2 and finds the text at index
// 3. The blank row itself counts too, for instance when only its Dim is filled. With no blank
// COBID nothing is dropped and the loop does not start.
template <typename List, std::size_t N>
bool Dropped_Rows(const List& list, const std::array<Field<typename List::value_type>, N>& fields) {
  std::size_t first_blank = 0;
  while (first_blank < list.size() && !Blank(list[first_blank].COBID)) ++first_blank;
  for (std::size_t i = first_blank; i < list.size(); ++i) {
    if (Frame_Used(list[i], fields)) return true;
  }
  return false;
}

template <typename Frame, std::size_t N>
common::Status Write_List(const std::filesystem::path& file, std::span<const Frame> list, const char* root_name,
                          const std::array<Field<Frame>, N>& fields) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child(root_name);
  document.append_child(pugi::node_comment).set_value(kVersionComment);
  for (const auto& frame : list) {
    // Ends the list rather than skipping the row: later rows are not written even if they have a
    // COBID. Dropped_Rows must use the same limit to foresee this.
    if (Blank(frame.COBID)) break;
    pugi::xml_node row = root.append_child("row");
    // Each field is written, empty ones included, so the reading defaults do not come into play
    // for a file written here.
    for (const auto& field : fields) row.append_attribute(field.name).set_value((frame.*field.member).c_str());
  }
  return common::Write_Xml_File(file, document);
}

// What the converter does with a transmit frame it never sends.
void Sending_Warnings(const Transmit_Frame& row_texts, const Checked_Frame& checked, const std::string& row,
                      const Text_Table& texts, std::vector<std::string>& warnings) {
  // The two send switches come from the stored reading, while Time is taken from the checked one
  // and only if it was accepted. A faulty Time therefore brings no warning about a zero timer.
  const Typed_Frame stored = Read_Stored_Frame(row_texts).frame;
  if (!stored.on_change && !stored.on_timer) {
    warnings.push_back(Fill_Text(texts[kTransmitTexts.never_sent], {row}));
  } else if (stored.on_timer && checked.Accepted(Frame_Field::Time) && checked.frame.time == 0) {
    warnings.push_back(Fill_Text(texts[kTransmitTexts.timer_zero], {row}));
  }
}

// Receive frames have no send conditions; this empty overload lets List_Warnings make the same
// call for both types.
void Sending_Warnings(const Receive_Frame&, const Checked_Frame&, const std::string&, const Text_Table&,
                      std::vector<std::string>&) {}

// Works in two passes: it first checks the rows up to the first blank COBID, then compares them,
// so a row can be held against earlier results without checking them again. Fields that were not
// accepted are left out of the comparisons, as their numbers mean nothing.
template <typename Frame>
std::vector<std::string> List_Warnings(std::span<const Frame> list, const Frame_List_Texts& which,
                                       const Text_Table& texts) {
  std::vector<std::string> warnings;
  std::vector<Checked_Frame> checked;
  // The size of checked is also the index of the next row, so entry i of checked belongs to row i
  // of the list.
  while (checked.size() < list.size() && !Blank(list[checked.size()].COBID)) {
    checked.push_back(Check_Frame(list[checked.size()], static_cast<int>(checked.size() + 1)));
  }
  for (std::size_t i = 0; i < checked.size(); ++i) {
    const Checked_Frame& frame = checked[i];
    const std::string row = std::to_string(i + 1);
    // Against the first earlier row only: three equal rows give two warnings.
    if (frame.Accepted(Frame_Field::COBID)) {
      for (std::size_t earlier = 0; earlier < i; ++earlier) {
        const Checked_Frame& other = checked[earlier];
        // The extended flag is part of the identity: 0x10 as a standard and 0x10 as an extended
        // identifier do not clash.
        if (!other.Accepted(Frame_Field::COBID) || other.frame.identifier != frame.frame.identifier ||
            other.frame.extended != frame.frame.extended) {
          continue;
        }
        warnings.push_back(Fill_Text(texts[which.same_cobid], {std::to_string(earlier + 1), row}));
        break;
      }
    }
    if (frame.Accepted(Frame_Field::Dim) && frame.Accepted(Frame_Field::SWAP)) {
      const std::uint8_t code = frame.frame.swap;
      const int dim = frame.frame.dim;
      // Groups come in byte order: the last one reaches furthest.
      if (const std::vector<Swap_Group> groups = Swap_Groups(code); !groups.empty() && Beyond_Dim(groups.back(), dim)) {
        warnings.push_back(
            Fill_Text(texts[which.swap_beyond_dim],
                      {row, Swap_Value_Text(code), std::to_string(groups.back().last), std::to_string(dim)}));
      }
    }
    Sending_Warnings(list[i], frame, row, texts, warnings);
  }
  return warnings;
}

template <typename Frame, std::size_t N>
std::vector<std::string> Cells_Of(const Frame& frame, const std::array<Field<Frame>, N>& fields) {
  std::vector<std::string> cells;
  for (const auto& field : fields) cells.push_back(frame.*field.member);
  return cells;
}

template <typename Frame, std::size_t N>
Frame Frame_Of(std::span<const std::string> cells, const std::array<Field<Frame>, N>& fields) {
  Frame frame;
  // Surplus cells are ignored, and with too few the remaining fields keep the frame's own initial
  // values, not the reading defaults.
  for (std::size_t i = 0; i < N && i < cells.size(); ++i) frame.*fields[i].member = cells[i];
  return frame;
}

}  // namespace

// Accepts one letter between blanks: " y " is yes, while "Yes" and "1" are no.
bool Is_Check_Yes(std::string_view text) {
  const std::string_view trimmed = Trim_Blanks(text);
  return trimmed == "Y" || trimmed == "y";
}

// Gives the rows uncut, however many there are; Read_Receive_Frames limits the same result to the
// table.
common::Result<std::vector<Receive_Frame>> Read_Receive_Frame_Rows(const std::filesystem::path& file) {
  return Read_Rows(file, kReceiveFields);
}

common::Result<std::vector<Transmit_Frame>> Read_Transmit_Frame_Rows(const std::filesystem::path& file) {
  return Read_Rows(file, kTransmitFields);
}

common::Result<Loaded_List<Receive_List>> Read_Receive_Frames(const std::filesystem::path& file) {
  return Cut_To_Table<Receive_List>(Read_Receive_Frame_Rows(file));
}

common::Result<Loaded_List<Transmit_List>> Read_Transmit_Frames(const std::filesystem::path& file) {
  return Cut_To_Table<Transmit_List>(Read_Transmit_Frame_Rows(file));
}

std::optional<std::string> Controllo_dati(const Receive_List& list, const Text_Table& texts) {
  return Check_List(list, kReceiveTexts, texts);
}

std::optional<std::string> Controllo_dati(const Transmit_List& list, const Text_Table& texts) {
  return Check_List(list, kTransmitTexts, texts);
}

// The span overloads check lists of any length, where the ones above take the fixed tables.
std::optional<std::string> Controllo_dati(std::span<const Receive_Frame> list, const Text_Table& texts) {
  return Check_List(list, kReceiveTexts, texts);
}

std::optional<std::string> Controllo_dati(std::span<const Transmit_Frame> list, const Text_Table& texts) {
  return Check_List(list, kTransmitTexts, texts);
}

bool Rows_After_Blank_Cobid(const Receive_List& list) { return Dropped_Rows(list, kReceiveFields); }
bool Rows_After_Blank_Cobid(const Transmit_List& list) { return Dropped_Rows(list, kTransmitFields); }

common::Status Write_Receive_Frames(const std::filesystem::path& file, std::span<const Receive_Frame> list) {
  return Write_List(file, list, kReceiveRoot, kReceiveFields);
}

common::Status Write_Transmit_Frames(const std::filesystem::path& file, std::span<const Transmit_Frame> list) {
  return Write_List(file, list, kTransmitRoot, kTransmitFields);
}

common::Status Write_Receive_Frames(const std::filesystem::path& file, const Receive_List& list) {
  // The explicit span selects the overload above; passing the list itself would call this function
  // again without end.
  return Write_Receive_Frames(file, std::span<const Receive_Frame>(list));
}

common::Status Write_Transmit_Frames(const std::filesystem::path& file, const Transmit_List& list) {
  return Write_Transmit_Frames(file, std::span<const Transmit_Frame>(list));
}

std::vector<std::string> Frame_List_Warnings(std::span<const Receive_Frame> list, const Text_Table& texts) {
  return List_Warnings(list, kReceiveTexts, texts);
}

std::vector<std::string> Frame_List_Warnings(std::span<const Transmit_Frame> list, const Text_Table& texts) {
  return List_Warnings(list, kTransmitTexts, texts);
}

std::string Delete_Row_Question(const Frame_List_Texts& which, int row, const Text_Table& texts) {
  return texts[which.delete_question] + std::to_string(row);
}

std::vector<std::string> Frame_Cells(const Receive_Frame& frame) { return Cells_Of(frame, kReceiveFields); }
std::vector<std::string> Frame_Cells(const Transmit_Frame& frame) { return Cells_Of(frame, kTransmitFields); }

// Undoes Frame_Cells: cells taken from a frame give back the same texts, as both use one field
// order.
Receive_Frame Receive_Frame_From_Cells(std::span<const std::string> cells) {
  return Frame_Of(cells, kReceiveFields);
}

Transmit_Frame Transmit_Frame_From_Cells(std::span<const std::string> cells) {
  return Frame_Of(cells, kTransmitFields);
}

}  // namespace marlith
