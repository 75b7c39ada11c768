#pragma once
// The simulator's account of what happened on the wire: event lines for the
// reader of the log, and every breach of the line and message forms counted
// by category so that a run can end with a verdict.
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace busflash::sim {

enum class Log_Kind { Event, Violation };

class Sim_Log {
 public:
  // Receives each finished line without its line end.
  using Sink = std::function<void(Log_Kind, const std::string&)>;

  explicit Sim_Log(Sink sink) : sink_(std::move(sink)) {}

  void Event(const std::string& line);
  // Logged as "VIOLATION: <category>: <text>".
  void Violation(std::string_view category, const std::string& text);

  int Violation_Count() const { return violation_count_; }
  const std::map<std::string, int, std::less<>>& Violations_By_Category() const { return by_category_; }

 private:
  Sink sink_;
  int violation_count_ = 0;
  std::map<std::string, int, std::less<>> by_category_;
};

}  // namespace busflash::sim
