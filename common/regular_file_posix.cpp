/*
 * Judges by a file's mode whether it may be read as data, then loads it whole into memory. The
 * kind is checked twice, by name before the open and through the descriptor after it, and both
 * checks share one function for their wording. Once the file is open, failures are gathered in one
 * variable instead of returned, so every path closes the descriptor.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/atomic_file.h"
#include "common/regular_file.h"

namespace common {
namespace {

std::optional<std::string> Kind_Problem(const std::filesystem::path& file, mode_t mode) {
  const std::string name = file.string();
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISDIR(mode)) return name + " is a folder, not a file";
  if (S_ISFIFO(mode)) return name + " is a FIFO, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return name + " is a device, not a file";
  return name + " is not a regular file";
}

}  // namespace

std::optional<std::string> Not_A_Regular_File(const std::filesystem::path& file) {
  struct stat info {};
  // A failed stat yields nothing whatever its cause; in Read_Regular_File the open that follows
  // then reports the reason.
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return Kind_Problem(file, info.st_mode);
}

Result<Regular_File> Read_Regular_File(const std::filesystem::path& file, std::uintmax_t max_bytes) {
  // Looked at before opening: opening a device can have effects of its own.
  if (std::optional<std::string> problem = Not_A_Regular_File(file)) return Error{std::move(*problem)};
  // O_NONBLOCK lets the open return even if the name has meanwhile become a FIFO without a writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Error{file.string() + ": " + System_Error_Text(errno)};
  struct stat info {};
  Regular_File result;
  std::optional<std::string> problem;
  if (::fstat(fd, &info) != 0) {
    problem = file.string() + ": " + System_Error_Text(errno);
  } else {
    // The name may have been pointed elsewhere since the first look.
    problem = Kind_Problem(file, info.st_mode);
  }
  if (!problem) {
    result.size = static_cast<std::uintmax_t>(info.st_size);
    if (result.size <= max_bytes) {
      result.bytes.resize(static_cast<std::size_t>(result.size));
      std::size_t done = 0;
      while (done < result.bytes.size()) {
        const ssize_t n = ::read(fd, result.bytes.data() + done, result.bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          problem = file.string() + ": " + System_Error_Text(errno);
          break;
        }
        // A file that shrank while it was read ends where it ends.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
      }
      // Drops the zero bytes that resize put beyond what was read: 100 bytes expected and 60 read
      // leave both bytes and size at 60.
      result.bytes.resize(done);
      result.size = done;
    }
  }
  ::close(fd);
  if (problem) return Error{std::move(*problem)};
  return result;
}

}  // namespace common
