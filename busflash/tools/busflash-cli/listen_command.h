#pragma once
// busflash-cli listen: what the other nodes on the bus send.
#include "busflash/auto/cli_arguments.h"

// Listens as `parsed` asks, prints what was heard and gives the exit code.
int Run_Listen(const busflash::Cli_Arguments& parsed);
