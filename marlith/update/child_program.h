#pragma once
// Starting the updater as a child process from an argument list, byte for
// byte: a workspace or configuration folder whose name is not valid UTF-8
// reaches the updater unchanged, and no shell ever reads the arguments.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace marlith {

class Child_Program {
 public:
  // Starts `program` (a path, not looked up in PATH) with `arguments`; its
  // standard input is the null device, its output goes where ours goes. It
  // gets our environment with the "NAME=value" entries of `environment` set
  // on top. The error is the system's reason, e.g. "No such file or
  // directory".
  [[nodiscard]] static common::Result<Child_Program> Start(const std::filesystem::path& program,
                                                           const std::vector<std::string>& arguments,
                                                           const std::vector<std::string>& environment = {});

  Child_Program(Child_Program&& other) noexcept;
  Child_Program& operator=(Child_Program&&) = delete;
  Child_Program(const Child_Program&) = delete;
  Child_Program& operator=(const Child_Program&) = delete;
  // Leaves the program running: an updater killed while it writes the
  // converter's memory leaves the device unusable.
  ~Child_Program();

  // A descriptor that turns readable once the program has ended, for an
  // event loop to watch; -1 where the system offers none.
  int Exit_Descriptor() const { return exit_fd_; }

  // True once the program has ended, which also collects it; never waits.
  bool Has_Ended();

  struct End_Status {
    bool signalled = false;  // a signal ended it
    int code = 0;            // its exit code, or the signal's number
  };
  // How it ended, once Has_Ended said so; nothing while it runs or when
  // someone else collected it.
  std::optional<End_Status> Status() const { return status_; }

 private:
  Child_Program(int pid, int exit_fd) : pid_(pid), exit_fd_(exit_fd) {}
  int pid_ = -1;
  int exit_fd_ = -1;
  bool ended_ = false;
  std::optional<End_Status> status_;
};

}  // namespace marlith
