#pragma once
// The window's side of the daily allowance: a tick each second, and whether
// the window can be seen.

#include <gtk/gtk.h>

#include "host/time_keeper.hpp"

namespace brindle::host::gtk {

// Ticks `keeper` once a second until the window is gone. Minimised or not
// shown counts as out of sight.
void start_time_ticks(GtkWindow* window, TimeKeeper& keeper);

}  // namespace brindle::host::gtk
