#include <benchmark/benchmark.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cli/TakenOutputs.h"
#include "support/CollidingNames.h"

// The output-name check of a batch over 16,384 names: names crafted to share the digest the check
// once kept unkeyed (its FNV-1a state), against random names of the same length. Under the run's
// keyed digest the crafted ones should cost what the random ones cost (within 2 ×); under the
// unkeyed one, every name read all the earlier ones again.

namespace imageproc {
namespace {

constexpr int kStages = 14;  // 2^14 = 16,384 names

const std::vector<std::string>& craftedNames() {
    static const std::vector<std::string> names = testing::collidingNames("od/", ".bmp", kStages);
    return names;
}

const std::vector<std::string>& randomNames() {
    static const std::vector<std::string> names = [] {
        const std::string alphabet =
            "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        std::mt19937 random(27);
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        std::vector<std::string> made;
        for (const std::string& crafted : craftedNames()) {
            std::string name = "od/";
            while (name.size() + 4 < crafted.size())
                name += alphabet[pick(random)];
            made.push_back(name + ".bmp");
        }
        return made;
    }();
    return names;
}

// Every name taken once, then one in 16 again (refused, each read again once).
void takeNames(benchmark::State& state, const std::vector<std::string>& (*list)()) {
    const std::vector<std::string>& names = list();
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < names.size(); ++i)
        order.push_back(i);
    for (std::size_t i = 0; i < names.size(); i += 16)
        order.push_back(i);
    for (auto _ : state) {
        cli::TakenOutputs taken([&](std::size_t position) -> std::optional<std::string> {
            return names[order[position]];
        });
        std::size_t refused = 0;
        for (std::size_t position = 0; position < order.size(); ++position)
            refused += taken.take(names[order[position]], position) ? 0 : 1;
        if (refused != names.size() / 16) state.SkipWithError("a name taken twice or refused");
        benchmark::DoNotOptimize(refused);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(order.size()));
}

BENCHMARK_CAPTURE(takeNames, random_16384, randomNames)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(takeNames, crafted_16384, craftedNames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace imageproc
