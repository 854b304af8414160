#include "school/Libpq.h"

#include <QLibrary>
#include <QMutex>

#include <libpq-fe.h>

namespace Libpq {

namespace {

struct TFunctions {
    decltype(&PQconninfoParse) ConninfoParse = nullptr;
    decltype(&PQconninfoFree) ConninfoFree = nullptr;
    decltype(&PQfreemem) FreeMem = nullptr;
    decltype(&PQencryptPasswordConn) EncryptPasswordConn = nullptr;
    decltype(&PQsocket) Socket = nullptr;
    bool Loaded = false;
};

const TFunctions &Functions()
{
    static const TFunctions functions = [] {
        TFunctions f;
        QLibrary library(QStringLiteral("pq"), 5);
        if (!library.load())
            return f;
        f.ConninfoParse = reinterpret_cast<decltype(f.ConninfoParse)>(library.resolve("PQconninfoParse"));
        f.ConninfoFree = reinterpret_cast<decltype(f.ConninfoFree)>(library.resolve("PQconninfoFree"));
        f.FreeMem = reinterpret_cast<decltype(f.FreeMem)>(library.resolve("PQfreemem"));
        f.EncryptPasswordConn =
            reinterpret_cast<decltype(f.EncryptPasswordConn)>(library.resolve("PQencryptPasswordConn"));
        f.Socket = reinterpret_cast<decltype(f.Socket)>(library.resolve("PQsocket"));
        f.Loaded = f.Socket && f.ConninfoParse && f.ConninfoFree && f.FreeMem && f.EncryptPasswordConn;
        // Kept loaded for the rest of the run: QLibrary's object going does not unload it.
        return f;
    }();
    return functions;
}

} // namespace

bool Available()
{
    return Functions().Loaded;
}

bool ConnInfoWords(const QString &connInfo, QHash<QString, QString> &words, QString &problem)
{
    const TFunctions &f = Functions();
    if (!f.Loaded) {
        problem = QStringLiteral("libpq.so.5 is not installed");
        return false;
    }
    char *message = nullptr;
    const QByteArray text = connInfo.toUtf8();
    PQconninfoOption *parsed = f.ConninfoParse(text.constData(), &message);
    if (!parsed) {
        problem = message ? QString::fromUtf8(message).trimmed() : QStringLiteral("out of memory");
        if (message)
            f.FreeMem(message);
        return false;
    }
    for (PQconninfoOption *option = parsed; option->keyword; ++option)
        if (option->val)
            words.insert(QString::fromUtf8(option->keyword), QString::fromUtf8(option->val));
    f.ConninfoFree(parsed);
    return true;
}

QString ScramVerifier(void *connection, const QString &login, const QString &password)
{
    const TFunctions &f = Functions();
    if (!f.Loaded || !connection)
        return {};
    const QByteArray user = login.toUtf8();
    const QByteArray secret = password.toUtf8();
    char *made = f.EncryptPasswordConn(static_cast<PGconn *>(connection), secret.constData(), user.constData(),
                                       "scram-sha-256");
    if (!made)
        return {};
    const QString verifier = QString::fromLatin1(made);
    f.FreeMem(made);
    return verifier;
}

int Socket(void *connection)
{
    const TFunctions &f = Functions();
    if (!f.Loaded || !connection)
        return -1;
    return f.Socket(static_cast<PGconn *>(connection));
}

} // namespace Libpq
