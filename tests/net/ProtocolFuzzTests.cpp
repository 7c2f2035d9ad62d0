#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <random>

#include "engine/log/Log.h"
#include "net/MessageBatcher.h"
#include "net/MessageKind.h"
#include "tests/net/NetTestComponents.h"

using namespace nettest;
using testsupport::NetWorld;

namespace {

// Wraps a transport: records every payload that arrives and lets the test slip in its own events.
class TapTransport : public ForwardingTransport {
public:
    using ForwardingTransport::ForwardingTransport;
    std::vector<net::TransportEvent> received;  // Data events, as they arrived
    void Inject(net::TransportEvent event) { injected_.push_back(std::move(event)); }

    bool Poll(net::TransportEvent& out) override {
        if (!injected_.empty()) {
            out = std::move(injected_.front());
            injected_.pop_front();
            return true;
        }
        if (!inner().Poll(out)) return false;
        if (out.type == net::TransportEventType::Data) received.push_back(out);
        return true;
    }

private:
    std::deque<net::TransportEvent> injected_;
};

TapTransport* Tap(NetWorld& world, size_t i) {
    const std::string name = i == 0 ? "host" : world.app(i).name();
    auto tap = std::make_unique<TapTransport>(
        std::make_unique<net::MemoryTransport>(world.network(), "host", name, &world.app(i).log()));
    TapTransport* raw = tap.get();
    world.manager(i).SetTransport(std::move(tap));
    return raw;
}

// Damaged copies of a real payload: cut short, bytes flipped, bytes replaced, bytes inserted, and
// single messages re-framed with a damaged body (so the dispatcher, not just the framing, sees them).
std::vector<uint8_t> Mutate(const std::vector<uint8_t>& original, std::mt19937& random) {
    std::vector<uint8_t> p = original;
    std::uniform_int_distribution<int> byte(0, 255);
    auto at = [&](size_t size) {
        return std::uniform_int_distribution<size_t>(0, size ? size - 1 : 0)(random);
    };
    switch (random() % 6) {
        case 0:
            p.resize(at(p.size() + 1));
            break;
        case 1:
            if (!p.empty()) p[at(p.size())] ^= uint8_t(1u << (random() % 8));
            break;
        case 2:
            for (int n = 0; n < 4 && !p.empty(); ++n) p[at(p.size())] = uint8_t(byte(random));
            break;
        case 3:
            p.insert(p.begin() + ptrdiff_t(at(p.size() + 1)), uint8_t(byte(random)));
            break;
        case 4: {
            p.resize(size_t(random() % 64));
            for (auto& b : p) b = uint8_t(byte(random));
            break;
        }
        default: {
            // Take one message out, damage its body, frame it again properly.
            net::MessageFrameReader frames(original);
            uint8_t kind = 0;
            std::span<const uint8_t> body;
            std::vector<std::pair<uint8_t, std::vector<uint8_t>>> messages;
            while (frames.Next(kind, body))
                messages.emplace_back(kind, std::vector<uint8_t>(body.begin(), body.end()));
            if (messages.empty()) break;
            auto& [k, b] = messages[at(messages.size())];
            if (!b.empty() && random() % 2) b.resize(at(b.size()));
            if (!b.empty()) b[at(b.size())] ^= uint8_t(1 + random() % 255);
            net::Writer w;
            w.WriteVarUInt(b.size() + 1);
            w.WriteByte(random() % 8 == 0 ? uint8_t(random() % 32) : k);
            w.WriteBytes(b);
            p.assign(w.Data().begin(), w.Data().end());
            break;
        }
    }
    return p;
}

}  // namespace

TEST(ProtocolFuzzTests, DamagedMessagesAreDroppedWithoutHarmOnBothSides) {
    NetWorld world(Options(1));
    // The damage is all from one connection: keep it connected so every round is fuzzed.
    world.manager(0).config().RejectedInput.disconnectAfter = UINT32_MAX;
    TapTransport* hostTap = Tap(world, 0);
    TapTransport* clientTap = Tap(world, 1);
    world.LoadSceneEverywhere("Arena");
    ASSERT_TRUE(world.ConnectAll());
    // Real traffic of every kind to damage: spawns, values, lists, calls, scene load, clock.
    TestPlayer* p = SpawnPlayer(world, 1, "P1");
    const net::ObjectId id = p->NetworkObjectId();
    world.StepFrames(2);
    world.In(0, [&] {
        p->score.SetValue(3);
        p->items.Add(1);
        p->items.Set(0, 2);
        p->EveryoneRpc(4);
        p->SpecifiedRpc(5, net::RpcParams::To(1));
        Find<TestBoard>(world, 0, "Board")->names.Add("x");
    });
    world.In(1, [&] {
        TestPlayer* copy = ById<TestPlayer>(world, 1, id);
        copy->speed.SetValue(2);
        copy->EveryoneRpc(6);
        copy->NotMeRpc(7);
        Find<TestBoard>(world, 1, "Board")->ReportRpc("hello");
    });
    world.StepFrames(30);
    ASSERT_FALSE(hostTap->received.empty());
    ASSERT_FALSE(clientTap->received.empty());
    const auto toHost = hostTap->received;
    const auto toClient = clientTap->received;

    engine::LogCapture hostLog(world.host().log());
    engine::LogCapture clientLog(world.app(1).log());
    std::mt19937 random(12345);
    for (int round = 0; round < 150; ++round) {
        for (int n = 0; n < 20; ++n) {
            const auto& h = toHost[random() % toHost.size()];
            hostTap->Inject(
                {net::TransportEventType::Data, h.connection, h.channel, Mutate(h.payload, random)});
            const auto& c = toClient[random() % toClient.size()];
            clientTap->Inject(
                {net::TransportEventType::Data, c.connection, c.channel, Mutate(c.payload, random)});
        }
        world.Step();
        if (!world.manager(1).IsListening()) break;  // a damaged message may have named a scene it lacks
    }
    // Nothing crashed, and the damage was noticed and reported rather than trusted.
    EXPECT_TRUE(world.manager(0).IsListening());
    EXPECT_GT(hostLog.Count(engine::LogLevel::Warning), 0u);
    EXPECT_GT(clientLog.Count(engine::LogLevel::Warning), 0u);
}

TEST(ProtocolFuzzTests, DamagedFloatsAreTracedWithoutAnUndefinedConversion) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<float, std::string>> cases = {
        {0.0f, "0"},       {2.9f, "2"},        {-2.9f, "-2"},    {2147483520.0f, "2147483520"},
        {3e9f, "invalid"}, {-3e9f, "invalid"}, {nan, "invalid"}, {inf, "invalid"},
        {-inf, "invalid"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(WholeUnits(value), text) << value;
}

// Keeps what a batcher flushes.
struct PayloadSink : net::Transport {
    std::vector<std::vector<uint8_t>> sent;
    bool StartServer() override { return true; }
    bool StartClient() override { return true; }
    void Send(net::ConnectionId, net::Channel, std::span<const uint8_t> p) override {
        sent.emplace_back(p.begin(), p.end());
    }
    void Flush() override {}
    bool Poll(net::TransportEvent&) override { return false; }
    void DisconnectRemote(net::ConnectionId) override {}
    void Shutdown() override {}
    net::ConnectionId ServerConnectionId() const override { return 1; }
    void SetSettings(const net::TransportSettings&) override {}
    double Now() const override { return 0; }
};

// Records what reaches each connection, by channel, in order (the order between connections means
// nothing to a peer).
struct RoutedSink : PayloadSink {
    std::map<net::ConnectionId, std::vector<std::pair<net::Channel, std::vector<uint8_t>>>> routed;
    void Send(net::ConnectionId connection, net::Channel channel, std::span<const uint8_t> p) override {
        routed[connection].emplace_back(channel, std::vector<uint8_t>(p.begin(), p.end()));
    }
};

TEST(ProtocolFuzzTests, GroupMessagesAreQueuedAsIfAppendedToEachMember) {
    // A random mix of group messages (two groups, both channels, with and without an excluded
    // member) and of messages for one connection, with payloads small enough to split, against the
    // same messages appended connection by connection.
    std::mt19937 random(7);
    const std::vector<net::ConnectionId> groups[] = {{1, 2, 3, 4}, {2, 4, 5}};
    for (int round = 0; round < 40; ++round) {
        net::MessageBatcher grouped, single;
        grouped.SetMaxPayload(24);
        single.SetMaxPayload(24);
        for (int step = 0; step < 30; ++step) {
            std::vector<uint8_t> body(random() % 12);
            for (auto& b : body) b = uint8_t(random());
            const auto channel = random() % 4 == 0 ? net::Channel::Unreliable : net::Channel::Reliable;
            const net::ConnectionId one = net::ConnectionId(1 + random() % 5);
            switch (random() % 8) {
                case 0:
                    single.Append(one, channel, net::MessageKind::RemoteCall, body);
                    grouped.Append(one, channel, net::MessageKind::RemoteCall, body);
                    break;
                case 1:
                    for (net::MessageBatcher* batcher : {&single, &grouped}) {
                        std::vector<uint8_t>& out = batcher->Open(one, channel, net::MessageKind::Spawn);
                        out.insert(out.end(), body.begin(), body.end());
                        ASSERT_TRUE(batcher->Close());
                    }
                    break;
                case 2:
                    single.Discard(one);
                    grouped.Discard(one);
                    break;
                default: {
                    const auto& group = groups[random() % 2];
                    const net::ConnectionId except =
                        random() % 3 == 0 ? 0 : net::ConnectionId(1 + random() % 5);
                    ASSERT_TRUE(grouped.AppendToGroup(group, except, channel,
                                                      net::MessageKind::BehaviourState, body));
                    for (const net::ConnectionId c : group)
                        if (c != except) single.Append(c, channel, net::MessageKind::BehaviourState, body);
                }
            }
        }
        for (net::ConnectionId c = 1; c <= 5; ++c)
            EXPECT_EQ(grouped.HasPending(c), single.HasPending(c)) << c;
        RoutedSink a, b;
        grouped.Flush(a);
        single.Flush(b);
        EXPECT_EQ(a.routed, b.routed) << "round " << round;
    }
    // A message too large alone is refused for the whole group.
    net::MessageBatcher batcher;
    batcher.SetMaxPayload(8);
    const uint8_t big[16] = {};
    const net::ConnectionId group[] = {1, 2};
    EXPECT_FALSE(
        batcher.AppendToGroup(group, 0, net::Channel::Reliable, net::MessageKind::BehaviourState, big));
    EXPECT_FALSE(batcher.HasPending(1));
}

TEST(ProtocolFuzzTests, FramesAreWalkedWithinTheirPayload) {
    // A length that runs past the end stops the walk; the messages before it are still read.
    net::MessageBatcher batcher;
    PayloadSink sink;
    const uint8_t a[] = {1, 2, 3};
    ASSERT_TRUE(batcher.Append(1, net::Channel::Reliable, net::MessageKind::RemoteCall, a));
    ASSERT_TRUE(batcher.Append(1, net::Channel::Reliable, net::MessageKind::Spawn, {}));
    batcher.Flush(sink);
    ASSERT_EQ(sink.sent.size(), 1u);
    std::vector<uint8_t> payload = sink.sent[0];
    payload.push_back(0x7f);  // a frame that claims 127 bytes
    payload.push_back(9);
    net::MessageFrameReader frames(payload);
    uint8_t kind = 0;
    std::span<const uint8_t> body;
    ASSERT_TRUE(frames.Next(kind, body));
    EXPECT_EQ(kind, uint8_t(net::MessageKind::RemoteCall));
    EXPECT_EQ(body.size(), 3u);
    ASSERT_TRUE(frames.Next(kind, body));
    EXPECT_EQ(kind, uint8_t(net::MessageKind::Spawn));
    EXPECT_TRUE(body.empty());
    EXPECT_FALSE(frames.Next(kind, body));
    EXPECT_TRUE(frames.Failed());

    // A message larger than the payload limit is refused; a batch splits at message boundaries.
    batcher.SetMaxPayload(8);
    const uint8_t big[16] = {};
    EXPECT_FALSE(batcher.Append(1, net::Channel::Reliable, net::MessageKind::RemoteCall, big));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(batcher.Append(1, net::Channel::Reliable, net::MessageKind::RemoteCall, a));
    sink.sent.clear();
    batcher.Flush(sink);
    EXPECT_EQ(sink.sent.size(), 3u);  // 5-byte frames: two do not fit in 8
}

TEST(ProtocolFuzzTests, MessagesWrittenInPlaceAreFramedLikeAppendedOnes) {
    // Around the lengths where the length prefix grows from one byte to two.
    for (const size_t size : {size_t{0}, size_t{3}, size_t{126}, size_t{127}, size_t{128}, size_t{300}}) {
        std::vector<uint8_t> body(size);
        for (size_t i = 0; i < size; ++i) body[i] = uint8_t(i * 7 + 1);
        net::MessageBatcher appended, inPlace;
        PayloadSink a, b;
        const uint8_t before[] = {9};
        ASSERT_TRUE(appended.Append(3, net::Channel::Reliable, net::MessageKind::Spawn, before));
        ASSERT_TRUE(appended.Append(3, net::Channel::Reliable, net::MessageKind::RemoteCall, body));
        ASSERT_TRUE(inPlace.Append(3, net::Channel::Reliable, net::MessageKind::Spawn, before));
        std::vector<uint8_t>& out = inPlace.Open(3, net::Channel::Reliable, net::MessageKind::RemoteCall);
        out.insert(out.end(), body.begin(), body.end());
        ASSERT_TRUE(inPlace.Close());
        const std::span<const uint8_t> framed = inPlace.LastFramed();
        EXPECT_EQ(framed.size(), (size < 127 ? 2 : 3) + size) << size;
        EXPECT_EQ(framed.back(), size ? body.back() : uint8_t(net::MessageKind::RemoteCall)) << size;
        appended.Flush(a);
        inPlace.Flush(b);
        EXPECT_EQ(a.sent, b.sent) << size;
    }

    // A message that does not fit behind the ones queued starts the next payload; one too large
    // alone is dropped, as is a cancelled one, and neither leaves a trace.
    net::MessageBatcher batcher;
    PayloadSink sink;
    batcher.SetMaxPayload(10);
    const uint8_t four[4] = {1, 2, 3, 4};
    ASSERT_TRUE(batcher.Append(5, net::Channel::Reliable, net::MessageKind::Spawn, four));
    std::vector<uint8_t>* out = &batcher.Open(5, net::Channel::Reliable, net::MessageKind::RemoteCall);
    out->insert(out->end(), four, four + 4);
    ASSERT_TRUE(batcher.Close());
    EXPECT_EQ(std::vector<uint8_t>(batcher.LastFramed().begin(), batcher.LastFramed().end()),
              (std::vector<uint8_t>{5, uint8_t(net::MessageKind::RemoteCall), 1, 2, 3, 4}));
    out = &batcher.Open(5, net::Channel::Reliable, net::MessageKind::RemoteCall);
    out->resize(out->size() + 9);
    EXPECT_FALSE(batcher.Close());
    batcher.Open(6, net::Channel::Unreliable, net::MessageKind::RemoteCall).push_back(1);
    batcher.Cancel();
    EXPECT_FALSE(batcher.HasPending(6));
    batcher.Flush(sink);
    ASSERT_EQ(sink.sent.size(), 2u);
    EXPECT_EQ(sink.sent[0], (std::vector<uint8_t>{5, uint8_t(net::MessageKind::Spawn), 1, 2, 3, 4}));
    EXPECT_EQ(sink.sent[1], (std::vector<uint8_t>{5, uint8_t(net::MessageKind::RemoteCall), 1, 2, 3, 4}));
}
