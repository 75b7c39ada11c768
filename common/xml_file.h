#pragma once
// One reader and one writer for every XML file of the suite.
//
// Reading: a missing file is not an error (every value takes its default); a
// file that is not well-formed XML is, with the file name and the parser's
// message. The root is the document's first element: an XML declaration,
// comments or processing instructions in front of it are skipped. A value
// made only of blanks is kept: a configuration may be named that way.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "common/result.h"

namespace common {

struct Xml_File {
  bool exists = false;                       // false: the file is missing
  std::unique_ptr<pugi::xml_document> document;
  pugi::xml_node root;                       // empty when missing or no element

  // Text of the first child element `name` of the root; nullopt-like empty
  // handle when missing. Use Child_Text for the common case.
  pugi::xml_node Child(const char* name) const { return root ? root.child(name) : pugi::xml_node(); }
};

Result<Xml_File> Read_Xml_File(const std::filesystem::path& path);

// Why a file that exists cannot be read as XML, in parts a window can word
// in its user's language.
struct Xml_Problem {
  enum class Kind {
    kUnreadable,     // no file to read: `detail` is the whole English message,
                     // naming the file and the system's reason
    kNotWellFormed,  // `detail` is the parser's description
  };
  Kind kind = Kind::kUnreadable;
  std::string detail;
  std::ptrdiff_t offset = 0;  // the byte where the parser stopped
};

// What keeps Read_Xml_File from reading `path`; nothing for a file it reads
// and for a missing one.
std::optional<Xml_Problem> Xml_File_Problem(const std::filesystem::path& path);

// The element children of `parent`, skipping comments, processing
// instructions and stray text that a hand edit may have left.
std::vector<pugi::xml_node> Element_Children(pugi::xml_node parent);

// True when the element exists and holds only text (or nothing): a value
// element holding child elements counts as missing.
bool Has_Text_Value(pugi::xml_node element);

// Writes the document without declaration and without indentation, UTF-8,
// atomically.
Status Write_Xml_File(const std::filesystem::path& path, const pugi::xml_document& document);

}  // namespace common
