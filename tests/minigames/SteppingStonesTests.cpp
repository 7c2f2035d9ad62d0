// Stepping stones and trap tiles: the safe path, the layouts every peer learns, breaking stones and
// shattering tiles.
#include <gtest/gtest.h>

#include <queue>
#include <string>
#include <vector>

#include "engine/Random.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "game/minigames/CountedList.h"
#include "game/minigames/stones/SafePath.h"
#include "game/minigames/stones/SteppingStone.h"
#include "game/minigames/stones/SteppingStonesHandler.h"
#include "game/minigames/stones/SteppingStonesPair.h"
#include "game/minigames/stones/TrapTile.h"
#include "game/minigames/stones/TrapTileParent.h"
#include "game/player/PlayerController.h"
#include "tests/minigames/MiniGameWorld.h"

namespace {

using matchtest::MatchWorld;
using minigametest::In;
using minigametest::MiniGameWorld;

// Whether the safe cells hold one path from row 0 to the last row, joining neighbours by edges.
bool PathCrosses(const std::vector<bool>& safe, int rows, int cols) {
    // A breadth-first search over the flat grid. Cells are marked when they are queued, not when
    // they are popped, so a cell reachable from two sides still enters the queue once and the loop
    // ends.
    std::vector<bool> seen(safe.size(), false);
    std::queue<int> open;
    // Row 0 is the first `cols` entries, so the vector must hold at least that many. The caller
    // asserts the size before calling. If row 0 has no safe cell, nothing is queued and the answer
    // is false.
    for (int c = 0; c < cols; ++c)
        if (safe[c]) open.push(c), seen[c] = true;
    while (!open.empty()) {
        const int at = open.front();
        open.pop();
        // Dividing by `cols` gives the row. In a one-row grid the start row is also the last, so
        // the first cell popped already succeeds.
        if (at / cols == rows - 1) return true;
        const int r = at / cols, c = at % cols;
        const int next[4][2] = {{r + 1, c}, {r - 1, c}, {r, c + 1}, {r, c - 1}};
        for (const auto& n : next) {
            // The column check can't be left to the index. In a grid 4 wide, column 4 of row 0
            // would give index 4, which is column 0 of row 1, and the search would step across the
            // edge.
            if (n[0] < 0 || n[0] >= rows || n[1] < 0 || n[1] >= cols) continue;
            const int i = n[0] * cols + n[1];
            if (safe[i] && !seen[i]) open.push(i), seen[i] = true;
        }
    }
    return false;
}

// Draws many seeded layouts and checks their shape: with noise 0 one narrow path from the first
// row to the last, with noise 1 every tile safe, and nothing at all for a grid without rows or
// columns.
TEST(SafePath, OnePathAcrossEveryGridAndNoiseAddsTiles) {
    // The sizes include the edge shapes: a single cell, a single row, and a single column where
    // the path can only run straight.
    const int sizes[][2] = {{1, 1}, {1, 5}, {6, 1}, {5, 4}, {8, 2}};
    for (const auto& size : sizes)
        for (int seed = 1; seed <= 40; ++seed) {
            const int rows = size[0], cols = size[1];
            const std::string label =
                std::to_string(rows) + "x" + std::to_string(cols) + " seed " + std::to_string(seed);
            // A fresh generator is seeded for each case, so the seed in the failure label is
            // enough to draw the same layout again.
            engine::Random random;
            random.InitState(seed);
            const std::vector<bool> path = DrawSafePath(rows, cols, 0, random);
            // An assert rather than an expect, because PathCrosses and the loops below index the
            // vector by rows and columns.
            ASSERT_EQ(path.size(), size_t(rows * cols)) << label;
            EXPECT_TRUE(PathCrosses(path, rows, cols)) << label;
            // Without noise a row holds its path tile and at most the next row's, side by side.
            for (int r = 0; r < rows; ++r) {
                // `first` keeps the leftmost safe column of the row. With exactly two safe tiles,
                // the second must then be at `first + 1` for them to be side by side.
                int first = -1, count = 0;
                for (int c = 0; c < cols; ++c)
                    if (path[r * cols + c]) {
                        if (first < 0) first = c;
                        ++count;
                    }
                EXPECT_GE(count, 1) << label << " row " << r;
                // The last row has no next row to lead to, so it holds its own path tile and
                // nothing more.
                EXPECT_LE(count, r == rows - 1 ? 1 : 2) << label << " row " << r;
                // Reading `first + 1` stays inside the row: a count of 2 means another safe tile
                // was found to the right of `first`.
                if (count == 2) EXPECT_TRUE(path[r * cols + first + 1]) << label << " row " << r;
            }
            const std::vector<bool> open = DrawSafePath(rows, cols, 1, random);
            EXPECT_EQ(open, std::vector<bool>(open.size(), true)) << label;
        }
    engine::Random random;
    EXPECT_TRUE(DrawSafePath(0, 4, 0, random).empty());
    EXPECT_TRUE(DrawSafePath(3, 0, 0, random).empty());
}

// Feeds the same header to both list types and expects them to agree: a count that is negative or
// larger than the entries that follow must make NetDeserialize return false.
TEST(LayoutLists, RefuseBadCountsFromTheWire) {
    struct Case {
        const char* what;
        int32_t count;
        size_t entries;  // entries really sent
        bool accepted;
    };
    // The last two cases promise more than they carry: 4 entries with 3 written, and the largest
    // 32-bit count with a single entry behind it.
    for (const Case& c :
         {Case{"empty", 0, 0, true}, Case{"three", 3, 3, true}, Case{"negative", -1, 0, false},
          Case{"more than sent", 4, 3, false}, Case{"huge", 0x7fffffff, 1, false}}) {
        std::vector<uint8_t> indexBytes, flagBytes;
        net::Writer indexes(indexBytes), flags(flagBytes);
        // Both lists start alike, with a bool and then a 32-bit count. They differ in the entries:
        // four bytes for an index, one byte for a flag.
        for (net::Writer* w : {&indexes, &flags}) {
            w->WriteBool(true);
            w->WriteInt32LE(c.count);
        }
        for (size_t i = 0; i < c.entries; ++i) {
            indexes.WriteInt32LE(static_cast<int32_t>(i));
            flags.WriteByte(1);
        }
        RiggedIndexList rigged;
        TileFlagList tiles;
        net::Reader readIndexes(indexBytes), readFlags(flagBytes);
        EXPECT_EQ(rigged.NetDeserialize(readIndexes), c.accepted) << c.what;
        EXPECT_EQ(tiles.NetDeserialize(readFlags), c.accepted) << c.what;
        // The values are looked at only after an accepted read. For a refused list the return
        // value is all that is checked.
        if (c.accepted) {
            EXPECT_EQ(rigged.values->size(), c.entries) << c.what;
            EXPECT_EQ(tiles.values->size(), c.entries) << c.what;
        }
    }
}

constexpr int kPairs = 4;
constexpr int kRows = 4, kCols = 3;

// The test room with a row of stone pairs and a grid of trap tiles, each stone and tile networked.
void AddStonesAndTiles(engine::App& app) {
    // The lambda builds into the app it is handed, `a`, so it captures nothing from the caller and
    // can run whenever that app loads the room.
    app.sceneManager().ExtendScene(MatchWorld::kTestRoom, [](engine::App& a) {
        engine::GameObject& stones = a.CreateGameObject("Stepping Stones");
        stones.AddComponent<net::NetworkObject>();
        stones.AddComponent<SteppingStonesHandler>();
        for (int i = 0; i < kPairs; ++i) {
            engine::GameObject& pairObject = a.CreateGameObject("Pair", &stones.transform());
            auto& pair = pairObject.AddComponent<SteppingStonesPair>();
            for (int s = 0; s < 2; ++s) {
                engine::GameObject& stone = a.CreateGameObject("Stone", &pairObject.transform());
                // The two stones of a pair lie 2 apart in x and the pairs 2 apart in z. Pair 3,
                // for example, has its stones at (0, 0, 16) and (2, 0, 16).
                stone.transform().SetPosition(engine::Vector3(s * 2.0f, 0, 10.0f + i * 2));
                stone.AddComponent<net::NetworkObject>();
                stone.AddComponent<engine::MeshRenderer>();
                auto& component = stone.AddComponent<SteppingStone>();
                engine::GameObject& dust = a.CreateGameObject("Dust", &stone.transform());
                // The stone test relies on this half second: it looks once at 0.2 s, while the
                // dust still plays, and again at 0.8 s, when it is over.
                dust.AddComponent<engine::ParticleSystem>().main.duration = 0.5f;
                (s == 0 ? pair.steppingStone_1 : pair.steppingStone_2) =
                    engine::Ref<SteppingStone>(component);
            }
        }
        engine::GameObject& grid = a.CreateGameObject("Trap Tiles");
        grid.AddComponent<net::NetworkObject>();
        grid.AddComponent<TrapTileParent>();
        for (int r = 0; r < kRows; ++r) {
            engine::GameObject& row = a.CreateGameObject("Row", &grid.transform());
            for (int c = 0; c < kCols; ++c) {
                engine::GameObject& tile = a.CreateGameObject("Tile", &row.transform());
                tile.AddComponent<net::NetworkObject>();
                auto& mesh = tile.AddComponent<engine::MeshRenderer>();
                // The slot has to exist before materials[0] is written. The grey set there is the
                // colour the tile test expects back when a fade has finished.
                mesh.materials.resize(1);
                mesh.materials[0].SetColor(engine::Color(0.5f, 0.5f, 0.5f, 1));
                auto& trap = tile.AddComponent<TrapTile>();
                engine::GameObject& shards = a.CreateGameObject("Shards", &tile.transform());
                auto& particle = shards.AddComponent<engine::ParticleSystem>();
                // The tile test is timed around these 0.6 s: it looks at the slowed player at 0.3
                // s, before the shatter ends, and at 0.9 s, after it.
                particle.main.duration = 0.6f;
                trap.tileDestroyParticle = engine::Ref<engine::ParticleSystem>(particle);
            }
        }
    });
}

struct StoneWorld {
    // Two clients and the host, so peers 0 to 2 with the host as peer 0. The callback has to be
    // passed here so that the room is extended before it is entered.
    MiniGameWorld w{2, false, AddStonesAndTiles};
    StoneWorld() {
        // Client 1 loads the room a while after the host has drawn its layouts.
        net::LinkConditions slow;
        // The delay must be set before EnterTestRoom, as it is the loading of the room that should
        // find client 1 behind the host.
        slow.latency = 0.2;
        w.world.network.SetLink("host", "c1", slow);
        w.world.EnterTestRoom();
        for (size_t i = 0; i < w.size(); ++i) w.Spawn(i);
        w.StepFor(0.3f);
    }
    std::vector<SteppingStonesPair*> Pairs(size_t p) {
        // Each peer has its own copies of the stones, so pointers found for one peer must not be
        // compared with another's; tests compare their state instead.
        return In(w.peer(p), [&] { return w.peer(p).FindObjectOfType<SteppingStonesHandler>()->Pairs(); });
    }
    TrapTileParent* Grid(size_t p) {
        return In(w.peer(p), [&] { return w.peer(p).FindObjectOfType<TrapTileParent>(); });
    }
    // The own character's collider on peer p (tagged "Player" there).
    engine::Collider& Own(size_t p) {
        // The first argument of Character picks the peer whose copy is wanted, the second the
        // player it belongs to. Passing `p` twice gives the copy a peer controls itself.
        return *w.Character(p, p)->GetComponent<engine::CharacterController>();
    }
};

// Compares each peer's layout with the host's, then sends one false and one real break from client
// 1 and follows both on every peer, first while the dust plays and then after it.
TEST(SteppingStones, EveryPeerLearnsTheLayoutsAndOnlyRiggedStonesBreak) {
    StoneWorld s;
    // The host drew the layouts as it loaded the room, before the clients had it.
    for (size_t p = 0; p < s.w.size(); ++p) {
        const auto pairs = s.Pairs(p), hostPairs = s.Pairs(0);
        ASSERT_EQ(pairs.size(), size_t(kPairs));
        for (int i = 0; i < kPairs; ++i) {
            // The two flags must differ: exactly one stone of a pair is rigged, whichever side it
            // is on. The code below relies on this to pick the safe or the rigged stone by testing
            // stone 1 alone.
            EXPECT_NE(pairs[i]->steppingStone_1->isRigged, pairs[i]->steppingStone_2->isRigged)
                << p << " pair " << i;
            EXPECT_EQ(pairs[i]->steppingStone_1->isRigged, hostPairs[i]->steppingStone_1->isRigged)
                << p << " pair " << i;
        }
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                EXPECT_EQ(s.Grid(p)->Tile(r, c)->isSafe, s.Grid(0)->Tile(r, c)->isSafe)
                    << p << " tile " << r << "," << c;
    }
    // A client claims the safe stone of pair 0 broke: nobody breaks it. Its own player on the
    // rigged stone of pair 1 breaks that one everywhere, and the host removes it after the dust.
    SteppingStonesPair* pair0 = s.Pairs(1)[0];
    SteppingStone* safe0 =
        pair0->steppingStone_1->isRigged ? pair0->steppingStone_2.Get() : pair0->steppingStone_1.Get();
    SteppingStonesPair* pair1 = s.Pairs(1)[1];
    SteppingStone* rigged1 =
        pair1->steppingStone_1->isRigged ? pair1->steppingStone_1.Get() : pair1->steppingStone_2.Get();
    // The RPC is sent straight for the safe stone, without a step on it, while the rigged stone
    // goes through its trigger as it would when the client's own character lands on it.
    In(s.w.peer(1), [&] {
        safe0->MockDestroyRpc();
        rigged1->OnTriggerEnter(s.Own(1));
    });
    // Shorter than the dust, so the broken stone is hidden but its object is still there to be
    // read.
    s.w.StepFor(0.2f);
    for (size_t p = 0; p < s.w.size(); ++p) {
        SteppingStonesPair* pair = s.Pairs(p)[1];
        SteppingStone* stone =
            pair->steppingStone_1->isRigged ? pair->steppingStone_1.Get() : pair->steppingStone_2.Get();
        EXPECT_TRUE(stone->isDestroyed) << p;
        EXPECT_FALSE(stone->GetComponent<engine::MeshRenderer>()->enabled()) << p;
        for (SteppingStone* other :
             {s.Pairs(p)[0]->steppingStone_1.Get(), s.Pairs(p)[0]->steppingStone_2.Get()})
            if (!other->isRigged) EXPECT_FALSE(other->isDestroyed) << p;
    }
    s.w.StepFor(0.6f);
    for (size_t p = 0; p < s.w.size(); ++p) {
        // A reference tests false once its stone has been removed. Either side may be the rigged
        // one, so it is enough that one of the two is gone.
        SteppingStonesPair* pair = s.Pairs(p)[1];
        EXPECT_TRUE(!pair->steppingStone_1 || !pair->steppingStone_2)
            << "peer " << p << " still has the broken stone";
    }
}

// Runs on client 1's copy of the grid: a step on an unsafe tile first, then the glow and fade of a
// safe one, and at the end a count of the tiles left on each peer.
TEST(TrapTiles, SafeTilesGlowAndFadeUnsafeOnesShatterAndSlowTheOwnPlayer) {
    StoneWorld s;
    TrapTileParent* grid = s.Grid(1);
    TrapTile* safe = nullptr;
    TrapTile* unsafe = nullptr;
    TrapTile* unsafeOnHost = nullptr;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            // Each tile found overwrites the one before, so the last safe and the last unsafe tile
            // are used. The host's copy is taken at the same row and column, so it is the same
            // tile as `unsafe`.
            TrapTile* tile = grid->Tile(r, c);
            (tile->isSafe ? safe : unsafe) = tile;
            if (!tile->isSafe) unsafeOnHost = s.Grid(0)->Tile(r, c);
        }
    ASSERT_TRUE(safe && unsafe);
    PlayerController* own = s.w.Character(1, 1)->GetComponent<PlayerController>();
    auto color = [&](TrapTile* tile) {
        return In(s.w.peer(1),
                  [&] { return tile->GetComponent<engine::MeshRenderer>()->material()->color(); });
    };
    const engine::Color grey(0.5f, 0.5f, 0.5f, 1);

    // Unsafe: the own player is slowed until the shatter ends; the host removes the tile everywhere.
    In(s.w.peer(1), [&] { unsafe->OnTriggerEnter(s.Own(1)); });
    // The host sees client 1's character step on the tile too. That must not slow the host's own
    // character, which the next check reads.
    In(s.w.host(), [&] {
        unsafeOnHost->OnTriggerEnter(*s.w.Character(0, 1)->GetComponent<engine::CharacterController>());
    });
    EXPECT_FALSE(s.w.Character(0, 0)->GetComponent<PlayerController>()->dragPlayer) << "another's step";
    EXPECT_TRUE(own->dragPlayer);
    EXPECT_TRUE(unsafe->isDestroying);
    s.w.StepFor(0.3f);
    EXPECT_TRUE(own->dragPlayer);
    // A safe tile frees the player at once.
    In(s.w.peer(1), [&] { safe->OnTriggerEnter(s.Own(1)); });
    EXPECT_FALSE(own->dragPlayer);
    EXPECT_EQ(color(safe), safe->correctTileColor);
    // This brings the time since the step to 0.9 s, past the 0.6 s shatter. Its end must leave the
    // player free, as the safe tile already did.
    s.w.StepFor(0.6f);
    EXPECT_FALSE(own->dragPlayer);

    // Leaving starts the fade after 2 s; stepping back on during it snaps to the glow.
    In(s.w.peer(1), [&] { safe->OnTriggerExit(s.Own(1)); });
    // 1.8 s is still inside the 2 s wait, so the glow must be untouched.
    s.w.StepFor(1.8f);
    EXPECT_EQ(color(safe), safe->correctTileColor);
    // Now 2.5 s after leaving, about half a second into the fade. Green must lie clearly between
    // the two ends, above 0.55 and below 0.95.
    s.w.StepFor(0.7f);
    const engine::Color mid = color(safe);
    EXPECT_GT(mid.g, grey.g + 0.05f);
    EXPECT_LT(mid.g, 1 - 0.05f);
    In(s.w.peer(1), [&] { safe->OnTriggerEnter(s.Own(1)); });
    // The extra steps show that the interrupted fade has really stopped: had it kept running, the
    // colour would have moved off the glow again.
    s.w.StepFor(0.1f);
    EXPECT_EQ(color(safe), safe->correctTileColor);
    In(s.w.peer(1), [&] { safe->OnTriggerExit(s.Own(1)); });
    // 3.2 s allows for the 2 s wait and 1.2 s of fading. The comparison is exact, so the fade has
    // to end on the starting grey itself and not just near it.
    s.w.StepFor(3.2f);
    EXPECT_EQ(color(safe), grey);

    // The shattered tile is gone on every peer.
    for (size_t p = 0; p < s.w.size(); ++p) {
        int tiles = 0;
        In(s.w.peer(p), [&] {
            std::vector<TrapTile*> found;
            s.w.peer(p).FindObjectsOfType<TrapTile>(found);
            tiles = static_cast<int>(found.size());
        });
        // Twelve tiles less one. The client and the host both triggered the same tile, so two
        // steps may remove only a single tile.
        EXPECT_EQ(tiles, kRows * kCols - 1) << "peer " << p;
    }
}

}  // namespace
