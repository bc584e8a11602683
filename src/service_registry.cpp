/*
 * Every public method holds the same mutex for its whole body, so add, names, initializeAll,
 * notify and forEach never interleave. The vector's order is registration order, and a replaced
 * name moves to the end.
 */
#include "src/service_registry.h"

#include <algorithm>

namespace mv {

void ServiceRegistry::add(std::unique_ptr<Service> service) {
  std::lock_guard lock(mutex_);
  const std::string name = service->name();
  // The old entry is erased before the push, so adding A, then B, then A again leaves B followed
  // by the new A.
  std::erase_if(services_, [&name](const auto& existing) { return existing->name() == name; });
  services_.push_back(std::move(service));
}

std::vector<std::string> ServiceRegistry::names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> result;
  for (const auto& service : services_) result.push_back(service->name());
  return result;
}

Status ServiceRegistry::initializeAll(App& app,
                                      const std::function<const nlohmann::json&(const std::string&)>& sectionOf) {
  std::lock_guard lock(mutex_);
  for (const auto& service : services_) {
    const std::string name = service->name();
    // sectionOf is asked once per service, just before that service initialises. Services after a
    // failing one are never initialised.
    if (auto status = service->initialize(app, sectionOf(name)); !status) {
      return fail("failed to initialize plugin `" + name + "`: " + status.error());
    }
  }
  return {};
}

void ServiceRegistry::notify(App& app, const RunEvent& event) {
  std::lock_guard lock(mutex_);
  for (const auto& service : services_) service->onRunEvent(app, event);
}

void ServiceRegistry::forEach(const std::function<void(Service&)>& fn) {
  std::lock_guard lock(mutex_);
  for (const auto& service : services_) fn(*service);
}

}  // namespace mv
