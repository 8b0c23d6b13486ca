// Verifying a 100 MiB package, "Ed" (signature over the bytes) and "ED" (over their BLAKE2b
// digest), against Debian's `minisign -V` on the same file in the same run.
//
//   ours_in_memory         update::verify on bytes already in memory, as the app verifies a
//                          downloaded package
//   ours_file              update::verify_file in this process: read (or, for "ED", stream)
//                          the file and verify
//   ours_whole_program     `orvanta-release verify FILE`: start the program, then as above
//   minisign_whole_program `minisign -V -m FILE`: start, read the file, verify
//
// The MB/s counter is decimal megabytes of package per CPU second: this process's CPU time for
// the in-process rows, the child's user+system time for the whole-program rows. The machines
// this runs on are shared, and CPU time is what a busy neighbour disturbs least; all rows do
// single-threaded work, so on an idle machine CPU time and wall time agree.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "update/updater.h"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t package_size = 100u << 20;

std::pair<int, double> run_measured(std::vector<std::string> args) {
  const auto ran = orvanta::testing::run_program(std::move(args));
  return {ran.status, ran.cpu_seconds};
}

int run(std::vector<std::string> args) { return run_measured(std::move(args)).first; }

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string base64_of_file(const fs::path& path) {
  std::string raw = read_text(path);
  static constexpr char table[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < raw.size(); i += 3) {
    unsigned n = static_cast<unsigned char>(raw[i]) << 16;
    if (i + 1 < raw.size()) n |= static_cast<unsigned char>(raw[i + 1]) << 8;
    if (i + 2 < raw.size()) n |= static_cast<unsigned char>(raw[i + 2]);
    out += table[(n >> 18) & 63];
    out += table[(n >> 12) & 63];
    out += i + 1 < raw.size() ? table[(n >> 6) & 63] : '=';
    out += i + 2 < raw.size() ? table[n & 63] : '=';
  }
  return out;
}

// One package, one key pair and both signatures, made once for the whole run.
struct Setup {
  fs::path dir;
  std::vector<std::uint8_t> bytes;
  std::string pubkey;
  std::string signature[2];  // [0] Ed, [1] ED
  bool ok = false;

  Setup() {
    std::string pattern = (fs::temp_directory_path() / "orvanta-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    dir = pattern;
    bytes.resize(package_size);
    std::mt19937_64 random(42);
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
      auto word = random();
      std::memcpy(bytes.data() + i, &word, 8);
    }
    std::ofstream(dir / "package", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (run({"minisign", "-G", "-W", "-p", (dir / "key.pub").string(), "-s",
             (dir / "key.sec").string()}) != 0)
      return;
    const char* comment = "timestamp:0\tfile:package\tversion:1.0.0";
    if (run({"minisign", "-S", "-l", "-s", (dir / "key.sec").string(), "-m",
             (dir / "package").string(), "-x", (dir / "Ed.minisig").string(), "-t", comment}) != 0)
      return;
    if (run({"minisign", "-S", "-s", (dir / "key.sec").string(), "-m", (dir / "package").string(),
             "-x", (dir / "ED.minisig").string(), "-t", comment}) != 0)
      return;
    pubkey = base64_of_file(dir / "key.pub");
    signature[0] = base64_of_file(dir / "Ed.minisig");
    signature[1] = base64_of_file(dir / "ED.minisig");
    ok = true;
  }
  ~Setup() {
    std::error_code ignored;
    if (!dir.empty()) fs::remove_all(dir, ignored);
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

// The checker sits next to this program in the build tree.
std::string release_tool() {
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" /
          "orvanta-release")
      .string();
}

void report(benchmark::State& state) {
  state.counters["MB/s"] = benchmark::Counter(
      static_cast<double>(package_size) * static_cast<double>(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate);
}

// `verify_one` checks the package once, in memory or from the file, and says whether it passed.
template <class VerifyOne>
void ours(benchmark::State& state, int mode, VerifyOne verify_one) {
  auto& s = setup();
  if (!s.ok) return state.SkipWithError("setup failed (is minisign installed?)");
  orvanta::update::UpdateSettings settings;
  settings.pubkey = s.pubkey;
  orvanta::update::AvailableUpdate update;
  update.version = "1.0.0";
  update.signature = s.signature[mode];
  for (auto _ : state) {
    if (!verify_one(settings, update, s)) return state.SkipWithError("did not verify");
  }
  report(state);
}

void ours_in_memory(benchmark::State& state, int mode) {
  ours(state, mode, [](const auto& settings, const auto& update, const auto& s) {
    return static_cast<bool>(orvanta::update::verify(settings, update, s.bytes));
  });
}

void ours_file(benchmark::State& state, int mode) {
  ours(state, mode, [](const auto& settings, const auto& update, const auto& s) {
    return static_cast<bool>(orvanta::update::verify_file(settings, update, s.dir / "package"));
  });
}

void ours_whole_program(benchmark::State& state, int mode) {
  auto& s = setup();
  if (!s.ok) return state.SkipWithError("setup failed");
  std::string tool = release_tool();
  for (auto _ : state) {
    auto [status, cpu] =
        run_measured({tool, "verify", "--pubkey", s.pubkey, "--signature", s.signature[mode],
                      "--version", "1.0.0", (s.dir / "package").string()});
    if (status != 0) return state.SkipWithError("orvanta-release verify failed");
    state.SetIterationTime(cpu);
  }
  report(state);
}

void minisign_whole_program(benchmark::State& state, int mode) {
  auto& s = setup();
  if (!s.ok) return state.SkipWithError("setup failed");
  const char* name = mode ? "ED.minisig" : "Ed.minisig";
  for (auto _ : state) {
    auto [status, cpu] =
        run_measured({"minisign", "-V", "-q", "-p", (s.dir / "key.pub").string(), "-m",
                      (s.dir / "package").string(), "-x", (s.dir / name).string()});
    if (status != 0) return state.SkipWithError("minisign -V failed");
    state.SetIterationTime(cpu);
  }
  report(state);
}

}  // namespace

int main(int argc, char** argv) {
  using Fn = void (*)(benchmark::State&, int);
  struct Row {
    const char* name;
    Fn fn;
    bool child;  // timed by the child's CPU time
  };
  const Row rows[] = {{"ours_in_memory", ours_in_memory, false},
                      {"ours_file", ours_file, false},
                      {"ours_whole_program", ours_whole_program, true},
                      {"minisign_whole_program", minisign_whole_program, true}};
  for (int mode : {0, 1}) {
    for (const auto& row : rows) {
      std::string label = std::string(row.name) + (mode ? "/ED" : "/Ed");
      auto* b = benchmark::RegisterBenchmark(label.c_str(), row.fn, mode);
      b->Unit(benchmark::kMillisecond)->MinTime(2);
      if (row.child) b->UseManualTime();
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
