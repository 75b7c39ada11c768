/*
 * Turns file bytes into code points and code points back into UTF-8. One strict reader of a single
 * sequence serves both the UTF-8 decoder and the validity test, so the two cannot disagree about
 * what is well formed. The file decoder picks the encoding by a leading mark, else by that test,
 * and passes the bytes on to one of the three decoders. None of them reports failure: what cannot
 * be read comes out as U+FFFD.
 */
#include "marlith/texts/text_decoding.h"

#include <array>

namespace marlith {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// 0x80-0x9F of Windows-1252; 0x81, 0x8D, 0x8F, 0x90 and 0x9D are unassigned
// and pass through as the C1 controls of the same value.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// `substr` clips at the end, so bytes shorter than the mark simply compare unequal.
bool Starts_With(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

// The length of the well-formed UTF-8 sequence at `i` and its code point;
// length 0 when the bytes there are not one.
struct Utf8_Sequence {
  std::size_t length;
  char32_t code_point;
};

// `i` must be below the size, since the first byte is read without a check; the bytes after it are
// read only once the length test has passed.
Utf8_Sequence Read_Utf8(std::string_view bytes, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  if (b0 < 0x80) return {1, b0};
  int length = 0;
  char32_t min = 0;
  char32_t cp = 0;
  // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upwards only values above U+10FFFF.
  // They keep length 0, as a stray continuation byte does.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, min = 0x80, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, min = 0x800, cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, min = 0x10000, cp = b0 & 0x07;
  }
  bool valid = length > 0 && i + static_cast<std::size_t>(length) <= bytes.size();
  for (int k = 1; valid && k < length; ++k) {
    const auto b = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) valid = false;
    // Each continuation byte adds six bits: E2 82 AC starts with 0x2, becomes 0x82, then 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values above U+10FFFF are not UTF-8.
  if (valid && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
  if (!valid) return {0, kReplacement};
  return {static_cast<std::size_t>(length), cp};
}

}  // namespace

std::u32string Decode_Utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Utf8_Sequence sequence = Read_Utf8(bytes, i);
    out.push_back(sequence.code_point);
    // A malformed start moves on by one byte, so the loop always ends and the next byte gets its
    // own chance to begin a sequence. A text cut off after E2 82 gives two U+FFFD.
    i += sequence.length == 0 ? 1 : sequence.length;
  }
  return out;
}

bool Is_Valid_Utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t length = Read_Utf8(bytes, i).length;
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::u32string Decode_Utf16(std::string_view bytes, bool big_endian) {
  std::u32string out;
  // The extra place is for the U+FFFD of a final odd byte.
  out.reserve(bytes.size() / 2 + 1);
  auto unit = [&](std::size_t at) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[at]);
    const auto b = static_cast<unsigned char>(bytes[at + 1]);
    return big_endian ? static_cast<char32_t>((a << 8) | b) : static_cast<char32_t>((b << 8) | a);
  };
  std::size_t i = 0;
  while (i + 1 < bytes.size()) {
    const char32_t u = unit(i);
    i += 2;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < bytes.size()) {
      const char32_t low = unit(i);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        out.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    // After a high surrogate without its partner, the unit that followed is not consumed; the next
    // round reads it as a character of its own.
    out.push_back(u >= 0xD800 && u <= 0xDFFF ? kReplacement : u);
  }
  if (i < bytes.size()) out.push_back(kReplacement);
  return out;
}

std::u32string Decode_Windows_1252(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // Outside the table's row a byte is its own code point.
    out.push_back(b >= 0x80 && b <= 0x9F ? kWindows1252High[b - 0x80] : static_cast<char32_t>(b));
  }
  return out;
}

std::u32string Decode_Text_File(std::string_view bytes) {
  if (Starts_With(bytes, "\xEF\xBB\xBF")) return Decode_Utf8(bytes.substr(3));
  if (Starts_With(bytes, "\xFF\xFE")) return Decode_Utf16(bytes.substr(2), false);
  if (Starts_With(bytes, "\xFE\xFF")) return Decode_Utf16(bytes.substr(2), true);
  // Empty input counts as valid UTF-8 and gives an empty text.
  if (Is_Valid_Utf8(bytes)) return Decode_Utf8(bytes);
  return Decode_Windows_1252(bytes);
}

std::string Encode_Utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) {
    // Replacing these first keeps the output well formed, so `Is_Valid_Utf8` accepts whatever this
    // returns.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

namespace {

// When every character is trimmed, `begin` meets `end` and the result is empty.
template <typename Predicate>
std::u32string Trim_If(std::u32string_view text, Predicate trimmed) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && trimmed(text[begin])) ++begin;
  while (end > begin && trimmed(text[end - 1])) --end;
  return std::u32string(text.substr(begin, end - begin));
}

}  // namespace

std::u32string Trim_Controls(std::u32string_view text) {
  return Trim_If(text, [](char32_t c) { return c <= 0x20; });
}

std::u32string Trim_Blanks(std::u32string_view text) {
  return Trim_If(text, [](char32_t c) { return c == 0x20; });
}

}  // namespace marlith
