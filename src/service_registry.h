#pragma once
// The ordered list of native services.
//
// Threads: registration and initialisation run on the main thread during start-up; run events are
// passed on the main thread. One mutex guards the list and is held while services are initialised and
// while an event is passed to them, so a service hook must not call back into the registry.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "src/run_event.h"
#include "src/service.h"

namespace mv {

class ServiceRegistry {
 public:
  // A name that is already present drops the earlier entry; the new one goes to the end.
  void add(std::unique_ptr<Service> service);

  std::vector<std::string> names() const;

  // Initialises every service in order with `sectionOf(name)`; the first failure stops, naming the
  // service and carrying its message.
  Status initializeAll(App& app, const std::function<const nlohmann::json&(const std::string&)>& sectionOf);

  void notify(App& app, const RunEvent& event);

  // Calls fn for every service in order, under the lock.
  void forEach(const std::function<void(Service&)>& fn);

 private:
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Service>> services_;  // guarded by mutex_
};

}  // namespace mv
