// URL parse throughput on a deterministic mixed corpus of 10,000 realistic addresses:
// dashboard pages with queries, OAuth redirects, deep links, IPv4/IPv6 hosts, IDN hosts and
// untidy input that needs normalising. `url_bench --dump-corpus=FILE` writes the same list,
// one address per line, so bench/url_compare.sh can time Node's URL on identical input.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace {

// The generator behind the corpus. Every draw advances one shared state, so adding, removing or
// reordering a draw changes the addresses that come after it, and new timings no longer compare
// with old ones.
class CorpusRandom {
 public:
  // The seed must not be zero: shifts and xors of zero give zero, so every draw would be zero.
  explicit CorpusRandom(std::uint64_t seed) : state_(seed) {}
  // xorshift64*: tiny, fast and identical on every platform.
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    // The product wraps modulo 2^64 and goes only to the caller; the state keeps the unmultiplied
    // value for the next step.
    return state_ * 2685821657736338717ull;
  }
  // Gives 0 to n - 1 by remainder, so n must not be zero.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }
  std::string token(std::size_t length) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // The size less one leaves out the terminating null, so the draw covers the 64 real
    // characters. None of them needs escaping in a path or query.
    for (std::size_t i = 0; i < length; ++i) out += alphabet[below(sizeof(alphabet) - 1)];
    return out;
  }

 private:
  std::uint64_t state_;
};

inline std::vector<std::string> make_url_corpus(std::size_t count = 10000) {
  CorpusRandom rng(0x5eed0a7a2026ull);
  const char* const sections[] = {"inbox",        "reports",          "settings/profile",
                                  "team/members", "billing/invoices", "projects",
                                  "calendar/week"};
  // The mixed-case host makes the parser lower-case it, and the ports are ones it has to keep.
  const char* const hosts[] = {"dash.orvanta.example", "Dash.Orvanta.Example", "app.example.com",
                               "eu.dash.orvanta.example:8443", "127.0.0.1:8443"};
  // Unicode hosts need converting to ASCII, while the xn-- one arrives already converted.
  const char* const idn_hosts[] = {"bücher.example",    "例え.テスト",           "münchen.de",
                                   "παράδειγμα.δοκιμή", "xn--bcher-kva.example", "straße.example"};
  const char* const ipv6_hosts[] = {"[2001:db8::1a2b]:8080", "[::1]:8443", "[::ffff:192.0.2.1]",
                                    "[2001:0db8:0000:0000:0000:ff00:0042:8329]"};
  // These go into addresses unescaped on purpose: the space and the ï need encoding, "x/y" adds a
  // path segment, and the bare % in "100%" begins no valid escape yet must still parse.
  const char* const words[] = {"status", "open", "q3 review", "a&b", "naïve", "x/y", "100%"};

  std::vector<std::string> corpus;
  corpus.reserve(count);
  while (corpus.size() < count) {
    // One draw sets the kind, and the limits below are cumulative: 45 in 100 are dashboard pages,
    // the next 15 OAuth requests, and so on. A draw of 83 passes the limit of 80 and lands in the
    // IDN branch.
    const std::size_t kind = rng.below(100);
    std::string url;
    if (kind < 45) {
      // A dashboard page with a query and sometimes a fragment.
      url = "https://" + std::string(rng.pick(hosts)) + "/app/" + rng.pick(sections) + "/" +
            std::to_string(rng.below(100000)) + "?tab=" + rng.token(6) +
            "&page=" + std::to_string(rng.below(50)) + "&sort=-updated_at";
      if (rng.below(3) == 0) url += "#item-" + std::to_string(rng.below(1000));
    } else if (kind < 60) {
      // An OAuth authorisation request with an encoded redirect address.
      url = "https://accounts.google.com/o/oauth2/v2/auth?client_id=" + rng.token(24) +
            ".apps.googleusercontent.com&redirect_uri=https%3A%2F%2Fdash.orvanta.example%2Fdesktop"
            "%2Fcallback&response_type=code&scope=openid%20email%20profile&state=" +
            rng.token(16) + "&code_challenge=" + rng.token(43) + "&code_challenge_method=S256";
    } else if (kind < 70) {
      // The sign-in callback and exchange addresses.
      url = rng.below(2)
                ? "orvantastudio://auth?code=" + rng.token(32)
                : "https://dash.orvanta.example/api/auth/desktop/exchange?code=" + rng.token(32) +
                      "&verifier=" + rng.token(43);
    } else if (kind < 80) {
      url = "http://" + std::string(rng.pick(ipv6_hosts)) + "/status/" + rng.token(5) +
            "?v=" + std::to_string(rng.below(10));
    } else if (kind < 85) {
      url = "https://" + std::string(rng.pick(idn_hosts)) + "/" + rng.pick(words) +
            "?q=" + rng.pick(words);
    } else if (kind < 95) {
      // Untidy input: case, default ports, dot segments, spaces and backslashes.
      url = "HTTPS://Dash.Orvanta.Example:443/a/./b/../" + rng.token(4) + "\\docs/" +
            std::string(rng.pick(words)) + "?q=" + rng.pick(words) + "#" + rng.pick(words);
    } else {
      url = "https://dash.orvanta.example/downloads/" + rng.token(10) + ".pdf";
    }
    corpus.push_back(std::move(url));
  }
  return corpus;
}

const std::vector<std::string>& corpus() {
  // Built on the first call and then shared, so the benchmark, the byte count and the dump all see
  // the same list.
  static const std::vector<std::string> urls = make_url_corpus();
  return urls;
}

// Counts the UTF-8 bytes of the input text, before any normalising.
std::size_t corpus_bytes() {
  std::size_t total = 0;
  for (const auto& url : corpus()) total += url.size();
  return total;
}

void BM_ParseCorpus(benchmark::State& state) {
  const auto& urls = corpus();
  // Counts successes over all iterations, so three passes over 10,000 addresses must end at
  // 30,000. A rejected address could return early and flatter the figure, so any shortfall is
  // reported as an error.
  std::size_t parsed = 0;
  for (auto _ : state) {
    for (const auto& text : urls) {
      auto url = orvanta::url::Url::parse(text);
      parsed += url.has_value();
      benchmark::DoNotOptimize(url);
    }
  }
  if (parsed != urls.size() * state.iterations()) state.SkipWithError("a corpus URL failed");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * urls.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus_bytes()));
}
// Wall-clock time, like the Node side of url_compare.sh, so the two figures compare.
BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond)->UseRealTime();

// Resolving the dashboard's relative links against a page address, as link rules do.
void BM_ParseRelative(benchmark::State& state) {
  // Parsed once outside the loop, so only resolving the links is timed.
  const auto base = orvanta::url::Url::parse("https://dash.orvanta.example/app/inbox/42?tab=all");
  // Each link keeps a different part of the base. "../reports/7?page=2" drops "42" and "inbox" to
  // give /app/reports/7?page=2, "?tab=unread" keeps the path, "#top" keeps path and query, and the
  // "//" link keeps only the scheme.
  const char* const links[] = {"../reports/7?page=2",
                               "/settings/profile",
                               "?tab=unread",
                               "#top",
                               "//cdn.orvanta.example/a.js",
                               "item/43"};
  for (auto _ : state) {
    for (const char* link : links) benchmark::DoNotOptimize(orvanta::url::Url::parse(link, &*base));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * std::size(links)));
}
BENCHMARK(BM_ParseRelative);

// IDN hosts that never repeat within the per-thread memo's reach: the full IDNA cost.
void BM_ParseDistinctIdnHosts(benchmark::State& state) {
  std::vector<std::string> urls;
  // A host comes round again only after the 255 others. Fewer hosts could fit in the memo, and
  // later passes would then time lookups.
  for (int i = 0; i < 256; ++i)
    urls.push_back("https://bücher-" + std::to_string(i) + ".example/a?b=c");
  for (auto _ : state) {
    for (const auto& text : urls) benchmark::DoNotOptimize(orvanta::url::Url::parse(text));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * urls.size()));
}
BENCHMARK(BM_ParseDistinctIdnHosts);

void BM_SameOrigin(benchmark::State& state) {
  const auto a = orvanta::url::Url::parse("https://dash.orvanta.example/app/inbox");
  // 443 is the default port for https, so the two addresses share an origin although only one
  // spells it out.
  const auto b = orvanta::url::Url::parse("https://dash.orvanta.example:443/app/reports?x=1");
  for (auto _ : state) benchmark::DoNotOptimize(a->same_origin(*b));
}
BENCHMARK(BM_SameOrigin);

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view dump_flag = "--dump-corpus=";
  // The dump is handled before the benchmark library sees the arguments, since it would report
  // this flag as unrecognised. Nothing is timed on this path.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(dump_flag)) {
      // Binary mode keeps each line end a single byte on every platform.
      std::ofstream out(std::string(arg.substr(dump_flag.size())), std::ios::binary);
      for (const auto& url : corpus()) out << url << '\n';
      // A file that could not be opened leaves the stream failed, which gives exit status 1.
      return out ? 0 : 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows, so whatever remains is a mistake and ends the run
  // before any timing.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
