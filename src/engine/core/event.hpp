#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// Multicast callback list without result. Handlers are kept in subscription order;
// a handler may unsubscribe itself or others while the event is being raised.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = int;

    Token Subscribe(Handler handler) {
        Token token = _nextToken++;
        _handlers.push_back({token, std::make_shared<Handler>(std::move(handler))});
        return token;
    }

    void Unsubscribe(Token token) {
        std::erase_if(_handlers, [token](const Entry& entry) { return entry.token == token; });
    }

    void Clear() { _handlers.clear(); }
    bool HasHandlers() const { return !_handlers.empty(); }

    void Raise(Args... args) const {
        if (_handlers.empty()) return;
        // Snapshot, so handlers may change the list while it is walked; a handler
        // removed during the walk is not called afterwards.
        auto snapshot = _handlers;
        for (const auto& entry : snapshot) {
            if (IsSubscribed(entry.token)) (*entry.handler)(args...);
        }
    }

private:
    struct Entry {
        Token token;
        std::shared_ptr<Handler> handler;
    };

    bool IsSubscribed(Token token) const {
        for (const auto& entry : _handlers)
            if (entry.token == token) return true;
        return false;
    }

    std::vector<Entry> _handlers;
    Token _nextToken = 1;
};

}  // namespace engine
