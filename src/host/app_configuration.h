#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/embedded_asset_table.h"

namespace zeltor {

struct WindowConfiguration {
  std::string label;
  std::string start_page;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

// Everything the window layer is built from; fixed at build time, never changed at run time.
struct AppConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string package_name;
  std::string package_description;
  std::string dev_server_url;  // loaded by development builds only
  WindowConfiguration window;
  std::string content_policy;                               // whole, the bridge's origin included
  std::vector<std::span<const std::uint8_t>> window_icons;  // PNG files
  std::span<const EmbeddedAsset> assets;
};

AppConfiguration build_app_configuration();

}  // namespace zeltor
