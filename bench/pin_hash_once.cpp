// Hashes one PIN with the program's Argon2id parameters and prints the PHC
// string: the same work that set_first_pin does, as a whole process.

#include <iostream>

#include "core/pin/pin_lock.hpp"

int main(int argc, char** argv) {
  const auto h = brindle::pin::hash_pin(argc > 1 ? argv[1] : "1234");
  if (!h) {
    std::cerr << h.error() << '\n';
    return 1;
  }
  std::cout << *h << '\n';
  return 0;
}
