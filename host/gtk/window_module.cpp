// The window and everything that needs the web engine, loaded by the
// launcher (main.cpp).

#include <exception>
#include <iostream>

#include "host/gtk/app.hpp"
#include "update/updater.hpp"

extern "C" __attribute__((visibility("default"))) int brindle_window_main(int argc, char** argv) {
  // Nothing may leave the module: an exception would end the program
  // without a word.
  try {
    brindle::host::gtk::AppHooks hooks;
    hooks.make_updater = [](const brindle::host::gtk::UpdaterContext& context) {
      return std::unique_ptr<brindle::Updater>(
          brindle::update::make_shipped_updater(
              context.stopping, context.restart,
              [progress = context.progress](const brindle::update::InstallProgress& step) {
                progress(brindle::update::progress_payload(step));
              }));
    };
    hooks.exec_restart = brindle::update::restart_by_exec;
    brindle::host::gtk::App app(std::move(hooks));
    return app.run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "Brindle stopped after a failure: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "Brindle stopped after a failure" << std::endl;
  }
  return 1;
}
