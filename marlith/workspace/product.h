#pragma once
// Product settings: the maker's contact data printed in the GSD file and the
// web host of the home page, the download page and the version service.
// They belong to the product, not to a configuration, and live only here.
// The values are placeholders on a reserved example domain until the maker
// supplies the real ones.
#include <array>
#include <string>
#include <string_view>

namespace marlith::product {

inline constexpr std::string_view kWebHost = "www.example.com";
inline constexpr std::string_view kWebScheme = "http";

// Contact lines of the GSD file header, one item a line, in this order:
// street and number; postal code and town; province and country; telephone;
// fax; support e-mail.
inline constexpr std::array<std::string_view, 6> kVendorContact = {
    "Example Street 1",
    "00000 Example Town",
    "Example Province - Example Country",
    "Tel. : +00 000 0000000",
    "FAX. : +00 000 0000001",
    "eMail: support@example.com",
};

inline std::string Web_Address(std::string_view path_and_query) {
  return std::string(kWebScheme) + "://" + std::string(kWebHost) + std::string(path_and_query);
}

inline std::string Home_Page_Url() { return Web_Address("/HOME/default.asp?frompg=SW52830"); }
inline std::string Download_Page_Url() { return Web_Address("/Home/download/download.asp#DI52830"); }
inline std::string Version_Service_Url(std::string_view sw_code) {
  return Web_Address("/home/download/GetversionSW.asp?nomesw=" + std::string(sw_code));
}

}  // namespace marlith::product
