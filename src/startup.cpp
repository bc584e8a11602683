#include "src/startup.h"

#include <utility>

#include "src/app.h"
#include "src/config_thread.h"
#include "src/failure_report.h"
#include "src/invoke_key.h"
#include "window/asset_scheme.h"
#include "window/menu_model.h"

namespace mv {
namespace {

constexpr const char* kRunError = "error running Morvelant desktop app: ";

int startupFailure(std::string_view message, std::source_location where = std::source_location::current()) {
  reportFailure("main", message, where);
  return kStartupFailureStatus;
}

platform::MenuBar defaultMenu(App& app) {
  const auto& config = app.config();
  const auto& package = app.package();
  DefaultMenuInputs inputs;
  inputs.packageName = package.name;
  inputs.appName = config.productName.value_or(package.name);
  // The configuration has neither a bundle copyright nor a publisher.
  inputs.about = defaultAboutInfo(package.name, package.version.toString(), std::nullopt, std::nullopt);
  return buildDefaultMenu(inputs, app.menuIds());
}

}  // namespace

int runShell(StartupOptions options) {
  // 1. The application object with the bridge's invoke key.
  auto key = generateInvokeKey();
  if (!key) return startupFailure(key.error());
  ProcessEnvironment environment;
  environment.arguments = options.arguments;
  platform::ApplicationOptions platformOptions;
  platformOptions.applicationId = "com.morvelant.desktop";
  platformOptions.displayName = "Morvelant";
  platformOptions.unique = options.uniqueApplication;
  platformOptions.arguments = options.arguments;
  App app(platform::createApplication(platformOptions), std::move(*key), std::move(environment));

  // 2. The native services, in order; nothing of them runs yet.
  if (options.registerServices) {
    options.registerServices(app.services());
  } else {
    registerShippedServices(app.services());
  }

  // 3. The configuration record, on its own thread.
  auto built = buildConfigOnThread(options.buildConfig);
  if (!built) {
    if (!built.error().started) return startupFailure(built.error().message);
    return startupFailure("the generated context panicked during creation");
  }
  app.setConfig(built->config, built->package);

  // 5. The event loop and the native application object (4, the default menu factory, is defaultMenu).
  if (auto status = app.initializePlatform(); !status) return startupFailure(kRunError + status.error());
  // 7. Main-thread operations compare against this.
  app.recordMainThread();
  // 8. The application menu.
  if (auto status = app.installApplicationMenu(defaultMenu(app)); !status) {
    return startupFailure(kRunError + status.error());
  }
  // 9, 10. The core command groups and the channel group.
  if (options.registerCommandGroups) {
    if (auto status = options.registerCommandGroups(app); !status) return startupFailure(kRunError + status.error());
  }
  // 11. The services, each with its section of the plugin settings or JSON null.
  const auto& config = app.config();
  auto initialized = app.services().initializeAll(
      app, [&config](const std::string& name) -> const nlohmann::json& { return config.pluginSettings(name); });
  if (!initialized) return startupFailure(kRunError + initialized.error());

  // The local asset scheme, after any scheme a service registered.
  auto documents = options.documents;
  auto assets = app.registerScheme(
      {std::string(kAssetScheme),
       [&app, documents](platform::SchemeRequest request, platform::SchemeResponder responder) {
         responder.respond(serveAsset(request.url, documents, app.windows().originOf(request.webViewLabel)));
       },
       true, true});
  if (!assets) return startupFailure(kRunError + assets.error());

  if (options.beforeRun) {
    if (auto status = options.beforeRun(app); !status) return startupFailure(kRunError + status.error());
  }
  app.setReadyHook(std::move(options.setup));
  // 12. The loop; Ready creates the windows.
  return app.run();
}

}  // namespace mv
