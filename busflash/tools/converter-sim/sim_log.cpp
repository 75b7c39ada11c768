/*
 * Counts each violation, in total and by category, even when no sink is set to receive its line.
 */
#include "sim_log.h"

namespace busflash::sim {

void Sim_Log::Event(const std::string& line) {
  if (sink_) sink_(Log_Kind::Event, line);
}

void Sim_Log::Violation(std::string_view category, const std::string& text) {
  ++violation_count_;
  ++by_category_[std::string(category)];
  if (sink_) sink_(Log_Kind::Violation, "VIOLATION: " + std::string(category) + ": " + text);
}

}  // namespace busflash::sim
