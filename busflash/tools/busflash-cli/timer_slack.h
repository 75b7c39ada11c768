#pragma once

namespace busflash {

// Asks the system to end this process's sleeps as close to their time as it
// can: the transfer's pace is a long run of 10 ms pauses, and the default
// slack of every one of them adds up.
void Tighten_Timer_Slack();

}  // namespace busflash
