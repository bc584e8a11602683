/*
 * Stores Resource objects under random ids drawn with getrandom, with mutex_ held only around map
 * operations. close pulls the entry out under the lock and calls Resource::close after the lock is
 * released. clear swaps the whole map out, so destructors also run unlocked.
 */
#include "bridge/core/handle_table.h"

#include <sys/random.h>

#include <cstdio>
#include <cstdlib>

namespace mv::bridge {

std::string invalidResourceText(HandleId id) { return "The resource id " + std::to_string(id) + " is invalid."; }

namespace {
HandleId randomId() {
  HandleId id = 0;
  // Any short read or error aborts the process; there is no retry.
  if (getrandom(&id, sizeof id, 0) != static_cast<ssize_t>(sizeof id)) {
    std::fputs("failed to get random bytes\n", stderr);
    std::abort();
  }
  return id;
}
}  // namespace

// Drawn outside the lock; on a collision try_emplace leaves the existing entry untouched and the
// loop draws again.
HandleId HandleTable::add(std::shared_ptr<Resource> object) {
  for (;;) {
    auto id = randomId();
    std::lock_guard lock(mutex_);
    if (objects_.try_emplace(id, object).second) return id;
  }
}

std::shared_ptr<Resource> HandleTable::find(HandleId id) const {
  std::lock_guard lock(mutex_);
  auto it = objects_.find(id);
  return it == objects_.end() ? nullptr : it->second;
}

Status HandleTable::close(HandleId id) {
  auto object = take(id);
  if (!object) return fail(invalidResourceText(id));
  object->close();
  return {};
}

std::shared_ptr<Resource> HandleTable::take(HandleId id) {
  std::lock_guard lock(mutex_);
  // extract removes the node, so a second take of the same id yields null.
  auto node = objects_.extract(id);
  return node.empty() ? nullptr : std::move(node.mapped());
}

bool HandleTable::contains(HandleId id) const {
  std::lock_guard lock(mutex_);
  return objects_.contains(id);
}

std::size_t HandleTable::size() const {
  std::lock_guard lock(mutex_);
  return objects_.size();
}

// The swap empties objects_ under the lock; the objects are released when released goes out of
// scope.
void HandleTable::clear() {
  std::unordered_map<HandleId, std::shared_ptr<Resource>> released;
  {
    std::lock_guard lock(mutex_);
    released.swap(objects_);
  }
  // Destructors run outside the lock.
}

}  // namespace mv::bridge
