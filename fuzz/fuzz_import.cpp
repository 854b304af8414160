// Takes arbitrary bytes as the ticket files of a published set and maps them to a bank file
// the way import-json does, entirely in memory.
//
// Input: the ticket files "Билет 1.json", "Билет 2.json", … in that order, separated by the
// four bytes "\n--\n" (at most eight). An input of odd length is mapped with English messages.
//
// For every input:
//  - a refusal says why;
//  - the element count that bounds the parsing is an upper bound: a file the JSON parser takes
//    holds at most twice as many values, plus one;
//  - a set that is taken gives a bank file that is well-formed XML and that the trainer's own
//    reader loads without an error, with every question the mapping counted, in bank order:
//    question i has the id i + 1, its ticket's card and a category of the list, at most the
//    five answers the screen shows and its marked answer among them; the lists of categories
//    and cards are as long as the mapping says, and within the caps.
// Any mismatch aborts.

#include "bank/ExamBank.h"
#include "bank/Windows1251.h"
#include "banktool/TicketMapping.h"
#include "core/Errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

qint64 Values(const QJsonValue &value)
{
    qint64 n = 1;
    if (value.isArray())
        for (const QJsonValue &v : value.toArray())
            n += Values(v);
    else if (value.isObject())
        for (const QJsonValue &v : value.toObject())
            n += Values(v);
    return n;
}

void CheckElementBound(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (doc.isNull())
        return;
    const qint64 values = Values(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
    Require(values <= 2 * CountJsonElements(json, std::numeric_limits<qint64>::max()) + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QVector<TTicketJson> tickets;
    for (qsizetype from = 0; tickets.size() < 8;) {
        const qsizetype at = input.indexOf("\n--\n", from);
        const QByteArray part = input.mid(from, at < 0 ? -1 : at - from);
        tickets.append({QStringLiteral("Билет %1.json").arg(tickets.size() + 1), part, QString()});
        if (at < 0)
            break;
        from = at + 4;
    }
    for (const TTicketJson &t : tickets)
        CheckElementBound(t.Bytes);

    TMappedSet set;
    TImportReport report;
    QString error;
    const TLanguage language = size % 2 ? TLanguage::English : TLanguage::Russian;
    if (!MapTickets(tickets, language, set, report, error)) {
        Require(!error.isEmpty());
        return 0;
    }
    Require(set.Cards.size() == tickets.size() && report.Tickets == tickets.size());
    Require(set.Questions.size() == report.Questions && report.Questions <= ImportCaps::Questions);
    Require(set.Categories.size() == report.Categories && report.Categories <= ImportCaps::Topics);

    QXmlStreamReader xml(DecodeWindows1251(set.Xml));
    while (!xml.atEnd())
        xml.readNext();
    Require(!xml.hasError());

    TExamBank bank;
    try {
        bank.LoadExamDataFromBytes(set.Xml);
    } catch (const TMavoError &) {
        Require(false);
    }
    Require(bank.Questions.size() == set.Questions.size());
    Require(bank.Categories.size() == set.Categories.size());
    Require(bank.Cards.size() == set.Cards.size());
    for (qsizetype i = 0; i < bank.Questions.size(); ++i) {
        const TQuestion &q = bank.Questions[i];
        Require(q.Id == i + 1);
        Require(q.CardId == set.Questions[i].Ticket);
        Require(q.CategoryId >= 1 && q.CategoryId <= bank.Categories.size());
        Require(q.Answers.size() <= 5);
        Require(q.Answers.isEmpty() ? q.CorrectAnswer == 0 : q.CorrectAnswer >= 0 && q.CorrectAnswer < q.Answers.size());
    }
    return 0;
}
