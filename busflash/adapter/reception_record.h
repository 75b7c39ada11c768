#pragma once
// The adapter reports every CAN frame it receives as a record starting with
// "PR=": 8 identifier digits, a separator, 16 data digits. Records follow
// one another in the byte stream without a length.
#include <optional>
#include <string>
#include <string_view>

namespace busflash {

struct Reception_Record {
  std::string identifier;  // as sent, e.g. "220559FF"; compared exactly
  std::string data;        // up to 16 characters, fewer when cut short
};

// Takes the records out of collected adapter output one by one.
class Record_Reader {
 public:
  explicit Record_Reader(std::string_view collected);

  // The next record, or nothing when no "PR=" is left.
  std::optional<Reception_Record> Next_Record();

 private:
  std::string text_;
};

// Blanks and control characters (codes 0 to 32) trimmed at both ends.
std::string_view Trim_Blanks(std::string_view text);

}  // namespace busflash
