#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Object.h"

namespace engine {

using SubscriptionId = uint64_t;

// A multicast event. Each handler may be bound to an owner object; a handler whose owner has been
// destroyed is never called again. Raising visits the handlers present when the raise began (a
// snapshot): handlers added during a raise are first called by the next raise, handlers removed
// during a raise are skipped. Handlers may add, remove and raise again from inside a raise.
template <class... Args>
class Event {
public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Adds a handler that lives until removed or until `owner` is destroyed (owner may be null).
    SubscriptionId Add(const Object* owner, std::function<void(Args...)> fn) {
        auto h = std::make_unique<Handler>();
        h->id = ++lastId_;
        if (owner) {
            h->owner = owner->handle();
            h->hasOwner = true;
        }
        h->fn = std::move(fn);
        handlers_.push_back(std::move(h));
        return lastId_;
    }
    SubscriptionId Add(std::function<void(Args...)> fn) { return Add(nullptr, std::move(fn)); }

    void Remove(SubscriptionId id) {
        for (auto& h : handlers_)
            if (h->id == id) MarkRemoved(*h);
        MaybeCompact();
    }
    // Removes every handler bound to `owner`.
    void RemoveAll(const Object* owner) {
        if (!owner) return;
        for (auto& h : handlers_)
            if (h->hasOwner && h->owner == owner->handle()) MarkRemoved(*h);
        MaybeCompact();
    }
    void Clear() {
        for (auto& h : handlers_) MarkRemoved(*h);
        MaybeCompact();
    }

    void Raise(Args... args) {
        const size_t count = handlers_.size();
        ++raiseDepth_;
        for (size_t i = 0; i < count; ++i) {
            Handler* h = handlers_[i].get();
            if (!h->Live()) continue;
            h->fn(args...);
        }
        if (--raiseDepth_ == 0 && dirty_) Compact();
    }
    void operator()(Args... args) { Raise(args...); }

    // Number of handlers that would be called by a raise now.
    size_t Count() const {
        size_t n = 0;
        for (auto& h : handlers_)
            if (h->Live()) ++n;
        return n;
    }
    bool Empty() const { return Count() == 0; }

private:
    struct Handler {
        SubscriptionId id = 0;
        std::shared_ptr<ObjectHandle> owner;
        bool hasOwner = false;
        bool removed = false;
        std::function<void(Args...)> fn;
        bool Live() const { return !removed && (!hasOwner || (owner && owner->target)); }
    };

    void MarkRemoved(Handler& h) {
        h.removed = true;
        dirty_ = true;
    }
    void MaybeCompact() {
        if (raiseDepth_ == 0 && dirty_) Compact();
    }
    void Compact() {
        std::erase_if(handlers_, [](const std::unique_ptr<Handler>& h) { return !h->Live(); });
        dirty_ = false;
    }

    // unique_ptr keeps each handler at a stable address while the vector grows during a raise.
    std::vector<std::unique_ptr<Handler>> handlers_;
    SubscriptionId lastId_ = 0;
    int raiseDepth_ = 0;
    bool dirty_ = false;
};

template <class F>
class Slot;

// A callback slot (a panel's onOpen, onClose): assignment replaces whatever was there, Add appends
// another callback. Owner binding and raise rules are those of Event.
template <class... Args>
class Slot<void(Args...)> {
public:
    Slot& operator=(std::function<void(Args...)> fn) {
        Set(nullptr, std::move(fn));
        return *this;
    }
    Slot& operator=(std::nullptr_t) {
        event_.Clear();
        return *this;
    }
    void Set(const Object* owner, std::function<void(Args...)> fn) {
        event_.Clear();
        if (fn) event_.Add(owner, std::move(fn));
    }
    SubscriptionId Add(const Object* owner, std::function<void(Args...)> fn) {
        return event_.Add(owner, std::move(fn));
    }
    void Clear() { event_.Clear(); }
    void Invoke(Args... args) { event_.Raise(args...); }
    void operator()(Args... args) { event_.Raise(args...); }
    explicit operator bool() const { return !event_.Empty(); }

private:
    Event<Args...> event_;
};

}  // namespace engine
