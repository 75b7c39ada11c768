/*
 * Decides whether a text can be a name in a DBC file, by length, then characters, then the keyword
 * list.
 */
#include "marlith/dbc/dbc_names.h"

#include <algorithm>
#include <array>

namespace marlith {

namespace {

constexpr std::size_t kMaxNameLength = 32;

// Compared with case, so "bo_" is still a name. SG_ and EV_ are not in this table; Is_Dbc_Name
// tests them itself.
constexpr std::array<std::string_view, 33> kKeywords = {"VERSION",      "NS_",
                                                        "NS_DESC_",     "CM_",
                                                        "BA_DEF_",      "BA_",
                                                        "VAL_",         "CAT_DEF_",
                                                        "CAT_",         "FILTER",
                                                        "BA_DEF_DEF_",  "EV_DATA_",
                                                        "ENVVAR_DATA_", "SGTYPE_",
                                                        "SGTYPE_VAL_",  "BA_DEF_SGTYPE_",
                                                        "BA_SGTYPE_",   "SIG_TYPE_REF_",
                                                        "VAL_TABLE_",   "SIG_GROUP_",
                                                        "SIG_VALTYPE_", "SIGTYPE_VALTYPE_",
                                                        "BO_TX_BU_",    "BA_DEF_REL_",
                                                        "BA_REL_",      "BA_DEF_DEF_REL_",
                                                        "BU_SG_REL_",   "BU_EV_REL_",
                                                        "BU_BO_REL_",   "SG_MUL_VAL_",
                                                        "BS_",          "BU_",
                                                        "BO_"};

// Plain ASCII ranges keep the answer independent of the locale; the bytes of a letter such as "Ü"
// in UTF-8 are refused.
bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool Is_Dbc_Name(std::string_view name) {
  // The empty test has to come before front(), which needs at least one character. A name of 32
  // characters passes, one of 33 does not.
  if (name.empty() || name.size() > kMaxNameLength || !Letter(name.front())) return false;
  if (!std::all_of(name.begin(), name.end(), [](char c) { return Letter(c) || Digit(c); })) return false;
  // Only a whole match counts: "BO_1" is a name. "Vector__XXX" passes too, so callers that need a
  // real node must refuse it themselves.
  return std::find(kKeywords.begin(), kKeywords.end(), name) == kKeywords.end() && name != "SG_" && name != "EV_";
}

}  // namespace marlith
