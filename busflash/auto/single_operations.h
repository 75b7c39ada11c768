#pragma once
// busflash-cli's single operations, each over one Converter_Session: find
// the converter and tell what it holds (identify), read its configuration
// image or its firmware into a file, send it to its application, or leave
// it in its boot-loader. Each ends with one of the update's failures, so it
// exits with the same classes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "busflash/auto/auto_sequence.h"
#include "busflash/auto/cli_arguments.h"
#include "busflash/auto/converter_session.h"

namespace busflash {

// What identify found out.
struct Identity {
  std::uint32_t bit_rate = 0;
  Protection_Reading protection;
  // Read only when the protection word is accepted.
  std::optional<Project_Header> project_header;
  std::optional<Firmware_Figures> firmware;
};

struct Single_Result {
  // Nothing when the operation went through.
  std::optional<Failure> failure;
  // identify, once the protection word was read.
  std::optional<Identity> identity;
  bool went_to_application = false;
};

struct Single_Watch {
  std::function<void(const Search_Event& event)> search;
  std::function<void(int position)> progress;
};

// Runs `action` (kIdentify to kBoot) on `port` with the bit-rate `index`
// (0 searches); `file` for the reads. Nothing is written to `file` unless
// all of it was read.
Single_Result Run_Single_Operation(Converter_Session& session, Cli_Action action, const std::string& port,
                                   std::int32_t index, const std::string& file, const Single_Watch& watch = {});

// identify's output: lines of text, or one JSON object on one line.
std::string Identity_Text(const Identity& identity);
std::string Identity_Json(const Identity& identity);

}  // namespace busflash
