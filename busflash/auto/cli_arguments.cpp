/*
 * Turns the command line into a Cli_Arguments or an error text. A single pass separates options
 * from positional arguments; checks that depend on the subcommand wait until it is over, since an
 * option may stand before or after the words it belongs to. A request for help wins over the port
 * list, and both win over the checks of the positional arguments. Without a subcommand those
 * arguments stay in updater_arguments, and with one they are taken apart into port, index and
 * file.
 */
#include "busflash/auto/cli_arguments.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "common/text_to_int.h"

namespace busflash {
namespace {

std::optional<double> Parse_Scale(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up, so "1.5x" is refused. from_chars also reads "nan", which
  // compares false with both limits, so the range tests alone would let it through; isfinite stops
  // it.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < kMinTimeScale ||
      value > kMaxTimeScale) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

common::Result<Cli_Arguments> Parse_Cli_Arguments(std::span<const std::string> arguments) {
  Cli_Arguments parsed;
  bool options_ended = false;
  bool help = false;
  bool list_ports = false;
  bool seconds_given = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Only "-h" and words that begin with two dashes are options, so "-1" and a lone "-" are
    // positional. The length is tested before the second character is read.
    if (options_ended || !argument.starts_with('-') || argument.size() < 2 ||
        (argument[1] != '-' && argument != "-h")) {
      parsed.updater_arguments.emplace_back(argument);
      continue;
    }
    // Only the first "--" is swallowed; after it even "--json" or another "--" is positional.
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    if (argument == "--help" || argument == "-h") {
      help = true;
      continue;
    }
    if (argument == "--list-ports") {
      list_ports = true;
      continue;
    }
    if (argument == "--json") {
      parsed.json = true;
      continue;
    }
    if (argument == "--no-memory") {
      parsed.no_memory = true;
      continue;
    }
    // "--name value" or "--name=value".
    std::string_view name = argument;
    std::optional<std::string_view> value;
    // Splits at the first equals sign: "--seconds=5" gives the name "--seconds" and the value "5".
    // "--seconds=" gives an empty value, which still counts as given, so the next argument is not
    // taken in its place.
    if (const auto equals = argument.find('='); equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
    }
    // The flags above match only as whole words, so "--json=1" ends here as an unknown option.
    if (name != "--max-tries" && name != "--time-scale" && name != "--seconds") {
      return common::Error{"unknown option " + std::string(argument)};
    }
    if (!value) {
      if (i + 1 >= arguments.size()) return common::Error{std::string(name) + " needs a value"};
      // Takes the next argument whatever it looks like, even one that begins with dashes, and
      // steps past it so that the loop does not read it again.
      value = arguments[++i];
    }
    if (name == "--max-tries") {
      const std::optional<std::int32_t> tries = common::Parse_Int32(*value);
      if (!tries || *tries < 0) {
        return common::Error{"--max-tries needs a whole number of 0 or more, not \"" + std::string(*value) + "\""};
      }
      parsed.max_tries = *tries;
    } else if (name == "--seconds") {
      const std::optional<std::int32_t> seconds = common::Parse_Int32(*value);
      if (!seconds || *seconds < 1 || *seconds > kMaxListenSeconds) {
        return common::Error{"--seconds needs a whole number of seconds from 1 to " +
                             std::to_string(kMaxListenSeconds) + ", not \"" + std::string(*value) + "\""};
      }
      parsed.listen_seconds = *seconds;
      seconds_given = true;
    } else {
      const std::optional<double> scale = Parse_Scale(*value);
      if (!scale) {
        return common::Error{"--time-scale needs a number from 0.001 to 1000, not \"" + std::string(*value) + "\""};
      }
      parsed.time_scale = *scale;
    }
  }
  // Reached only when the pass found no error: "--help" together with an unknown option still
  // gives the error.
  if (help) {
    parsed.action = Cli_Action::kHelp;
    return parsed;
  }
  if (list_ports) {
    parsed.action = Cli_Action::kListPorts;
    return parsed;
  }
  std::vector<std::string>& positional = parsed.updater_arguments;
  const Subcommand* subcommand = nullptr;
  for (const Subcommand& candidate : kSubcommands) {
    // Only the first positional argument can name a subcommand. A "--" before it makes no
    // difference, because the terminator is not kept in the list.
    if (!positional.empty() && positional.front() == candidate.name) subcommand = &candidate;
  }
  const common::Error json_elsewhere{"--json belongs to identify and listen"};
  const common::Error seconds_elsewhere{"--seconds belongs to listen"};
  if (subcommand == nullptr) {
    if (parsed.json) return json_elsewhere;
    if (seconds_given) return seconds_elsewhere;
    if (positional.empty()) return common::Error{"the port and the other arguments are missing"};
    // Only too many arguments are refused here; a shorter list is passed on as it is.
    if (positional.size() > kUpdaterArgumentCount) {
      return common::Error{"too many arguments: the updater takes " + std::to_string(kUpdaterArgumentCount)};
    }
    return parsed;
  }
  const std::string name(subcommand->name);
  // The count includes the subcommand's own word: with PORT and INDEX that makes 3, with FILE as
  // well 4.
  const std::size_t wanted = subcommand->takes_file ? 4 : 3;
  if (positional.size() != wanted) {
    return common::Error{name + " takes PORT INDEX" + (subcommand->takes_file ? " FILE" : "")};
  }
  const bool listen = subcommand->action == Cli_Action::kListen;
  if (parsed.json && subcommand->action != Cli_Action::kIdentify && !listen) return json_elsewhere;
  if (seconds_given && !listen) return seconds_elsewhere;
  const std::optional<std::int32_t> index = common::Parse_Int32(positional[2]);
  // The highest INDEX is one less than the number of choices, because the choices count from 0:
  // ten of them would allow 0 to 9.
  const auto last = static_cast<std::int32_t>(common::updater::kBitRateChoices.size() - 1);
  // Listening needs the rate of the bus: nothing answers a search.
  if (listen && (!index || *index <= common::updater::kSearchIndex || *index > last)) {
    return common::Error{"listen needs a bit rate: INDEX must be 1 to " + std::to_string(last) + ", not \"" +
                         positional[2] + "\""};
  }
  // An INDEX of 0 gets through here for the other subcommands; listen has refused it above.
  if (!index || *index < 0 || *index > last) {
    return common::Error{"INDEX must be 0 (search) or 1 to " + std::to_string(last) + ", not \"" + positional[2] +
                         "\""};
  }
  if (subcommand->takes_file && positional[3].empty()) return common::Error{name + ": FILE is empty"};
  parsed.action = subcommand->action;
  parsed.port = positional[1];
  parsed.index = *index;
  if (subcommand->takes_file) parsed.file = positional[3];
  // This is the returned updater_arguments under another name, so it is emptied only after port
  // and file have been copied out of it.
  positional.clear();
  return parsed;
}

}  // namespace busflash
