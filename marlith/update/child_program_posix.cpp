#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "common/atomic_file.h"
#include "marlith/update/child_program.h"

extern char** environ;

namespace marlith {

namespace {

std::string_view Variable_Name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// Our environment without the variables `added` sets, then `added`.
std::vector<std::string> Child_Environment(const std::vector<std::string>& added) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view name = Variable_Name(*entry);
    const bool replaced =
        std::any_of(added.begin(), added.end(), [name](const std::string& a) { return Variable_Name(a) == name; });
    if (!replaced) entries.emplace_back(*entry);
  }
  entries.insert(entries.end(), added.begin(), added.end());
  return entries;
}

}  // namespace

common::Result<Child_Program> Child_Program::Start(const std::filesystem::path& program,
                                                   const std::vector<std::string>& arguments,
                                                   const std::vector<std::string>& environment) {
  std::vector<std::string> environment_entries = Child_Environment(environment);
  std::vector<char*> envp;
  for (std::string& entry : environment_entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  std::string name = program.native();
  argv.push_back(name.data());
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (const int e = ::posix_spawn_file_actions_init(&actions)) return common::Error{common::System_Error_Text(e)};
  if (const int e = ::posix_spawnattr_init(&attributes)) {
    ::posix_spawn_file_actions_destroy(&actions);
    return common::Error{common::System_Error_Text(e)};
  }
  // The child starts with no blocked signals and with SIGPIPE at its default,
  // whatever this process changed for itself.
  sigset_t none;
  sigset_t pipe_signal;
  sigemptyset(&none);
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  int error = ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!error) error = ::posix_spawnattr_setsigmask(&attributes, &none);
  if (!error) error = ::posix_spawnattr_setsigdefault(&attributes, &pipe_signal);
  if (!error) error = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  // glibc reports a failed exec (a missing program, no right to run it) here.
  if (!error) error = ::posix_spawn(&pid, name.c_str(), &actions, &attributes, argv.data(), envp.data());
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  if (error) return common::Error{common::System_Error_Text(error)};
  // The child is ours and not yet collected, so its number cannot have been
  // reused in between.
  // Called directly: some C libraries declare pidfd_open unusably for C++
  // or not at all. Without it (before Linux 5.3) the caller looks now and then.
  // The descriptor is close-on-exec by itself.
  int exit_fd = -1;
#ifdef SYS_pidfd_open
  exit_fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#endif
  return Child_Program(pid, exit_fd);
}

Child_Program::Child_Program(Child_Program&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      exit_fd_(std::exchange(other.exit_fd_, -1)),
      ended_(std::exchange(other.ended_, true)),
      status_(other.status_) {}

Child_Program::~Child_Program() {
  if (exit_fd_ >= 0) ::close(exit_fd_);
}

bool Child_Program::Has_Ended() {
  if (ended_ || pid_ < 0) return true;
  int status = 0;
  pid_t done = -1;
  do {
    done = ::waitpid(pid_, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  // ECHILD: someone else collected it; it has ended all the same.
  ended_ = done == pid_ || (done < 0 && errno == ECHILD);
  if (done == pid_) {
    if (WIFEXITED(status)) status_ = End_Status{false, WEXITSTATUS(status)};
    if (WIFSIGNALED(status)) status_ = End_Status{true, WTERMSIG(status)};
  }
  return ended_;
}

}  // namespace marlith
