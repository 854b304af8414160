#include "records/AnswerRecord.h"

#include "bank/ExamBank.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <iterator>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

// The record's side of the keys that cover a question's picture: moving the answers of the
// text-only keys to their questions' keys, and the cache of the pictures' digests. The
// schema is described in AnswerRecord.cpp.

namespace {

// The answers under each text key of moved_keys (old) move to its question key (new); the
// questions' rows of both are made again from the answers, and the text key leaves text_keys.
const char *const MoveStatements[] = {
    "DELETE FROM temp.moved_keys WHERE old NOT IN (SELECT question FROM text_keys)",
    "UPDATE answers SET question = (SELECT new FROM temp.moved_keys WHERE old = answers.question)"
    " WHERE question IN (SELECT old FROM temp.moved_keys)",
    "DELETE FROM questions WHERE question IN (SELECT old FROM temp.moved_keys)"
    " OR question IN (SELECT new FROM temp.moved_keys)",
    "INSERT INTO questions(question, answers, ever_right, last_wrong, last_right)"
    " SELECT question, COUNT(*), MAX(right <> 0), MAX(CASE WHEN right = 0 THEN id END),"
    " MAX(CASE WHEN right <> 0 THEN id END) FROM answers"
    " WHERE question IN (SELECT new FROM temp.moved_keys) GROUP BY question",
    "DELETE FROM text_keys WHERE question IN (SELECT old FROM temp.moved_keys)",
    "DROP TABLE temp.moved_keys",
};

// What tells that a picture file is unchanged: its size and modification time (milliseconds
// since 1970-01-01 00:00 UTC). Size -1: no regular file there.
struct TStamp {
    qint64 Size = -1;
    qint64 Modified = 0;
};

TStamp StampOf(const QString &file)
{
#ifdef Q_OS_LINUX
    // stat itself: QFileInfo's local time costs more than the look at the file.
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return TStamp{qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000 + qint64(info.st_mtim.tv_nsec) / 1000000};
#else
    const QFileInfo info(file);
    if (!info.isFile())
        return {};
    return TStamp{info.size(), info.lastModified().toMSecsSinceEpoch()};
#endif
}

} // namespace

bool TAnswerRecord::MoveTextKeyed(const TExamBank &bank, const QVector<QByteArray> &keys)
{
    const bool ok = Move(bank, keys);
    if (m_failed)
        Close();
    return ok;
}

bool TAnswerRecord::Move(const TExamBank &bank, const QVector<QByteArray> &keys)
{
    if (!Open())
        return false;
    // Each text key of the bank with the one key of its questions; a text key whose questions
    // have different pictures has none.
    QHash<QByteArray, QByteArray> moves;
    QSet<QByteArray> shared;
    const qsizetype count = qMin(bank.Questions.size(), keys.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray text = TextKey(bank.Questions[i]);
        if (shared.contains(text))
            continue;
        const auto found = moves.constFind(text);
        if (found == moves.constEnd()) {
            moves.insert(text, keys[i]);
        } else if (*found != keys[i]) {
            moves.remove(text);
            shared.insert(text);
        }
    }
    // Only those the record still keeps, looked up by key: most records have none left, and a
    // record of an older version may keep a million keys of other banks' questions.
    QSet<QByteArray> kept;
    if (!moves.isEmpty()
        && !EachRow(QStringLiteral("SELECT question FROM text_keys WHERE question"), moves.keys(),
                    [&kept](const QSqlQuery &row) { kept.insert(row.value(0).toByteArray()); }))
        return false;
    for (auto move = moves.begin(); move != moves.end();)
        move = kept.contains(move.key()) ? std::next(move) : moves.erase(move);
    if (moves.isEmpty())
        return true;

    // The answers of the moved keys are found among all of them: long work, on a connection of
    // its own. The keys are looked at again inside the transaction (MoveStatements' first):
    // another copy may have moved some.
    QSqlError error;
    const QString path = FilePath();
    const int busy = m_busyTimeoutMs;
    const auto afterOpen = AfterOpen;
    Long(MoveText(), [&] {
        error = WithOwnConnection(path, busy, afterOpen, [&moves](QSqlDatabase &database) {
            QSqlQuery query(database);
            if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
                return query.lastError();
            QSqlQuery insert(database);
            const auto rollBack = [&](const QSqlQuery &failed) {
                const QSqlError failure = failed.lastError();
                insert.finish();
                query.finish();
                QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
                return failure;
            };
            if (!query.exec(QStringLiteral("CREATE TEMP TABLE moved_keys(old BLOB PRIMARY KEY, new BLOB NOT NULL)")))
                return rollBack(query);
            if (!insert.prepare(QStringLiteral("INSERT INTO temp.moved_keys(old, new) VALUES(?, ?)")))
                return rollBack(insert);
            for (auto move = moves.constBegin(); move != moves.constEnd(); ++move) {
                insert.bindValue(0, move.key());
                insert.bindValue(1, move.value());
                if (!insert.exec())
                    return rollBack(insert);
            }
            insert.finish();
            for (const char *statement : MoveStatements) {
                if (!query.exec(QString::fromLatin1(statement)))
                    return rollBack(query);
            }
            if (!query.exec(QStringLiteral("COMMIT")))
                return rollBack(query);
            return QSqlError();
        });
    });
    return !error.isValid() || FailWith(error);
}

QVector<QByteArray> TAnswerRecord::PictureDigests(const QStringList &files)
{
    QVector<QByteArray> digests = Digests(files);
    if (m_failed)
        Close();
    return digests;
}

QVector<QByteArray> TAnswerRecord::Digests(const QStringList &files)
{
    // Looked at before the file is read: a file changed in between is kept with its older
    // time, and read again next time.
    QVector<TStamp> stamps(files.size());
    for (qsizetype i = 0; i < files.size(); ++i)
        stamps[i] = StampOf(files[i]);

    struct TKept {
        TStamp Stamp;
        QByteArray Digest;
    };
    QHash<QString, TKept> kept;
    bool usable = Open();
    if (usable) {
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        query.setForwardOnly(true);
        usable = query.exec(QStringLiteral("SELECT file, size, modified, digest FROM pictures"));
        while (usable && query.next()) {
            const TStamp stamp{query.value(1).toLongLong(), query.value(2).toLongLong()};
            kept.insert(query.value(0).toString(), TKept{stamp, query.value(3).toByteArray()});
        }
        if (!usable || query.lastError().isValid()) {
            FailWith(query.lastError());
            usable = false;
            kept.clear();
        }
    }

    QVector<QByteArray> digests(files.size());
    QVector<qsizetype> read;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (stamps[i].Size < 0)
            continue;  // no picture; a FIFO or a device is not even opened
        const auto found = kept.constFind(files[i]);
        if (found != kept.constEnd() && found->Stamp.Size == stamps[i].Size
            && found->Stamp.Modified == stamps[i].Modified && found->Digest.size() == 32) {
            digests[i] = found->Digest;
            continue;
        }
        digests[i] = PictureDigest(files[i]);
        if (!digests[i].isEmpty())
            read.append(i);
    }
    if (!usable || read.isEmpty())
        return digests;

    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        FailWith(query.lastError());
        return digests;
    }
    QSqlQuery insert(database);
    bool ok = insert.prepare(
        QStringLiteral("INSERT OR REPLACE INTO pictures(file, size, modified, digest) VALUES(?, ?, ?, ?)"));
    for (qsizetype k = 0; ok && k < read.size(); ++k) {
        const qsizetype i = read[k];
        insert.bindValue(0, files[i]);
        insert.bindValue(1, stamps[i].Size);
        insert.bindValue(2, stamps[i].Modified);
        insert.bindValue(3, digests[i]);
        ok = insert.exec();
    }
    if (ok)
        insert.finish();
    if (!ok || !query.exec(QStringLiteral("COMMIT"))) {
        const QSqlError error = ok ? query.lastError() : insert.lastError();
        insert.finish();
        query.finish();
        QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
        FailWith(error);
    }
    return digests;
}
