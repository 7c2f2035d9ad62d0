// The player-record codec against its anchor, a memcpy of the same bytes: encode and decode of one
// record with every text at its capacity (275 bytes) and with every text empty (37 bytes).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/AnchoredTiming.h"
#include "game/match/PlayerData.h"
#include "net/Wire.h"

namespace {

// Sample builds the record, and the benchmark encodes it once up front to learn its size and to
// fill the buffer that the memcpy side copies. The timed encode side then rewrites one writer and
// decodes it into one output, both kept for the whole run. The two sides are handed to
// AnchoredTiming as a pair, and the final comparison checks what the last decode left in the
// output.
PlayerData Sample(bool full) {
    PlayerData record;
    record.clientId = 0x1122334455667788ull;
    record.isReadyInLobby = true;
    record.isQualifiedCurrentRound = true;
    if (full) {
        record.playerAuthID = std::string(61, 'a');
        // 59 ASCII bytes and a two-byte UTF-8 letter give 61 bytes but 60 characters.
        record.playerName = std::string(59, 'n') + "\xC3\xA9";  // a name with one accented letter
        record.hairColorID = std::string(29, 'h');
        record.skinColorID = std::string(29, 's');
        record.eyeColorID = std::string(29, 'e');
        record.outfitPatternID = std::string(29, 'o');
    }
    return record;
}

void BM_PlayerDataEncodeDecodeBesideMemcpy(benchmark::State& state) {
    const bool full = state.range(0) != 0;
    const PlayerData input = Sample(full);
    PlayerData output;
    net::Writer writer;
    input.NetSerialize(writer);
    const size_t size = writer.Size();
    std::vector<uint8_t> source(writer.Data().begin(), writer.Data().end()), copy(size);
    benchsupport::AnchoredTiming timing;
    bool ok = true;
    for (auto _ : state) {
        timing.Iterate(
            4096,
            [&] {
                writer.Clear();
                input.NetSerialize(writer);
                net::Reader reader(writer.Data());
                // A failed decode sticks, because a later good one cannot turn ok back to true.
                ok &= output.NetDeserialize(reader);
                benchmark::DoNotOptimize(output);
            },
            [&] {
                // The compiler must treat the source as used elsewhere, so it cannot precompute
                // the copy.
                benchmark::DoNotOptimize(source.data());
                std::memcpy(copy.data(), source.data(), size);
                benchmark::DoNotOptimize(copy.data());
                benchmark::ClobberMemory();
            });
    }
    if (!ok || !output.SameValues(input)) state.SkipWithError("the record did not survive the round trip");
    timing.Report(state);
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_PlayerDataEncodeDecodeBesideMemcpy)->Arg(1)->Arg(0)->ArgName("full");

}  // namespace

BENCHMARK_MAIN();
