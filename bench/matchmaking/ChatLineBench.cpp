// What every peer does with one received chat line before showing it: cut it to the line limit,
// mask listed words and escape it for rich text.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/App.h"
#include "engine/GameObject.h"
#include "game/matchmaking/ChatText.h"
#include "game/matchmaking/ProfanityFilter.h"
#include "tests/support/AppWorld.h"

namespace {

void BM_ReceivedLine(benchmark::State& state) {
    testsupport::AppWorld world;
    engine::App& app = world.Add("bench");
    engine::App::Scope scope(app);
    ProfanityFilter& filter = app.CreateGameObject("Filter").AddComponent<ProfanityFilter>();
    std::string words;
    for (int i = 0; i < state.range(0); ++i) words += "word" + std::to_string(i) + "\n";
    filter.badWordsFile = words;
    std::string line;
    while (line.size() < chattext::kMaxCharacters) line += "<b>hello</b> word7 there ";
    for (auto _ : state) {
        std::string shown =
            chattext::EscapeRichText(filter.CheckAndFixInappropriateWord(chattext::Truncate(line)));
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_ReceivedLine)->Arg(10)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
