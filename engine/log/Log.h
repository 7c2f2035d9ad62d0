#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// Short lower-case name of a level ("info", "warning", "error").
std::string_view LogLevelName(LogLevel level);

// The App's diagnostic log. Every message goes to the default sink (stderr, one line with a level
// prefix) and to every added sink, in the order they were added.
//
// Thread-safe: service back ends may log from worker threads. Sinks run on the logging thread while
// the log's lock is held, so messages reach every sink in one order and a sink is never called after
// RemoveSink returned. A sink must not call back into the same Log.
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;
    using SinkId = uint64_t;

    Log() = default;
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, std::string_view text);

    // Adds a sink and returns its id (never 0) for RemoveSink.
    SinkId AddSink(Sink sink);
    // Removes a sink; unknown ids are ignored. Once this returns the sink is not called again.
    void RemoveSink(SinkId id);

    // Silences the stderr sink until the matching UnmuteDefaultSink; calls nest.
    void MuteDefaultSink();
    void UnmuteDefaultSink();

private:
    struct SinkEntry {
        SinkId id;
        Sink sink;
    };

    std::mutex mutex_;
    std::vector<SinkEntry> sinks_;
    SinkId nextId_ = 1;
    int muteCount_ = 0;
};

// Records what a Log receives while it is alive, for tests that check expected diagnostics instead
// of printing them. By default the stderr sink is muted meanwhile. Entries may arrive from worker
// threads; the queries are safe to call at any time. The Log must outlive the capture.
class LogCapture {
public:
    struct Entry {
        LogLevel level;
        std::string text;
    };

    explicit LogCapture(Log& log, bool muteDefaultSink = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Whether some entry's text contains `text` (at the given level).
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;
    // Number of entries at a level.
    size_t Count(LogLevel level) const;
    // A copy of everything recorded so far, in order.
    std::vector<Entry> Entries() const;
    void Clear();

private:
    Log& log_;
    bool muted_;
    Log::SinkId sinkId_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace engine
