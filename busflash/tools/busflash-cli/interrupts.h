#pragma once
// busflash-cli's answer to Ctrl-C and SIGTERM: the first one says on stderr
// what happens now and asks the running work to stop; a second one ends the
// program at once, as the signal's default does.

// `note` is written as it is; `stop` runs in the signal handler, so it may
// only do what a handler may (store to a lock-free atomic).
void Catch_Interrupts(const char* note, void (*stop)());
// Back to the signals' defaults.
void Release_Interrupts();
