#pragma once
// Judging the maker's version service reply. The HTTP request itself belongs
// to the window layer; these are its fixed texts and the judgement.
#include <cstddef>
#include <string>
#include <string_view>

namespace marlith {

inline constexpr std::string_view kProgramVersion = "1.000";
inline constexpr std::string_view kNoVersionReply = "VER. 0.000";
inline constexpr std::string_view kVersionAcceptHeader =
    "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
inline constexpr std::string_view kVersionUserAgent = "Mozilla/3.0 (compatible; Indy Library)";
// The answer is a few bytes; a longer one is cut off there and counts as no
// answer, so a wrong or hostile service cannot make the program's memory grow.
inline constexpr std::size_t kMaxVersionReplyBytes = 1024;

// The version service address for `sw_code` (an HTTP/1.0 GET, no cookies,
// redirections not followed).
std::string Version_Request_Url(std::string_view sw_code);

// "VER. 1.001" -> 1001: after the first blank, trimmed, characters 1, 3, 4
// and 5 read as a decimal number; -1 for no version.
int Conv_Version(std::string_view ver_str);

// What a version check found out. No_Answer: the service could not be
// asked or did not answer (no connection, a time-out, an error status, a
// redirection); the user is told so rather than that no update exists.
enum class Version_Answer { Newer, Not_Newer, No_Answer };

// True when the reply names a newer version than this program's. An empty
// reply (a failed request) is never newer.
bool Is_Newer_Version(std::string_view reply);

}  // namespace marlith
