#include "timer_slack.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace busflash {

void Tighten_Timer_Slack() {
#if defined(__linux__)
  // 1 ns: the smallest slack; failure only leaves the default.
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

}  // namespace busflash
