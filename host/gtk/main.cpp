// Brindle: a calm browser that only opens the sites you saved.

#include "host/gtk/app.hpp"

int main(int argc, char** argv) {
  brindle::host::gtk::App app;
  return app.run(argc, argv);
}
