// The memory a PIN check leaves with the process: the program's own hash and
// check (which give Argon2's work area back) against the same calls to
// libargon2 alone, each in a fresh child process, side by side.
//   build/bench/pin-heap [ROUNDS]

#include <argon2.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "core/pin/pin_lock.hpp"

namespace {

long anonymous_kib() {
  std::ifstream in("/proc/self/smaps_rollup");
  in.ignore(1 << 10, '\n');  // the line that names the range
  std::string key;
  long value = 0;
  while (in >> key >> value) {
    if (key == "Anonymous:") return value;
    in.ignore(1 << 10, '\n');
  }
  return -1;
}

// Runs `work` in a child; the child reports how much anonymous memory it
// grew by.
long growth_in_child(const std::function<void()>& work) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    // As in the program, where the toolkit and the engine have freed large
    // blocks before any PIN is hashed: glibc has raised its mmap threshold,
    // and Argon2's work area comes from the heap.
    auto* volatile large = static_cast<char*>(std::malloc(24 << 20));
    if (large != nullptr) large[0] = 1;
    std::free(large);
    const long before = anonymous_kib();
    work();
    const long grown = anonymous_kib() - before;
    if (write(pipe_ends[1], &grown, sizeof grown) != sizeof grown) _exit(1);
    _exit(0);
  }
  close(pipe_ends[1]);
  long grown = -1;
  if (read(pipe_ends[0], &grown, sizeof grown) != sizeof grown) grown = -1;
  close(pipe_ends[0]);
  waitpid(child, nullptr, 0);
  return grown;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const std::string pin = "2468";
  // What a parent does: set the PIN, then enter it `rounds` times.
  const long ours = growth_in_child([&] {
    const std::string phc = *brindle::pin::hash_pin(pin);
    for (int i = 0; i < rounds; ++i) brindle::pin::matches(phc, pin);
  });
  const long library = growth_in_child([&] {
    // The program's parameters: Argon2id, 2 passes, 19 MiB, 1 lane.
    char encoded[128] = {};
    const unsigned char salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    argon2id_hash_encoded(2, 19456, 1, pin.data(), pin.size(), salt, sizeof salt, 32, encoded,
                          sizeof encoded);
    for (int i = 0; i < rounds; ++i) argon2_verify(encoded, pin.data(), pin.size(), Argon2_id);
  });
  std::printf("anonymous memory left after setting a PIN and %d checks, KiB\n", rounds);
  std::printf("| | KiB |\n|---|---|\n");
  std::printf("| libargon2 alone | %ld |\n| the program's hash and check | %ld |\n", library, ours);
  return 0;
}
