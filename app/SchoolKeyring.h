#pragma once
// The learners' school passwords in the system's keyring (the Secret Service, KWallet; on
// Windows the user's Credential Manager, a generic credential named by the key alone), under
// the service "mavoexam" and the key "<login>@<host>/<database>"; never in a file in the clear.
// Each job waits at most a few seconds: where no keyring runs (no D-Bus, no secret service) the
// first one fails and the keyring counts as absent for the rest of the run, so that start-up
// never hangs on it.

#include <QString>

class TSchoolKeyring {
public:
    static constexpr int DefaultTimeoutMs = 3000;

    // connInfo: the school's connection string, which names the server in the keys.
    explicit TSchoolKeyring(QString connInfo, int timeoutMs = DefaultTimeoutMs);

    // Whether a keyring answers here; the first call asks it, once.
    bool Available();
    // The password kept for the login; empty when none is kept or there is no keyring.
    QString Read(const QString &login);
    // Keeps the password for the login; false when there is no keyring or it refused.
    bool Write(const QString &login, const QString &password);
    // Forgets the login's password (nothing kept is no failure).
    bool Remove(const QString &login);

private:
    enum class TState { Unknown, Present, Absent };
    // Notes what a job's answer says of the keyring: an answer about the entry means it runs.
    void Note(bool answered);

    QString m_connInfo;
    int m_timeoutMs;
    TState m_state = TState::Unknown;
};
