#pragma once
// Child processes for the tests (the simulator, busflash-cli), started with
// an argument list.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace busflash::testing {

class Child_Process {
 public:
  // Starts `program` with `arguments`; stdout and stderr go to the files
  // named, or stdout to a pipe that First_Line reads when `stdout_file` is
  // empty.
  Child_Process(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& stdout_file, const std::string& stderr_file);
  // Ends a child still running with SIGKILL.
  ~Child_Process();
  Child_Process(const Child_Process&) = delete;
  Child_Process& operator=(const Child_Process&) = delete;

  bool Started() const { return pid_ > 0; }
  // The first line of the piped stdout; nothing when none came in `timeout`.
  std::optional<std::string> First_Line(std::chrono::milliseconds timeout);
  void Signal(int signal_number);
  // The exit status, or nothing when the child did not end in `timeout`
  // (it is then killed) or was ended by a signal.
  std::optional<int> Wait(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int pipe_ = -1;
  std::string buffered_;
  bool reaped_ = false;
};

std::string Read_Text_File(const std::string& file);
// Waits until `file` (a child's log or output) holds `text`; false when
// `timeout` passed first. Looks again every few milliseconds: a child's
// output file gives no sign of its own when it grows.
bool Wait_For_Text(const std::string& file, const std::string& text, std::chrono::milliseconds timeout);

}  // namespace busflash::testing
