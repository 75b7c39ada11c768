#pragma once
// Text as code points: the language files and the version reply are trimmed
// and cut by characters, never by bytes.
#include <string>
#include <string_view>

namespace marlith {

// UTF-8 to code points; every byte of a malformed sequence gives U+FFFD.
std::u32string Decode_Utf8(std::string_view bytes);

// UTF-16 in either byte order; a lone surrogate or a final odd byte gives
// U+FFFD.
std::u32string Decode_Utf16(std::string_view bytes, bool big_endian);

// Windows-1252, the whole 0x80-0x9F row included: its five unassigned bytes
// map to the C1 control characters of the same value, as Windows does.
std::u32string Decode_Windows_1252(std::string_view bytes);

// True when every byte belongs to a well-formed UTF-8 sequence (no overlong
// forms, no surrogates, nothing above U+10FFFF).
bool Is_Valid_Utf8(std::string_view bytes);

// By byte-order mark: EF BB BF UTF-8, FF FE UTF-16LE, FE FF UTF-16BE. The
// mark itself is dropped. Without a mark, bytes that are valid UTF-8 are read
// as UTF-8 (what Linux editors save), all others as Windows-1252: accented
// Windows-1252 text is almost never valid UTF-8, so old files keep their
// meaning.
std::u32string Decode_Text_File(std::string_view bytes);

std::string Encode_Utf8(std::u32string_view text);

// Leading and trailing characters up to U+0020 removed.
std::u32string Trim_Controls(std::u32string_view text);

// Leading and trailing U+0020 removed.
std::u32string Trim_Blanks(std::u32string_view text);

}  // namespace marlith
