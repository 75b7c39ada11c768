#include "common/xml_file.h"

#include <sstream>
#include <vector>

#include "common/atomic_file.h"
#include "common/regular_file.h"

namespace common {

namespace {

// Configuration and settings files are a few kilobytes; anything this large
// is no file of ours.
constexpr std::uintmax_t kMaxXmlBytes = 64u << 20;

// Reads and parses `path` into `file`; what went wrong, if anything.
std::optional<Xml_Problem> Load(const std::filesystem::path& path, Xml_File& file) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  file.exists = true;

  Result<Regular_File> read = Read_Regular_File(path, kMaxXmlBytes);
  // Its message names the file and says why ("… is a folder, not a file",
  // "…: Permission denied").
  if (!read) return Xml_Problem{Xml_Problem::Kind::kUnreadable, read.error().message, 0};
  if (read->size > kMaxXmlBytes) {
    return Xml_Problem{
        Xml_Problem::Kind::kUnreadable,
        path.string() + " holds " + std::to_string(read->size) + " bytes, far more than any file of a configuration",
        0};
  }
  const std::string& bytes = read->bytes;

  file.document = std::make_unique<pugi::xml_document>();
  // Parsed as a fragment so that what lies beside the root stays visible:
  // pugixml would otherwise drop a second root or stray text silently.
  const pugi::xml_parse_result parsed = file.document->load_buffer(
      bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_fragment,
      pugi::encoding_auto);
  auto not_well_formed = [](std::string description, std::ptrdiff_t offset) {
    return Xml_Problem{Xml_Problem::Kind::kNotWellFormed, std::move(description), offset};
  };
  if (!parsed) return not_well_formed(parsed.description(), parsed.offset);
  for (pugi::xml_node node = file.document->first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      return not_well_formed("Text outside the document element", node.offset_debug());
    }
    if (node.type() != pugi::node_element) continue;
    if (file.root) return not_well_formed("More than one document element", node.offset_debug());
    file.root = node;
  }
  if (!file.root) return not_well_formed("No document element found", 0);
  return std::nullopt;
}

}  // namespace

Result<Xml_File> Read_Xml_File(const std::filesystem::path& path) {
  Xml_File file;
  const std::optional<Xml_Problem> problem = Load(path, file);
  if (!problem) return file;
  if (problem->kind == Xml_Problem::Kind::kUnreadable) return Error{problem->detail};
  return Error{"\"" + path.string() + "\" is not well-formed XML: " + problem->detail + " (at byte " +
               std::to_string(problem->offset) + ")"};
}

std::optional<Xml_Problem> Xml_File_Problem(const std::filesystem::path& path) {
  Xml_File file;
  return Load(path, file);
}

std::vector<pugi::xml_node> Element_Children(pugi::xml_node parent) {
  std::vector<pugi::xml_node> children;
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) children.push_back(child);
  }
  return children;
}

bool Has_Text_Value(pugi::xml_node element) {
  if (!element) return false;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) return false;
  }
  return true;
}

Status Write_Xml_File(const std::filesystem::path& path, const pugi::xml_document& document) {
  std::ostringstream out;
  document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return Write_File_Atomically(path, out.str());
}

}  // namespace common
