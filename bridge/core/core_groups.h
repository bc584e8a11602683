#pragma once
// Command groups of the bridge itself: events, resources and the channel data fetch.

#include "bridge/core/command.h"

namespace mv::bridge {

// "event": listen, unlisten, emit, emit_to (asynchronous), with the listener-removal page script.
CommandGroup eventCommandGroup();
// "resources": close.
CommandGroup resourcesCommandGroup();
// "__HEARTH_CHANNEL__": fetch (the body of a large channel message; exempt from the access check).
CommandGroup channelCommandGroup();

}  // namespace mv::bridge
