#include "school/SocketCut.h"

#include <winsock2.h>

namespace SocketCut {

void Cut(int socket)
{
    // libpq hands a Winsock SOCKET out as an int.
    if (socket >= 0)
        ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
}

} // namespace SocketCut
