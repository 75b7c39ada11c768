#pragma once
// The adapter reports every CAN frame it receives as a record starting with
// "PR=": 8 identifier digits, a separator, 16 data digits. Records follow
// one another in the byte stream without a length.
#include <optional>
#include <string>
#include <string_view>

#include "busflash/channel/can_frame.h"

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

// The frame a record reports. Its identifier counts only when it is exactly
// 8 upper-case hexadecimal digits ("220559ff" is another identifier); its
// data only when they are 16 hexadecimal digits in either case.
Can_Frame Frame_Of_Record(const Reception_Record& record);

// The 16 hexadecimal digits of a record's data field as 8 bytes (digits in
// either case); nothing when it is not exactly that.
std::optional<Frame_Data> Decode_Data_Field(std::string_view data);

// Blanks and control characters (codes 0 to 32) trimmed at both ends.
std::string_view Trim_Blanks(std::string_view text);

}  // namespace busflash
