/*
 * Shuts a socket down both ways through the POSIX call; negative numbers are ignored.
 */
#include "school/SocketCut.h"

#include <sys/socket.h>

namespace SocketCut {

void Cut(int socket)
{
    if (socket >= 0)
        ::shutdown(socket, SHUT_RDWR);
}

} // namespace SocketCut
