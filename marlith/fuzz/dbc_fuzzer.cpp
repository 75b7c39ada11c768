/*
 * Feeds arbitrary bytes to the DBC parser and, when they parse, runs the import on the result.
 * Errors are normal outcomes; only a crash or sanitizer report counts.
 */
#include <cstdint>
#include <string_view>

#include "marlith/dbc/dbc_file.h"
#include "marlith/dbc/dbc_import.h"
#include "marlith/dbc/dbc_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto database = marlith::Parse_Dbc(text, "fuzz.dbc");
  if (!database.ok()) return 0;
  (void)marlith::Import_Dbc(*database, marlith::kDefaultDbcNode, "fuzz.dbc");
  // Nodes from the input itself get past the unknown-node check.
  for (const std::string& node : database->nodes) {
    if (const auto imported = marlith::Import_Dbc(*database, node, "fuzz.dbc"); imported.ok()) {
      (void)marlith::Import_Summary(*imported);
    }
  }
  return 0;
}
