// The record of answers cleared («Стереть записанные ответы…»): its file emptied in place, or,
// when that cannot be, why the answers stay.

#include "records/AnswerRecord.h"
#include "records/AnswerRecordSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <utility>

using namespace AnswerRecordSchema;

bool TAnswerRecord::Clear()
{
    // Tried afresh whatever happened before: the learner asked for it.
    const QString untold = m_problem;
    Close();
    m_failed = false;
    m_failure = TFailure::None;
    const QString path = FilePath();
    const QString again = QStringLiteral(" и нажмите «Стереть записанные ответы…» ещё раз.");
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return ClearFailed(TFailure::NoDriver, QStringLiteral("не найден модуль SQLite для Qt (пакет libqt6sql6-sqlite)"),
                           QStringLiteral(" Установите этот пакет") + again);
    if (!QDir().mkpath(m_dir))
        return ClearFailed(TFailure::CannotOpen,
                           QStringLiteral("нельзя создать папку «%1»").arg(QDir::toNativeSeparators(m_dir)), QString());

    // A file that cannot be used is removed, with SQLite's side files, and made afresh; so are
    // links, never followed. A folder or a device in its place stays: nothing but files and
    // links is removed.
    bool remove = false;
    switch (FoundAt(path)) {
    case TFound::NotFiles:
        return ClearFailed(TFailure::CannotOpen, QStringLiteral("на его месте не обычный файл"),
                           QStringLiteral(" Переименуйте или удалите то, что стоит на его месте,") + again);
    case TFound::Links:
        remove = true;
        break;
    case TFound::Files:
        break;
    }
    if (!remove && QFileInfo::exists(path)) {
        int newer = 0;
        QSqlError error;
        const int busy = m_busyTimeoutMs;
        const auto afterOpen = AfterOpen;
        Long(ClearText(), [&] {
            error = WithOwnConnection(path, busy, afterOpen, [&newer](QSqlDatabase &own) { return EmptyRecord(own, newer); });
        });
        if (newer > 0) {
            remove = true;
        } else if (error.isValid()) {
            switch (PrimaryCode(error)) {
            case SqliteBusy:
            case SqliteLocked:
                return ClearFailed(TFailure::Locked, QStringLiteral("файл занят другой копией тренажёра"),
                                   QStringLiteral(" Закройте другую копию") + again);
            case SqliteCorrupt:
            case SqliteNotADatabase:
            case SqliteFull:
                remove = true;
                break;
            default:
                return ClearFailedWriting(error.databaseText().isEmpty() ? error.text() : error.databaseText());
            }
        }
    }
    if (remove) {
        for (const QString &suffix : {QString(), SideSuffixes[0], SideSuffixes[1], SideSuffixes[2]}) {
            const QFileInfo info(path + suffix);
            if (info.isFile() || info.isSymLink())
                QFile::remove(path + suffix);
        }
    }
    // Opened at once, so that Clear tells whether the record is kept from now on; a problem
    // already told is not told again.
    m_failed = false;
    m_failure = TFailure::None;
    if (!Open()) {
        if (m_failure == TFailure::Locked)
            return ClearFailed(TFailure::Locked, QStringLiteral("файл занят другой копией тренажёра"),
                               QStringLiteral(" Закройте другую копию") + again);
        return ClearFailedWriting(m_detail);
    }
    m_problem = untold;
    m_problemTold = false;
    return true;
}

// The answers stay; the box says so, naming the file and why.
bool TAnswerRecord::ClearFailed(TFailure failure, const QString &why, const QString &hint)
{
    Close();
    m_failed = true;
    m_failure = failure;
    m_detail = why;
    m_problem = QStringLiteral("Не удалось стереть записанные ответы (файл «%1»): %2."
                               " Ответы для «Работы над ошибками» остались как были.")
                    .arg(QDir::toNativeSeparators(FilePath()), why)
        + hint;
    m_problemTold = false;
    return false;
}

// Writing failed: the folder or one of the files cannot be written, by their permissions or
// their immutable flag, or else SQLite's words say why.
bool TAnswerRecord::ClearFailedWriting(const QString &detail)
{
    const QString again = QStringLiteral(" и нажмите «Стереть записанные ответы…» ещё раз.");
    if (!QFileInfo(m_dir).isWritable())
        return ClearFailed(TFailure::CannotOpen,
                           QStringLiteral("папка «%1» закрыта для записи").arg(QDir::toNativeSeparators(m_dir)),
                           QStringLiteral(" Разрешите запись в эту папку") + again);
    const QString path = FilePath();
    const QFileInfo record(path);
    if (record.exists() && !record.isWritable())
        return ClearFailed(TFailure::CannotOpen, QStringLiteral("файл защищён от записи"),
                           QStringLiteral(" Снимите с файла защиту от записи") + again);
    for (const QString &suffix : SideSuffixes) {
        const QFileInfo side(path + suffix);
        if (side.exists() && !side.isWritable())
            return ClearFailed(TFailure::CannotOpen,
                               QStringLiteral("защищён от записи файл «%1» рядом с ним").arg(side.fileName()),
                               QStringLiteral(" Снимите с него защиту от записи") + again);
    }
    return ClearFailed(TFailure::CannotOpen, detail, QString());
}
