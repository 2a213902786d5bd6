// Replays fuzz seeds (files or directories of files) through a fuzz target,
// so every build exercises the decoders on their corpus.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::size_t n = 0;
  auto run = [&](const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++n;
  };
  for (int i = 1; i < argc; ++i) {
    fs::path p(argv[i]);
    if (fs::is_directory(p)) {
      for (const auto& e : fs::recursive_directory_iterator(p))
        if (e.is_regular_file()) run(e.path());
    } else if (fs::exists(p)) {
      run(p);
    }
  }
  // Also the empty input and a few short ones.
  LLVMFuzzerTestOneInput(nullptr, 0);
  for (unsigned b = 0; b < 256; ++b) {
    std::uint8_t one = static_cast<std::uint8_t>(b);
    LLVMFuzzerTestOneInput(&one, 1);
  }
  std::printf("replayed %zu seed files\n", n);
  return 0;
}
