/*
 * Converts between identifier fields and frames: 220559FF becomes extended identifier 020559FF,
 * and Field_Of puts the mark back. A field without the mark is kept whole, not cut to 11 bits.
 */
#include "busflash/channel/can_frame.h"

namespace busflash {

Can_Frame Frame_Of_Field(std::uint32_t field, const Frame_Data& data) {
  Can_Frame frame;
  frame.extended = (field & kExtendedFieldMark) != 0;
  frame.id = frame.extended ? field & kMaxExtendedIdentifier : field;
  frame.length = 8;
  frame.data = data;
  return frame;
}

std::uint32_t Field_Of(const Can_Frame& frame) { return frame.extended ? frame.id | kExtendedFieldMark : frame.id; }

bool Comes_From(const Can_Frame& frame, std::uint32_t field) { return !frame.id_unreadable && Field_Of(frame) == field; }

}  // namespace busflash
