#include "support/TestUtil.h"

#include "bank/Windows1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TestUtil {

QByteArray Cp1251(const QString &text)
{
    return EncodeWindows1251(text);
}

QString Fixture(const QString &relative)
{
    return QStringLiteral(MAVO_FIXTURES_DIR "/") + relative;
}

QString RealBankDir()
{
    const QString dir = QStringLiteral(MAVO_SHARED_DATA "/real-bank");
    return QFileInfo::exists(dir + QStringLiteral("/examdata.xml")) ? dir : QString();
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace TestUtil

namespace TestUtil {

QByteArray BankXml(int questions, int categories, int cards, int perCard)
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<EXAMDATA>\n<CATEGORIESLIST>\n");
    for (int c = 1; c <= categories; ++c)
        x += QStringLiteral("<CATEGORY id=\"%1\">Категория %1</CATEGORY>\n").arg(c);
    x += QStringLiteral("</CATEGORIESLIST>\n<CARDSLIST>\n");
    for (int c = 1; c <= cards; ++c)
        x += QStringLiteral("<CARD id=\"%1\">Билет %1</CARD>\n").arg(c);
    x += QStringLiteral("</CARDSLIST>\n<QUESTIONSLIST>\n");
    for (int i = 0; i < questions; ++i) {
        const int cat = categories > 0 ? i % categories + 1 : 0;
        const int card = cards > 0 && perCard > 0 ? i / perCard + 1 : 0;
        x += QStringLiteral("<QUESTION id=\"%1\" cat=\"%2\" card=\"%3\">Вопрос %1\n"
                            "<ANSWER correct=\"YES\">Верный ответ %1</ANSWER>\n"
                            "<ANSWER>Неверный ответ %1</ANSWER>\n"
                            "<ANSWER>Ещё один неверный ответ %1</ANSWER>\n"
                            "<COMMENT>Пояснение %1</COMMENT>\n</QUESTION>\n")
                 .arg(i + 1)
                 .arg(cat)
                 .arg(card);
    }
    x += QStringLiteral("</QUESTIONSLIST>\n</EXAMDATA>\n");
    return Cp1251(x);
}

} // namespace TestUtil

namespace TestUtil {

TResultRecord Record(qint32 status, double startedAt, const QVector<TResultItem> &categories,
                     const QVector<TResultItem> &cards)
{
    TResultRecord r;
    r.Status = status;
    r.StartedAt = startedAt;
    r.CategoryResults = categories;
    r.CardResults = cards;
    for (const TResultItem &item : categories) {
        r.AnsweredCount += item.Answered;
        r.CorrectCount += item.Correct;
    }
    return r;
}

void AddTests(THistoryStore &store, const QVector<TResultRecord> &tests)
{
    for (const TResultRecord &test : tests)
        store.AddTest(test);
}

void StoreOneTest(const QString &dir)
{
    THistoryStore store(dir);
    store.AddTest(Record(1, 45000.5, {{1, 20, 19}}, {{1, 20, 19}}));
    store.SaveHistory();
}

} // namespace TestUtil
