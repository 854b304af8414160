#pragma once
// A connection's socket shut in both directions from another thread, so that a statement
// waiting on a server that no longer answers ends at once with an error. Each system's own call
// (SocketCutPosix.cpp, SocketCutWindows.cpp).

namespace SocketCut {

// socket: the connection's, as libpq tells it (PQsocket); a negative one is no socket.
void Cut(int socket);

} // namespace SocketCut
