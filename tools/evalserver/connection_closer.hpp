#pragma once

namespace evalserver {

// Shuts down (without closing) this process's accepted TCP connection from a client port
// to 127.0.0.1:localPort, so that its peer sees it end without an answer. cpp-httplib hands
// its handlers no socket; the connection is found through /proc by its socket inode, so no
// other descriptor of the process is touched. The owner of the descriptor still closes it.
// False when no such connection was found.
bool DropConnection(int localPort, int remotePort);

}  // namespace evalserver
