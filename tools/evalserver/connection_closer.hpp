#pragma once

#include <optional>

namespace evalserver {

// Shuts down (without closing) this process's accepted loopback TCP connections whose
// local port is `localPort`; with `remotePort`, only the one from that client port.
// cpp-httplib hands its handlers no socket, so this is how a handler drops its own
// connection without answering, and how Stop() ends idle keep-alive connections at once
// instead of waiting out their timeout. The owner of the descriptor still closes it.
void ShutDownConnections(int localPort, std::optional<int> remotePort = std::nullopt);

}  // namespace evalserver
