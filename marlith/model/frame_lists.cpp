#include "marlith/model/frame_lists.h"

#include <pugixml.hpp>

#include "common/text_to_int.h"
#include "common/xml_file.h"
#include "marlith/model/byte_swap.h"
#include "marlith/model/trim.h"

namespace marlith {

namespace {

// One attribute of a row element: its name, the field holding it and the
// text a row takes when the attribute is missing.
template <typename Frame>
struct Field {
  const char* name;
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

template <typename Frame, std::size_t N>
common::Result<std::vector<Frame>> Read_Rows(const std::filesystem::path& file,
                                             const std::array<Field<Frame>, N>& fields) {
  auto xml = common::Read_Xml_File(file);
  if (!xml) return xml.error();
  std::vector<Frame> rows;
  if (!xml->root) return rows;
  for (const pugi::xml_node element : common::Element_Children(xml->root)) {
    Frame frame;
    for (const auto& field : fields) {
      const pugi::xml_attribute attribute = element.attribute(field.name);
      frame.*field.member = attribute ? attribute.value() : field.reading_default;
    }
    rows.push_back(std::move(frame));
  }
  return rows;
}

template <typename List, typename Frame>
common::Result<Loaded_List<List>> Cut_To_Table(common::Result<std::vector<Frame>> rows) {
  if (!rows) return rows.error();
  Loaded_List<List> loaded;
  loaded.file_rows = static_cast<int>(rows->size());
  for (std::size_t i = 0; i < rows->size() && i < loaded.rows.size(); ++i) loaded.rows[i] = std::move((*rows)[i]);
  return loaded;
}

bool Blank(const std::string& text) { return Trim_Blanks(text).empty(); }

bool In_Range(const std::string& text, std::int32_t low, std::int32_t high) {
  const std::int32_t value = common::Text_To_Int(text, -1);
  return value >= low && value <= high;
}

constexpr std::int32_t kMaxCobid11 = 2047;
constexpr std::int32_t kMaxCobid29 = 0x1FFFFFFF;
constexpr std::int32_t kMaxTime = 100000000;

// The checks both lists share, up to the SWAP range; 0 when the row passes,
// else the text index of B.
template <typename Frame>
int Common_Row_Fault(const Frame& frame, const Frame_List_Texts& which) {
  const std::string_view type = Trim_Blanks(frame.CAN_Type);
  if (type != kCanType11 && type != kCanType29) return which.can_type;
  if (type == kCanType11) {
    if (!In_Range(frame.COBID, 0, kMaxCobid11)) return which.cobid_11;
  } else if (!In_Range(frame.COBID, 0, kMaxCobid29)) {
    return which.cobid_29;
  }
  if (!In_Range(frame.Dim, 1, 8)) return which.dim;
  if (!In_Range(frame.SWAP, 0, 255)) return which.swap;
  return 0;
}

int Row_Fault(const Receive_Frame& frame) {
  if (const int fault = Common_Row_Fault(frame, kReceiveTexts)) return fault;
  if (!In_Range(frame.TimeOut, 0, kMaxTime)) return kReceiveTexts.time;
  return 0;
}

bool On_Timer_Set(const Transmit_Frame& frame) { return Is_Check_Yes(frame.OnTimer); }

int Row_Fault(const Transmit_Frame& frame) {
  if (const int fault = Common_Row_Fault(frame, kTransmitTexts)) return fault;
  if (On_Timer_Set(frame) && !In_Range(frame.Time, 0, kMaxTime)) return kTransmitTexts.time;
  return 0;
}

template <typename List>
std::optional<std::string> Check_List(const List& list, const Frame_List_Texts& which,
                                      const Text_Table& texts) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (Blank(list[i].COBID)) return std::nullopt;
    if (const int fault = Row_Fault(list[i])) {
      return texts[which.error_row] + std::to_string(i + 1) + texts[fault];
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
    if (Blank(frame.COBID)) break;
    pugi::xml_node row = root.append_child("row");
    for (const auto& field : fields) row.append_attribute(field.name).set_value((frame.*field.member).c_str());
  }
  return common::Write_Xml_File(file, document);
}

// The frame as the converter tells frames apart: its identifier and whether
// the image marks it extended. nullopt when the check refuses the COBID.
template <typename Frame>
std::optional<std::pair<std::int32_t, bool>> Bus_Identity(const Frame& frame) {
  const std::int32_t cobid = common::Text_To_Int(frame.COBID, -1);
  if (cobid < 0) return std::nullopt;
  return std::pair{cobid, Trim_Blanks(frame.CAN_Type) == kCanType29};
}

template <typename Frame>
std::vector<std::string> List_Warnings(std::span<const Frame> list, const Frame_List_Texts& which,
                                       const Text_Table& texts) {
  std::vector<std::string> warnings;
  std::size_t rows = 0;
  while (rows < list.size() && !Blank(list[rows].COBID)) ++rows;
  for (std::size_t i = 0; i < rows; ++i) {
    const std::string row = std::to_string(i + 1);
    // Against the first earlier row only: three equal rows give two warnings.
    if (const auto identity = Bus_Identity(list[i])) {
      for (std::size_t earlier = 0; earlier < i; ++earlier) {
        if (Bus_Identity(list[earlier]) != identity) continue;
        warnings.push_back(Fill_Text(texts[which.same_cobid], {std::to_string(earlier + 1), row}));
        break;
      }
    }
    const std::int32_t dim = common::Text_To_Int(list[i].Dim, -1);
    const std::int32_t swap = common::Text_To_Int(list[i].SWAP, -1);
    if (dim < 0 || dim > kSwapBytes || swap < 0 || swap > 255) continue;
    const auto code = static_cast<std::uint8_t>(swap);
    // Groups come in byte order: the last one reaches furthest.
    if (const std::vector<Swap_Group> groups = Swap_Groups(code); !groups.empty() && Beyond_Dim(groups.back(), dim)) {
      warnings.push_back(
          Fill_Text(texts[which.swap_beyond_dim],
                    {row, Swap_Value_Text(code), std::to_string(groups.back().last), std::to_string(dim)}));
    }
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
  for (std::size_t i = 0; i < N && i < cells.size(); ++i) frame.*fields[i].member = cells[i];
  return frame;
}

template <typename List, std::size_t N, std::size_t C>
Cell_Table Table_Of(const List& list, const std::array<Field<typename List::value_type>, N>& fields,
                    const std::array<Column_Description, C>& columns, const Text_Table& texts) {
  std::vector<int> check_boxes;
  for (std::size_t c = 0; c < C; ++c) {
    if (columns[c].editor == Cell_Editor::Check_Box) check_boxes.push_back(static_cast<int>(c));
  }
  Cell_Table table(kFrameRows + 1, static_cast<int>(C), check_boxes);
  for (std::size_t c = 0; c < C; ++c) table.At(0, static_cast<int>(c)) = texts[columns[c].header_text];
  for (int r = 1; r <= kFrameRows; ++r) {
    table.At(r, 0) = std::to_string(r);
    const auto cells = Cells_Of(list[static_cast<std::size_t>(r - 1)], fields);
    for (std::size_t c = 0; c < cells.size(); ++c) table.At(r, static_cast<int>(c + 1)) = cells[c];
  }
  return table;
}

template <typename List, std::size_t N>
List List_Of(const Cell_Table& table, const std::array<Field<typename List::value_type>, N>& fields) {
  List list{};
  for (int r = 1; r < table.Row_Count() && r <= kFrameRows; ++r) {
    std::vector<std::string> cells;
    for (int c = 1; c < table.Column_Count(); ++c) cells.push_back(table.At(r, c));
    list[static_cast<std::size_t>(r - 1)] = Frame_Of(std::span<const std::string>(cells), fields);
  }
  return list;
}

}  // namespace

bool Is_Check_Yes(std::string_view text) {
  const std::string_view trimmed = Trim_Blanks(text);
  return trimmed == "Y" || trimmed == "y";
}

const std::array<Column_Description, kReceiveColumns> kReceiveColumnDescriptions{{
    {1716, -1, 40, Cell_Editor::None},
    {1717, 1723, 90, Cell_Editor::Free_Text},
    {1718, 1724, 90, Cell_Editor::Pick_List},
    {1719, 1725, 90, Cell_Editor::Free_Text},
    {1720, 1726, 90, Cell_Editor::Free_Text},
    {1721, 1727, 90, Cell_Editor::Free_Text},
    {1722, 1728, 530, Cell_Editor::Free_Text},
}};

const std::array<Column_Description, kTransmitColumns> kTransmitColumnDescriptions{{
    {1816, -1, 40, Cell_Editor::None},
    {1817, 1825, 90, Cell_Editor::Free_Text},
    {1818, 1826, 90, Cell_Editor::Pick_List},
    {1819, 1827, 90, Cell_Editor::Free_Text},
    {1820, 1828, 90, Cell_Editor::Free_Text},
    {1821, 1829, 65, Cell_Editor::Check_Box},
    {1822, 1830, 55, Cell_Editor::Check_Box},
    {1823, 1831, 70, Cell_Editor::Free_Text},
    {1824, 1832, 430, Cell_Editor::Free_Text},
}};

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

bool Rows_After_Blank_Cobid(const Receive_List& list) { return Dropped_Rows(list, kReceiveFields); }
bool Rows_After_Blank_Cobid(const Transmit_List& list) { return Dropped_Rows(list, kTransmitFields); }

common::Status Write_Receive_Frames(const std::filesystem::path& file, std::span<const Receive_Frame> list) {
  return Write_List(file, list, kReceiveRoot, kReceiveFields);
}

common::Status Write_Transmit_Frames(const std::filesystem::path& file, std::span<const Transmit_Frame> list) {
  return Write_List(file, list, kTransmitRoot, kTransmitFields);
}

common::Status Write_Receive_Frames(const std::filesystem::path& file, const Receive_List& list) {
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

Receive_Frame Receive_Frame_From_Cells(std::span<const std::string> cells) {
  return Frame_Of(cells, kReceiveFields);
}

Transmit_Frame Transmit_Frame_From_Cells(std::span<const std::string> cells) {
  return Frame_Of(cells, kTransmitFields);
}

Cell_Table Make_Frame_Table(const Receive_List& list, const Text_Table& texts) {
  return Table_Of(list, kReceiveFields, kReceiveColumnDescriptions, texts);
}

Cell_Table Make_Frame_Table(const Transmit_List& list, const Text_Table& texts) {
  return Table_Of(list, kTransmitFields, kTransmitColumnDescriptions, texts);
}

Receive_List Receive_List_From_Table(const Cell_Table& table) {
  return List_Of<Receive_List>(table, kReceiveFields);
}

Transmit_List Transmit_List_From_Table(const Cell_Table& table) {
  return List_Of<Transmit_List>(table, kTransmitFields);
}

}  // namespace marlith
