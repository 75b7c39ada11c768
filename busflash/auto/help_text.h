#pragma once
// The help texts both programs print, made from the tables they describe
// (interface kinds, bit rates, exit codes), so that what the help says is
// what the programs do.
#include <string>
#include <string_view>

namespace busflash {

// `text` after `label`, the label padded to `label_width` and indented by
// `indent`; the text wrapped at 80 columns, its later lines under its first.
std::string Help_Entry(std::string_view label, std::size_t indent, std::size_t label_width, std::string_view text);

// The eight arguments and the forms of the port argument.
std::string Arguments_Help();
// The usage lines of busflash-cli: the eight arguments, each single
// operation and the port listing.
std::string Cli_Usage();
// What INDEX of a single operation may be.
std::string Single_Index_Help();
// The order in which a search tries the bit rates.
std::string Search_Order_Help();
// "Exit codes:" and one entry per code.
std::string Exit_Codes_Help();

}  // namespace busflash
