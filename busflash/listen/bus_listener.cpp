/*
 * Runs one listening session from start to end: it checks the request, opens the channel, then
 * alternates between bounded reads and progress reports until the time is up, a stop is seen or a
 * read fails. The checks go from those that need no port to those that do, so a refusal leaves the
 * port unopened. Frames go into the result's tally, which is kept however the loop ends.
 */
#include "busflash/listen/bus_listener.h"

#include <algorithm>
#include <memory>

#include "common/updater_contract.h"

namespace busflash {
namespace {

Listen_Result Ended(Listen_Outcome outcome, std::string message, std::uint32_t bit_rate = 0) {
  Listen_Result result;
  result.outcome = outcome;
  result.message = std::move(message);
  result.bit_rate = bit_rate;
  return result;
}

}  // namespace

Bus_Listener::Bus_Listener(Listen_Setup setup) : setup_(std::move(setup)) {}

Listen_Result Bus_Listener::Listen(std::string_view port_argument, std::int32_t index,
                                   std::chrono::microseconds duration,
                                   const std::function<void(const Listen_Progress&)>& progress) {
  const auto& choices = common::updater::kBitRateChoices;
  // Indexes count from 0, so 12 choices make 11 the last one.
  const auto last = static_cast<std::int32_t>(choices.size() - 1);
  if (index <= common::updater::kSearchIndex || index > last) {
    return Ended(Listen_Outcome::kRefused,
                 "listening needs a bit rate: index 1 to " + std::to_string(last) + ", not " + std::to_string(index));
  }
  const std::uint32_t bit_rate = choices[static_cast<std::size_t>(index)].bus_rate;
  common::Result<std::unique_ptr<Can_Channel>> made =
      Channel_For(port_argument, setup_.factories, Channel_Setup{setup_.clock, setup_.timing});
  if (!made) return Ended(Listen_Outcome::kPortError, made.error().message, bit_rate);
  Can_Channel& channel = **made;
  // Asked before the port is opened: opening a serial port alone changes
  // its lines.
  if (std::optional<std::string> refused = channel.Listen_Refusal()) {
    return Ended(Listen_Outcome::kRefused, *refused, bit_rate);
  }
  if (!channel.Can_Set(bit_rate)) return Ended(Listen_Outcome::kRefused, channel.Refusal_Text(bit_rate), bit_rate);
  // Nothing here clears the flag, so a listener once stopped does not listen again.
  if (stop_requested_) return Ended(Listen_Outcome::kStopped, std::string(kStoppedText), bit_rate);
  if (const common::serial::Open_Status opened = channel.Open(); !opened.ok()) {
    return Ended(Listen_Outcome::kPortError, opened.message, bit_rate);
  }
  // The port is open from here on, so each way out has to close it.
  if (common::Status started = channel.Start_Listening(bit_rate); !started) {
    channel.Close();
    return Ended(Listen_Outcome::kPortError, started.error().message, bit_rate);
  }
  // Asked again because a stop may have come while the port was opened and set up.
  if (stop_requested_) {
    channel.Close();
    return Ended(Listen_Outcome::kStopped, std::string(kStoppedText), bit_rate);
  }

  Listen_Result result;
  result.bit_rate = bit_rate;
  common::serial::Clock& clock = channel.Clock();
  const std::chrono::microseconds start = clock.Now();
  const std::chrono::microseconds end = start + duration;
  std::chrono::microseconds next_report = start;
  for (;;) {
    const std::chrono::microseconds now = clock.Now();
    // A read can return late: at 605 ms of a 600 ms listening this still gives 600.
    result.listened = std::min(now, end) - start;
    if (now >= end) break;
    if (now >= next_report) {
      if (progress) progress({result.listened, duration, result.tally.Frame_Count(), result.tally.Entry_Count()});
      // Counted from now, not from the missed time, so a late read is not followed by a burst of
      // reports.
      next_report = now + setup_.report_period;
    }
    // Comes after the report, so a stop requested inside the callback ends the listening in the
    // same round.
    if (stop_requested_) {
      result.stopped_early = true;
      break;
    }
    // Waits no further than the nearer of the end and the next report. With 600 ms and a period of
    // 250 ms the waits end by about 250, 500 and 600 ms, which is how a stop gets noticed within
    // one period.
    const common::Result<std::vector<Can_Frame>> heard = channel.Hear(std::min(end, next_report) - now);
    if (!heard) {
      result.outcome = Listen_Outcome::kPortError;
      std::string why = heard.error().message;
      while (!why.empty() && why.back() == ' ') why.pop_back();
      result.message = "listening on " + std::string(port_argument) + " ended after " +
                       std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(result.listened).count()) +
                       " ms: " + why;
      break;
    }
    // Frames of one read share this time, so the tally sees no gap between them.
    const std::chrono::microseconds heard_at = clock.Now();
    for (const Can_Frame& frame : *heard) result.tally.Add(frame, heard_at);
  }
  channel.Close();
  return result;
}

}  // namespace busflash
