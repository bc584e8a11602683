#pragma once
// "path": path algebra and the base directories for the page, all answered on the dispatching thread.

#include "bridge/commands/path_ops.h"
#include "bridge/core/command.h"

namespace mv::bridge {

// With its page script: the bridge object's plugins.path = { sep: "/", delimiter: ":" }, read-only.
CommandGroup pathCommandGroup(BaseDirectories directories);

}  // namespace mv::bridge
