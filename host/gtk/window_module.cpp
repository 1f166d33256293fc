// The window and everything that needs the web engine, loaded by the
// launcher (main.cpp).

#include "host/gtk/app.hpp"
#include "update/updater.hpp"

extern "C" __attribute__((visibility("default"))) int brindle_window_main(int argc, char** argv) {
  brindle::host::gtk::AppHooks hooks;
  hooks.make_updater = [] {
    return std::unique_ptr<brindle::Updater>(brindle::update::make_shipped_updater());
  };
  brindle::host::gtk::App app(std::move(hooks));
  return app.run(argc, argv);
}
