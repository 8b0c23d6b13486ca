// draw_badge on the two sizes that matter: a 32 x 32 icon (the tray and the task-bar overlay)
// and a 256 x 256 one (the largest icon a desktop asks for), each with the widest text, "9+".
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "attention/badge_renderer.h"

namespace {

void draw_badge_on_icon(benchmark::State& state) {
  const auto size = static_cast<std::uint32_t>(state.range(0));
  const float r = 0.34f * static_cast<float>(size);
  std::vector<std::uint8_t> pixels(std::size_t{size} * size * 4, 0);
  for (auto _ : state) {
    // Start from a transparent canvas each time: the blend's cost depends on what is under it.
    std::fill(pixels.begin(), pixels.end(), std::uint8_t{0});
    orvanta::draw_badge(pixels, size, static_cast<float>(size) - r, static_cast<float>(size) - r, r,
                        "9+");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * size * size);
}
BENCHMARK(draw_badge_on_icon)->Arg(32)->Arg(256);

void draw_overlay(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(32 * 32 * 4, 0);
  for (auto _ : state) {
    std::fill(pixels.begin(), pixels.end(), std::uint8_t{0});
    orvanta::draw_badge(pixels, 32, 16, 16, 16, "9+");
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(draw_overlay);

}  // namespace

BENCHMARK_MAIN();
