#include "host/app_configuration.h"

#include "app_configuration_data.h"
#include "platform/web_app.h"

namespace zeltor {

AppConfiguration build_app_configuration() {
  namespace g = generated;
  AppConfiguration config;
  config.product_name = g::kProductName;
  config.version = g::kVersion;
  config.identifier = g::kIdentifier;
  config.package_name = g::kPackageName;
  config.package_description = g::kPackageDescription;
  config.dev_server_url = g::kDevServerUrl;
  config.window = {std::string(g::kWindowLabel),
                   std::string(g::kWindowStartPage),
                   std::string(g::kWindowTitle),
                   g::kWindowWidth,
                   g::kWindowHeight,
                   g::kWindowMinWidth,
                   g::kWindowMinHeight};
  // The page may talk to itself and to the command bridge, nothing else.
  config.content_policy = std::string(g::kContentPolicy) + " " + std::string(platform::kBridgeOrigin);
  config.window_icons.assign(g::kWindowIcons, g::kWindowIcons + g::kWindowIconCount);
  config.assets = embedded_asset_table();
  return config;
}

}  // namespace zeltor
