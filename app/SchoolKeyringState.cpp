// What the keyring was found to be, the same on every system; reading, writing and removing a
// password go through QtKeychain (SchoolKeyring.cpp).

#include "app/SchoolKeyring.h"

#include <utility>

TSchoolKeyring::TSchoolKeyring(QString connInfo, int timeoutMs) : m_connInfo(std::move(connInfo)), m_timeoutMs(timeoutMs) {}

void TSchoolKeyring::Note(bool answered)
{
    if (m_state == TState::Unknown || !answered)
        m_state = answered ? TState::Present : TState::Absent;
}

bool TSchoolKeyring::Available()
{
    if (m_state == TState::Unknown)
        Read(QString());
    return m_state == TState::Present;
}
