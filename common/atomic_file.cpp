#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace common {

std::string System_Error_Text(int error_number) { return std::strerror(error_number); }

namespace {

Error Failure(const std::filesystem::path& target, int error_number) {
  return Error{"Cannot write \"" + target.string() + "\": " + System_Error_Text(error_number)};
}

}  // namespace

Status Write_File_Atomically(const std::filesystem::path& target, std::string_view bytes) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return Failure(target, errno);

  auto fail = [&](int error_number) {
    ::close(fd);
    ::unlink(pattern.c_str());
    return Status(Failure(target, error_number));
  };

  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // mkstemp creates 0600; a configuration file is an ordinary document.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(pattern.c_str());
    return Failure(target, e);
  }
  if (::rename(pattern.c_str(), target.c_str()) != 0) {
    const int e = errno;
    ::unlink(pattern.c_str());
    return Failure(target, e);
  }
  return Status::Ok();
}

}  // namespace common
