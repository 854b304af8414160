#include "banktool/BankUpdate.h"

#include "bank/ExamBank.h"
#include "core/Errors.h"
#include "core/FileWrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>

#include <algorithm>

namespace {

// The questions of a bank by ticket and place, with the digest of each one's picture.
struct TPlaced {
    const TQuestion *Question = nullptr;
    QByteArray Picture; // SHA-256 of pictures/<Id>.jpg, empty when there is none
};

bool Load(const QString &dir, TExamBank &bank, QString &error)
{
    try {
        bank.LoadExamData(QDir(dir).filePath(QStringLiteral("examdata.xml")));
    } catch (const TMavoError &e) {
        error = e.message();
        return false;
    }
    return true;
}

QByteArray PictureDigest(const QString &dir, qint32 id)
{
    QFile file(QDir(dir).filePath(QStringLiteral("pictures/%1.jpg").arg(id)));
    // Regular files only: a FIFO in its place would never end.
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

QHash<QPair<qint32, qint32>, TPlaced> Placed(const TExamBank &bank, const QString &dir)
{
    QHash<QPair<qint32, qint32>, TPlaced> placed;
    for (qsizetype c = 0; c < bank.Cards.size(); ++c) {
        const QVector<qint32> &indexes = bank.Cards[c].QuestionIndexes;
        for (qsizetype p = 0; p < indexes.size(); ++p) {
            const TQuestion &q = bank.Questions[indexes[p]];
            placed.insert({qint32(c + 1), qint32(p + 1)}, {&q, PictureDigest(dir, q.Id)});
        }
    }
    return placed;
}

bool SameTexts(const TQuestion &a, const TQuestion &b)
{
    return a.Text == b.Text && a.Answers == b.Answers && a.CorrectAnswer == b.CorrectAnswer;
}

QString KindText(TBankChange::TKind kind, TLanguage language)
{
    switch (kind) {
    case TBankChange::TKind::Added: return Tr(language, QStringLiteral("добавлен"), QStringLiteral("added"));
    case TBankChange::TKind::Removed: return Tr(language, QStringLiteral("убран"), QStringLiteral("removed"));
    case TBankChange::TKind::Text: return Tr(language, QStringLiteral("изменён текст"), QStringLiteral("text changed"));
    case TBankChange::TKind::Picture: break;
    }
    return Tr(language, QStringLiteral("изменён рисунок"), QStringLiteral("picture changed"));
}

} // namespace

qint32 TBankDiff::Count(TBankChange::TKind kind) const
{
    return qint32(std::count_if(Changes.cbegin(), Changes.cend(), [kind](const TBankChange &c) { return c.Kind == kind; }));
}

bool CompareBanks(const QString &oldDir, const QString &newDir, TBankDiff &diff, QString &error)
{
    TExamBank before, after;
    if (!Load(oldDir, before, error) || !Load(newDir, after, error))
        return false;
    const auto was = Placed(before, oldDir);
    const auto now = Placed(after, newDir);
    QVector<QPair<qint32, qint32>> places = was.keys();
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (!was.contains(it.key()))
            places.append(it.key());
    std::sort(places.begin(), places.end());
    diff = {};
    for (const auto &place : places) {
        const auto old = was.find(place);
        const auto fresh = now.find(place);
        TBankChange change{TBankChange::TKind::Added, place.first, place.second};
        if (old == was.cend()) {
            diff.Changes.append(change);
        } else if (fresh == now.cend()) {
            change.Kind = TBankChange::TKind::Removed;
            diff.Changes.append(change);
        } else if (!SameTexts(*old->Question, *fresh->Question)) {
            change.Kind = TBankChange::TKind::Text;
            diff.Changes.append(change);
        } else if (old->Picture != fresh->Picture) {
            change.Kind = TBankChange::TKind::Picture;
            diff.Changes.append(change);
        } else {
            ++diff.Unchanged;
        }
    }
    return true;
}

QStringList DiffLines(const TBankDiff &diff, TLanguage language)
{
    using K = TBankChange::TKind;
    QStringList lines;
    lines << Tr(language, QStringLiteral("Изменения: добавлено %1, убрано %2, изменён текст у %3, рисунок у %4; без изменений %5."),
                QStringLiteral("Changes: %1 added, %2 removed, text changed in %3, picture changed in %4; %5 unchanged."))
                 .arg(diff.Count(K::Added))
                 .arg(diff.Count(K::Removed))
                 .arg(diff.Count(K::Text))
                 .arg(diff.Count(K::Picture))
                 .arg(diff.Unchanged);
    constexpr qsizetype Listed = 10;
    for (qsizetype i = 0; i < diff.Changes.size() && i < Listed; ++i) {
        const TBankChange &c = diff.Changes[i];
        lines << Tr(language, QStringLiteral("  билет %1, вопрос %2: %3"), QStringLiteral("  ticket %1, question %2: %3"))
                     .arg(c.Card)
                     .arg(c.Place)
                     .arg(KindText(c.Kind, language));
    }
    if (diff.Changes.size() > Listed)
        lines << Tr(language, QStringLiteral("  … и ещё %1"), QStringLiteral("  … and %1 more")).arg(diff.Changes.size() - Listed);
    const qint32 behind = diff.Count(K::Text) + diff.Count(K::Picture) + diff.Count(K::Removed);
    lines << Tr(language,
                QStringLiteral("Записи учеников сохраняются: ответы на неизменённые вопросы по-прежнему засчитываются; "
                               "ответы на изменённые и убранные вопросы (%1) остаются за прежними версиями вопросов."),
                QStringLiteral("Learners' records are kept: answers to unchanged questions still count; answers to the "
                               "changed and removed questions (%1) stay with their old versions."))
                 .arg(behind);
    return lines;
}

QString UpdateFolder(const QString &target)
{
    const QFileInfo info(target);
    for (;;) {
        const QString name = info.absolutePath() + QLatin1Char('/') + info.fileName() + QStringLiteral(".update-") +
                             QUuid::createUuid().toString(QUuid::Id128).left(8);
        if (!QFileInfo::exists(name))
            return name;
    }
}

namespace {

const QString AsideMark = QStringLiteral(".previous-");

void Step(const TSwapSeam &seam, TSwapStep step)
{
    if (seam.After)
        seam.After(step);
}

} // namespace

bool SwapIn(const QString &fresh, const QString &target, QString &error, const TSwapSeam &seam)
{
    const QFileInfo place(target);
    if (place.isSymLink() || !place.isDir()) {
        error = QStringLiteral("%1 is not a folder").arg(target);
        return false;
    }
    if (seam.Exchange) {
        bool supported = false;
        QString why;
        if (ExchangePaths(fresh, target, supported, why)) {
            Step(seam, TSwapStep::Exchanged);
            // fresh's name holds the old bank now, a folder of the update's own.
            QDir(fresh).removeRecursively();
            Step(seam, TSwapStep::OldRemoved);
            return true;
        }
        if (supported) {
            error = QStringLiteral("cannot swap %1 and %2: %3").arg(fresh, target, why);
            return false;
        }
    }
    const QString aside = target + AsideMark + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDir root;
    if (!root.rename(target, aside)) {
        error = QStringLiteral("cannot move %1 aside").arg(target);
        return false;
    }
    Step(seam, TSwapStep::MovedAside);
    if (!root.rename(fresh, target)) {
        root.rename(aside, target);
        error = QStringLiteral("cannot move %1 to %2").arg(fresh, target);
        return false;
    }
    Step(seam, TSwapStep::MovedIn);
    QDir(aside).removeRecursively();
    Step(seam, TSwapStep::OldRemoved);
    return true;
}

bool RecoverSwap(const QString &target, QString &restored)
{
    restored.clear();
    const QFileInfo place(target);
    if (place.exists() || place.isSymLink())
        return false;
    // The update's own names: target's, the mark and eight hexadecimal digits; the newest first.
    const QDir parent = place.absoluteDir();
    const QStringList candidates = parent.entryList({place.fileName() + AsideMark + QStringLiteral("????????")},
                                                    QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Time);
    for (const QString &name : candidates) {
        const QFileInfo aside(parent.filePath(name));
        if (aside.isSymLink() || !aside.isDir())
            continue;
        if (QDir().rename(aside.filePath(), target)) {
            restored = aside.filePath();
            return true;
        }
    }
    return false;
}
