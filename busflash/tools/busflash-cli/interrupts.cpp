/*
 * Keeps one note and one stop function in atomics that the handler for SIGINT and SIGTERM reads.
 * Catch_Interrupts stores both before it installs the handler, and Release_Interrupts restores the
 * defaults before it clears them, so the handler never runs with half a setup.
 */
#include "interrupts.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace {

std::atomic<const char*> interrupt_note = nullptr;
std::atomic<void (*)()> interrupt_stop = nullptr;

extern "C" void On_Interrupt(int) {
  if (const char* note = interrupt_note.load()) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, note, std::strlen(note));
  }
  // Done before stop() is called, so a second signal ends the program even when the work is slow
  // to react.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  if (void (*stop)() = interrupt_stop.load()) stop();
}

}  // namespace

void Catch_Interrupts(const char* note, void (*stop)()) {
  interrupt_note = note;
  interrupt_stop = stop;
  std::signal(SIGINT, On_Interrupt);
  std::signal(SIGTERM, On_Interrupt);
}

void Release_Interrupts() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  interrupt_stop = nullptr;
  interrupt_note = nullptr;
}
