#include <memory>

#include "src/service.h"
#include "src/service_registry.h"
#include "src/startup.h"
#include "deeplink/deep_link_plugin.h"
#include "notification/notification_service.h"
#include "updater/updater_service.h"

namespace mv {

// Each service replaces its placeholder here when its own code lands.
void registerShippedServices(ServiceRegistry& registry) {
  registry.add(std::make_unique<deeplink::DeepLinkPlugin>());
  registry.add(std::make_unique<notification::NotificationService>());
  registry.add(std::make_unique<updater::UpdaterService>());
}

}  // namespace mv
