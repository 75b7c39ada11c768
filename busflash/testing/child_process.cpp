/*
 * Starts a child with posix_spawn, reads the first line of its output, signals it and reaps it.
 * Wait sets reaped_ once the child is collected; from then on Signal, Wait and the destructor
 * leave pid_ alone, since the system may give that number to another process. The two free
 * functions follow a child through the files it writes.
 */
#include "busflash/testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

extern char** environ;

namespace busflash::testing {

Child_Process::Child_Process(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& stdout_file, const std::string& stderr_file) {
  // argv points into these strings, so texts must be complete before the first pointer is taken: a
  // later push_back could move them.
  std::vector<std::string> texts;
  texts.push_back(program);
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int ends[2] = {-1, -1};
  if (stdout_file.empty()) {
    // Close-on-exec keeps both pipe ends out of the started program; the dup2 copy on stdout does
    // not inherit the flag and stays open.
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // stdin from /dev/null, so the child never waits for the test's terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // If the parent kept the write end, First_Line would never see end of file after the child's
  // exit.
  if (ends[1] >= 0) ::close(ends[1]);
  pipe_ = ends[0];
}

Child_Process::~Child_Process() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (pipe_ >= 0) ::close(pipe_);
}

std::optional<std::string> Child_Process::First_Line(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (pipe_ >= 0) {
    // The line stays in buffered_, so a second call returns the same one. Text that ends without a
    // newline gives nothing.
    if (const auto end = buffered_.find('\n'); end != std::string::npos) return buffered_.substr(0, end);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{pipe_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char chunk[256];
    const ssize_t n = ::read(pipe_, chunk, sizeof chunk);
    if (n <= 0) break;
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

void Child_Process::Signal(int signal_number) {
  if (pid_ > 0 && !reaped_) ::kill(pid_, signal_number);
}

std::optional<int> Child_Process::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0 || reaped_) return std::nullopt;
  const pid_t pid = pid_;
  // waitpid blocks in its own thread; this one sleeps on the future.
  auto waited = std::async(std::launch::async, [pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    return status;
  });
  // The kill makes the blocked waitpid return, so get() below cannot hang on a child that ignores
  // softer signals.
  if (waited.wait_for(timeout) != std::future_status::ready) ::kill(pid_, SIGKILL);
  const int status = waited.get();
  reaped_ = true;
  // Exit code 3 comes back as 3; the -1 of a failed waitpid does not count as a normal exit.
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return std::nullopt;
}

std::string Read_Text_File(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Wait_For_Text(const std::string& file, const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The file is read before the clock, so even a zero timeout looks once. A file that is not there
  // yet reads as empty.
  while (Read_Text_File(file).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace busflash::testing
