#include "busflash/ui/window_services.h"

namespace busflash::ui {

Session_Setup Session_Setup_Of(const Window_Services& services) {
  Session_Setup setup;
  setup.factories = services.factories;
  setup.timing = services.timing;
  setup.memory = services.memory;
  setup.configured_bit_rate = services.configured_bit_rate;
  // As the window always did: a failing block is tried again until it goes
  // through or the user stops it.
  setup.max_tries = 0;
  return setup;
}

}  // namespace busflash::ui
