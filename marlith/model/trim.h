#pragma once
#include <string_view>

namespace marlith {

// The text without leading and trailing blanks and control characters (every
// byte up to 0x20), the trimming the frame checks and the image compiler use.
std::string_view Trim_Blanks(std::string_view text);

}  // namespace marlith
