#pragma once
// A CAN frame as every interface of the updater carries it, and the
// identifier fields of the boot-loader dialogue.
//
// The dialogue writes its identifiers as 8-digit fields (220559FF, ...) with
// bit 29 set, which no CAN identifier can hold: it is the USB-CAN adapter's
// mark for an extended frame. On the bus the identifier is the field's low
// 29 bits, sent as an extended frame; a received extended frame with
// identifier X stands for the field X | 0x20000000.
#include <array>
#include <cstdint>

namespace busflash {

using Frame_Data = std::array<std::uint8_t, 8>;

inline constexpr std::uint32_t kExtendedFieldMark = 0x20000000;
inline constexpr std::uint32_t kMaxStandardIdentifier = 0x7FF;
inline constexpr std::uint32_t kMaxExtendedIdentifier = 0x1FFFFFFF;

struct Can_Frame {
  std::uint32_t id = 0;
  bool extended = false;
  std::uint8_t length = 0;  // 0 to 8
  Frame_Data data{};
  // The adapter reported a frame whose identifier text (id then means
  // nothing) or data text (length is then 0) could not be read. Only the
  // USB-CAN adapter's text records can be half readable.
  bool id_unreadable = false;
  bool data_unreadable = false;
  // A remote frame (RTR): it asks for the identifier's data and carries
  // none; length is the length it asks for. Only listening hears them.
  bool remote = false;

  bool operator==(const Can_Frame&) const = default;
};

// The 8-byte frame an identifier field stands for.
Can_Frame Frame_Of_Field(std::uint32_t field, const Frame_Data& data);
// The field of a frame: its identifier, with bit 29 set when extended.
std::uint32_t Field_Of(const Can_Frame& frame);
// The frame comes from the identifier field `field` (an unreadable
// identifier comes from none).
bool Comes_From(const Can_Frame& frame, std::uint32_t field);

}  // namespace busflash
