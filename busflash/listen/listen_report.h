#pragma once
// What listening heard, as busflash-cli prints it: a table for people, or
// one JSON object for programs (the configurator reads it).
#include <string>

#include "busflash/listen/bus_listener.h"

namespace busflash {

// A heading line, then one line per entry of the tally: identifier, 11- or
// 29-bit, length, count, mean period and last data; or one line saying
// that nothing was heard.
std::string Listen_Table(const Listen_Result& result);

// {"bit_rate":N,"seconds":S,"frames":[{"id":N,"extended":B,"dlc":N,
// "count":N,"period_ms":X or null,"data":"HEX"}, ...]} and a new line; a
// remote frame's entry adds "remote":true. S is how long it listened.
std::string Listen_Json(const Listen_Result& result);

// What busflash-cli --help says about listen.
std::string Listen_Help();

}  // namespace busflash
