/*
 * Builds the single shipped capability: window "main", local pages only, four default permission
 * sets.
 */
#include "bridge/policy/capability.h"

namespace mv {

Capability shippedCapability() {
  Capability c;
  c.identifier = "default";
  c.windows = {"main"};
  c.local = true;
  c.permissions = {"core:default", "deep-link:default", "notification:default", "updater:default"};
  return c;
}

}  // namespace mv
