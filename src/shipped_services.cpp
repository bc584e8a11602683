#include <memory>

#include "src/service.h"
#include "src/service_registry.h"
#include "src/startup.h"
#include "updater/updater_service.h"

namespace mv {

// Each service replaces its placeholder here when its own code lands.
void registerShippedServices(ServiceRegistry& registry) {
  registry.add(std::make_unique<EmptyService>("deep-link"));
  registry.add(std::make_unique<EmptyService>("notification"));
  registry.add(std::make_unique<updater::UpdaterService>());
}

}  // namespace mv
