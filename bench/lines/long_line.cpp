// One 16 MiB line through LineReader, written in 4 KiB pieces and in one
// write: a reader that looks at each byte once takes about as long for
// both; one that scans from the line's start on every read grows with the
// square of the pieces.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>

#include "util/io.hpp"
#include "util/lines.hpp"

namespace {

double read_ms(std::size_t size, std::size_t piece_size) {
  int p[2];
  if (::pipe(p) != 0) return -1;
  auto writer = std::async(std::launch::async, [&] {
    std::string piece(piece_size, 'x');
    for (std::size_t done = 0; done < size; done += piece.size()) (void)vx::write_all(p[1], piece);
    (void)vx::write_all(p[1], "\n");
    ::close(p[1]);
  });
  vx::LineReader r(p[0], size);
  auto t0 = std::chrono::steady_clock::now();
  auto l = r.next();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  writer.wait();
  ::close(p[0]);
  return l && *l && (*l)->size() == size ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const std::size_t size = 16u << 20;
  std::printf("%-22s %10s %10s\n", "16 MiB line written in", "min ms", "max ms");
  for (std::size_t piece : {std::size_t{4096}, size}) {
    double lo = 1e18, hi = 0;
    for (int i = 0; i < rounds; ++i) {
      double ms = read_ms(size, piece);
      if (ms < 0) {
        std::printf("the line did not come out whole\n");
        return 1;
      }
      lo = std::min(lo, ms);
      hi = std::max(hi, ms);
    }
    std::printf("%-22s %10.0f %10.0f\n", piece == size ? "one write" : "4 KiB writes", lo, hi);
  }
}
