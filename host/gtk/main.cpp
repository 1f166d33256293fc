// Brindle: a calm browser that only opens the sites you saved.

#include "host/gtk/app.hpp"
#include "update/updater.hpp"

int main(int argc, char** argv) {
  brindle::host::gtk::AppHooks hooks;
  hooks.make_updater = [] {
    return std::unique_ptr<brindle::Updater>(brindle::update::make_shipped_updater());
  };
  brindle::host::gtk::App app(std::move(hooks));
  return app.run(argc, argv);
}
