// Encode and decode of a 275-byte player-sized record with the wire primitives: an 8-byte id, two
// 61-byte texts and four 29-byte texts each after an int32 length, and five one-byte flags.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "net/Wire.h"

namespace {

// Encode writes the fields in a fixed order with no tags or padding, and Decode must read them
// back in exactly that order. Both go through a text helper that puts a length before the bytes.
// One benchmark times the round trip and checks the result, and the other two time each direction
// alone, all on the same sample record.
struct Record {
    uint64_t id = 0;
    std::string name;
    std::string title;
    std::array<bool, 5> flags{};
    std::array<std::string, 4> tags;
};

// 8 for the id, 2 x (4 + 61) for name and title, 5 for the flags and 4 x (4 + 29) for the tags: 8
// + 130 + 5 + 132 = 275. Changing Sample's text lengths changes this sum.
constexpr size_t kRecordBytes = 275;
// Enforced on reading only: a text of 256 bytes is accepted and one of 257 is refused.
constexpr size_t kMaxText = 256;

void WriteText(net::Writer& writer, const std::string& text) {
    writer.WriteInt32LE(static_cast<int32_t>(text.size()));
    writer.WriteBytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

bool ReadText(net::Reader& reader, std::string& out) {
    int32_t length;
    std::span<const uint8_t> bytes;
    // The read must come first, since length has no value until it succeeds. A refused length
    // stops before any text bytes are read, and out keeps its old contents.
    if (!reader.ReadInt32LE(length) || length < 0 || static_cast<size_t>(length) > kMaxText ||
        !reader.ReadBytes(static_cast<size_t>(length), bytes)) {
        return false;
    }
    out.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
}

void Encode(net::Writer& writer, const Record& record) {
    writer.WriteUInt64LE(record.id);
    WriteText(writer, record.name);
    WriteText(writer, record.title);
    for (bool flag : record.flags) writer.WriteBool(flag);
    for (const std::string& tag : record.tags) WriteText(writer, tag);
}

// On failure the fields read so far stay changed in record.
bool Decode(std::span<const uint8_t> bytes, Record& record) {
    net::Reader reader(bytes);
    if (!reader.ReadUInt64LE(record.id) || !ReadText(reader, record.name) ||
        !ReadText(reader, record.title)) {
        return false;
    }
    for (bool& flag : record.flags) {
        if (!reader.ReadBool(flag)) return false;
    }
    for (std::string& tag : record.tags) {
        if (!ReadText(reader, tag)) return false;
    }
    // Leftover bytes also count as failure, so a record must fill its input exactly.
    return reader.AtEnd();
}

Record Sample() {
    Record record;
    record.id = 0x1122334455667788ull;
    record.name = std::string(61, 'n');
    record.title = std::string(61, 't');
    record.flags = {true, false, true, true, false};
    // Each tag gets its own letter, 'a' to 'd', so a swapped tag shows up in a comparison.
    for (size_t i = 0; i < record.tags.size(); ++i)
        record.tags[i] = std::string(29, static_cast<char>('a' + i));
    return record;
}

void BM_WireRecordEncodeDecode(benchmark::State& state) {
    const Record input = Sample();
    Record output;
    net::Writer writer;
    for (auto _ : state) {
        writer.Clear();
        Encode(writer, input);
        const bool ok = Decode(writer.Data(), output);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(output.id);
    }
    // The last tag is compared because it sits at the end, where an earlier misread length would
    // shift it.
    if (writer.Size() != kRecordBytes || output.tags[3] != input.tags[3])
        state.SkipWithError("record mismatch");
    // Each round trip counts the record's bytes once, though they are both written and read.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRecordBytes));
}
BENCHMARK(BM_WireRecordEncodeDecode);

void BM_WireRecordEncode(benchmark::State& state) {
    const Record input = Sample();
    net::Writer writer;
    for (auto _ : state) {
        writer.Clear();
        Encode(writer, input);
        benchmark::DoNotOptimize(writer.Data().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRecordBytes));
}
BENCHMARK(BM_WireRecordEncode);

void BM_WireRecordDecode(benchmark::State& state) {
    net::Writer writer;
    // Encoded once outside the loop, so only decoding is timed.
    Encode(writer, Sample());
    Record output;
    for (auto _ : state) {
        const bool ok = Decode(writer.Data(), output);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRecordBytes));
}
BENCHMARK(BM_WireRecordDecode);

}  // namespace

BENCHMARK_MAIN();
