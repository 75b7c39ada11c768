#pragma once
// The simulator's end of the serial line: a pseudo-terminal whose other end
// (the device path) the updater opens as its serial port.
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"

namespace busflash::sim {

enum class Port_Event { Opened, Closed };

class Pty_Port {
 public:
  // A new pseudo-terminal with the device side in raw mode (no echo, no CR LF
  // translation), ready for the updater to open.
  static common::Result<std::unique_ptr<Pty_Port>> Open();
  ~Pty_Port();
  Pty_Port(const Pty_Port&) = delete;
  Pty_Port& operator=(const Pty_Port&) = delete;

  const std::string& Device_Path() const { return device_path_; }
  // Our side: what the updater writes is read here and the other way round.
  // -1 after Hang_Up.
  int Master() const { return master_; }
  // Readable when the device was opened or closed; -1 where the platform
  // cannot tell.
  int Watch() const { return watch_; }

  // Openings and closings of the device since the last call. After a closing
  // the exclusive-use mark that the updater set is cleared, so that the next
  // run of the updater can open the port again.
  std::vector<Port_Event> Take_Events();

  // Closes the line as an unplugged adapter would: the updater's reads and
  // writes fail from now on.
  void Hang_Up();

 private:
  Pty_Port() = default;

  std::string device_path_;
  int master_ = -1;
  // Held open by ourselves so that the line does not hang up whenever the
  // updater closes it between runs.
  int own_device_ = -1;
  int watch_ = -1;
};

}  // namespace busflash::sim
