/*
 * Sends each message to stderr and then to the added sinks under one lock, and lets a capture join
 * the log as such a sink to record what passes. While a message is delivered, the log's mutex is
 * taken first and the capture's second. The capture's queries take only its own mutex, so they can
 * wait for a sink call to finish but cannot deadlock with it.
 */
#include "engine/log/Log.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/Assert.h"

namespace engine {

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "unknown";
}

void Log::Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    if (muteCount_ == 0) {
        // One call per line so that lines from several Logs in a process do not interleave.
        std::string_view name = LogLevelName(level);
        // A string_view need not end in a null, so the precision passes the length, which printf
        // requires as an int.
        std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(name.size()), name.data(),
                     static_cast<int>(text.size()), text.data());
    }
    for (const SinkEntry& entry : sinks_) entry.sink(level, text);
}

Log::SinkId Log::AddSink(Sink sink) {
    ENGINE_ASSERT(sink, "Log::AddSink needs a callable sink");
    std::lock_guard lock(mutex_);
    // Ids count up and are not reused, so a stale id cannot remove a later sink.
    SinkId id = nextId_++;
    sinks_.push_back({id, std::move(sink)});
    return id;
}

void Log::RemoveSink(SinkId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(sinks_, [id](const SinkEntry& entry) { return entry.id == id; });
}

void Log::MuteDefaultSink() {
    std::lock_guard lock(mutex_);
    ++muteCount_;
}

void Log::UnmuteDefaultSink() {
    std::lock_guard lock(mutex_);
    ENGINE_ASSERT(muteCount_ > 0, "UnmuteDefaultSink without a matching MuteDefaultSink");
    // Tested again so that the count stays at zero if the assertion does not stop execution; at
    // -1, stderr would stay silent without any mute.
    if (muteCount_ > 0) --muteCount_;
}

LogCapture::LogCapture(Log& log, bool muteDefaultSink) : log_(log), muted_(muteDefaultSink) {
    if (muted_) log_.MuteDefaultSink();
    // Messages can arrive as soon as this call has added the sink, even before sinkId_ is
    // assigned; mutex_ and entries_ are already constructed by then.
    sinkId_ = log_.AddSink([this](LogLevel level, std::string_view text) {
        std::lock_guard lock(mutex_);
        // The view is copied because the caller's text may be gone after the call.
        entries_.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() {
    // Must happen before the members are destroyed, since the sink uses them through this.
    log_.RemoveSink(sinkId_);
    if (muted_) log_.UnmuteDefaultSink();
}

bool LogCapture::Contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    // An empty text matches any entry, but the result is still false when nothing was recorded.
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.text.find(text) != std::string::npos; });
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.level == level && e.text.find(text) != std::string::npos;
    });
}

size_t LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.level == level; }));
}

std::vector<LogCapture::Entry> LogCapture::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace engine
