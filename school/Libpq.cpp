#include "school/Libpq.h"

#include "school/LibpqFile.h"

#include <QLibrary>
#include <QList>
#include <QVector>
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
    decltype(&PQconnectStartParams) ConnectStartParams = nullptr;
    decltype(&PQconninfo) Conninfo = nullptr;
    decltype(&PQerrorMessage) ErrorMessage = nullptr;
    decltype(&PQfinish) Finish = nullptr;
    bool Loaded = false;
};

const TFunctions &Functions()
{
    static const TFunctions functions = [] {
        TFunctions f;
        QLibrary library;
        LibpqFile::Choose(library);
        if (!library.load())
            return f;
        f.ConninfoParse = reinterpret_cast<decltype(f.ConninfoParse)>(library.resolve("PQconninfoParse"));
        f.ConninfoFree = reinterpret_cast<decltype(f.ConninfoFree)>(library.resolve("PQconninfoFree"));
        f.FreeMem = reinterpret_cast<decltype(f.FreeMem)>(library.resolve("PQfreemem"));
        f.EncryptPasswordConn =
            reinterpret_cast<decltype(f.EncryptPasswordConn)>(library.resolve("PQencryptPasswordConn"));
        f.Socket = reinterpret_cast<decltype(f.Socket)>(library.resolve("PQsocket"));
        f.ConnectStartParams =
            reinterpret_cast<decltype(f.ConnectStartParams)>(library.resolve("PQconnectStartParams"));
        f.Conninfo = reinterpret_cast<decltype(f.Conninfo)>(library.resolve("PQconninfo"));
        f.ErrorMessage = reinterpret_cast<decltype(f.ErrorMessage)>(library.resolve("PQerrorMessage"));
        f.Finish = reinterpret_cast<decltype(f.Finish)>(library.resolve("PQfinish"));
        f.Loaded = f.Socket && f.ConninfoParse && f.ConninfoFree && f.FreeMem && f.EncryptPasswordConn &&
                   f.ConnectStartParams && f.Conninfo && f.ErrorMessage && f.Finish;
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
        problem = LibpqFile::Name() + QStringLiteral(" is not installed");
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

bool EffectiveWords(const QHash<QString, QString> &given, QHash<QString, QString> &words, QString &problem)
{
    const TFunctions &f = Functions();
    if (!f.Loaded) {
        problem = LibpqFile::Name() + QStringLiteral(" is not installed");
        return false;
    }
    // libpq fills in a connection's settings (the service, the variables, the defaults) when
    // it is made, and only then connects. A setting it refuses, put last so that nothing else
    // overrides it, stops it between the two: the connection is never started, and its
    // settings are read back.
    static const char Stopper[] = "target_session_attrs";
    QList<QByteArray> keys, values;
    for (auto it = given.cbegin(); it != given.cend(); ++it) {
        if (it.key() == QLatin1String(Stopper))
            continue;
        keys << it.key().toUtf8();
        values << it.value().toUtf8();
    }
    keys << QByteArray(Stopper);
    values << QByteArray("mavoexam-settings-only");
    QVector<const char *> keyPointers, valuePointers;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        keyPointers << keys[i].constData();
        valuePointers << values[i].constData();
    }
    keyPointers << nullptr;
    valuePointers << nullptr;
    PGconn *connection = f.ConnectStartParams(keyPointers.constData(), valuePointers.constData(), 0);
    if (!connection) {
        problem = QStringLiteral("out of memory");
        return false;
    }
    PQconninfoOption *options = f.Conninfo(connection);
    // libpq always fills sslmode in (its default "prefer" at the least) once the settings are
    // read; none means they could not be.
    bool read = false;
    for (PQconninfoOption *option = options; option && option->keyword; ++option) {
        if (!option->val || qstrcmp(option->keyword, Stopper) == 0)
            continue;
        words.insert(QString::fromUtf8(option->keyword), QString::fromUtf8(option->val));
        read = read || qstrcmp(option->keyword, "sslmode") == 0;
    }
    if (options)
        f.ConninfoFree(options);
    if (!read) {
        problem = QString::fromUtf8(f.ErrorMessage(connection)).trimmed();
        if (problem.isEmpty())
            problem = QStringLiteral("the connection's settings cannot be read");
        words.clear();
    }
    f.Finish(connection);
    return read;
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
