#include "banktool/TicketMapping.h"

#include "bank/BankFolder.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <climits>

namespace {

// The sections of the traffic rules as the exam's topics list them: the rules' own sections,
// with the road signs and the road markings (the rules' appendices) after the special
// signals, as the exam places them, and the topics beyond the rules at the end.
const char16_t *const kSections[] = {
    u"Общие положения",
    u"Общие обязанности водителей",
    u"Применение специальных сигналов",
    u"Дорожные знаки",
    u"Дорожная разметка",
    u"Сигналы светофора и регулировщика",
    u"Применение аварийной сигнализации и знака аварийной остановки",
    u"Начало движения, маневрирование",
    u"Расположение транспортных средств на проезжей части",
    u"Скорость движения",
    u"Обгон, опережение, встречный разъезд",
    u"Остановка и стоянка",
    u"Проезд перекрестков",
    u"Пешеходные переходы и места остановок маршрутных транспортных средств",
    u"Движение через железнодорожные пути",
    u"Движение по автомагистралям",
    u"Движение в жилых зонах",
    u"Приоритет маршрутных транспортных средств",
    u"Пользование внешними световыми приборами и звуковыми сигналами",
    u"Буксировка механических транспортных средств",
    u"Учебная езда и дополнительные требования к движению велосипедистов",
    u"Перевозка людей и грузов",
    u"Неисправности и условия допуска транспортных средств к эксплуатации",
    u"Безопасность движения и техника управления автомобилем",
    u"Оказание доврачебной медицинской помощи",
    u"Ответственность водителя",
};

// A title compared loosely: letters in lower case, "ё" as "е", runs of blanks as one.
QString Loose(const QString &title)
{
    QString s = title.toLower().simplified();
    s.replace(u'ё', u'е');
    return s;
}

// The first number in a file name ("Билет 12.json" is 12), or 0.
int NumberIn(const QString &name)
{
    static const QRegularExpression digits(QStringLiteral("(\\d{1,9})"));
    const QRegularExpressionMatch m = digits.match(name);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// XML text: plain when it holds none of "<", ">" and "&", else a CDATA section, which the
// trainer's reader takes as the text (it leaves entity references in texts as they are).
// "]]>" cannot stand inside a section and becomes "]] >".
QString XmlText(QString text)
{
    if (!text.contains(u'<') && !text.contains(u'>') && !text.contains(u'&'))
        return text;
    text.replace(QStringLiteral("]]>"), QStringLiteral("]] >"));
    return QStringLiteral("<![CDATA[") + text + QStringLiteral("]]>");
}

// The texts as the trainer reads them: trimmed of blanks and controls at both ends.
QString Trimmed(const QString &text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.sliced(b, e - b);
}

struct TSourceQuestion {
    QString Text;
    QStringList Answers;
    qint32 Correct = -1;
    QString Comment;
    QString Topic;
    qint32 Category = 0; // index in the order of first appearance
    QString Image;
    qint32 Ticket = 0;
    qint32 Number = 0;
};

// The bank file as it is written: markup as it stands, texts mapped into the code page,
// trimmed and escaped, all of it straight into Windows-1251 bytes.
class TXmlWriter {
public:
    void Markup(const QString &markup) { m_bytes += markup.toLatin1(); }
    void Text(const QString &text) { m_bytes += TCp1251Text::Encode(XmlText(m_text.Map(Trimmed(text)))); }
    QByteArray &Bytes() { return m_bytes; }
    const QVector<TMappedCharacter> &Mapped() const { return m_text.Mapped(); }

private:
    TCp1251Text m_text;
    QByteArray m_bytes;
};

class TMapper {
public:
    TMapper(TLanguage language, TImportReport &report, QString &error) : m_language(language), m_report(report), m_error(error) {}

    QString T(const QString &russian, const QString &english) const { return Tr(m_language, russian, english); }
    bool Refuse(const QString &message)
    {
        m_error = message;
        return false;
    }

    bool ReadTicket(const TTicketJson &ticket, qint32 ticketNo, QString &ticketName);
    bool FileTopics();
    void FitAnswers(TSourceQuestion &q);
    QByteArray Xml(const QStringList &cards);

    QVector<TSourceQuestion> Questions;
    QStringList Topics;           // in the order of first appearance
    QVector<qint32> CategoryOf;   // a topic's 1-based category, by its index in Topics

private:
    TLanguage m_language;
    TImportReport &m_report;
    QString &m_error;
};

bool TMapper::ReadTicket(const TTicketJson &ticket, qint32 ticketNo, QString &ticketName)
{
    const QString shown = ticket.Shown.isEmpty() ? ticket.FileName : ticket.Shown;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(ticket.Bytes, &parseError);
    if (doc.isNull() || !doc.isArray())
        return Refuse(T(QStringLiteral("%1: это не JSON-массив вопросов билета (%2)"),
                        QStringLiteral("%1: not a JSON array of a ticket's questions (%2)"))
                          .arg(shown, doc.isNull() ? parseError.errorString() : QStringLiteral("JSON")));
    const QJsonArray items = doc.array();
    if (Questions.size() + items.size() > ImportCaps::Questions)
        return Refuse(T(QStringLiteral("%1: в наборе больше %2 вопросов: импорт берёт не больше"),
                        QStringLiteral("%1: the set has more than %2 questions, the most the importer takes"))
                          .arg(shown, QString::number(ImportCaps::Questions)));
    qint32 number = 0;
    for (const QJsonValue &value : items) {
        ++number;
        const QJsonObject o = value.toObject();
        if (!value.isObject() || !o.value(QLatin1String("question")).isString() || !o.value(QLatin1String("answers")).isArray())
            return Refuse(T(QStringLiteral("%1: вопрос %2 — не объект с полями question и answers"),
                            QStringLiteral("%1: question %2 is not an object with question and answers"))
                              .arg(shown, QString::number(number)));
        const QJsonArray answers = o.value(QLatin1String("answers")).toArray();
        if (answers.size() > ImportCaps::AnswersPerQuestion)
            return Refuse(T(QStringLiteral("%1: %2, а импорт берёт вопросы не больше чем с %3 ответами"),
                            QStringLiteral("%1: %2, and the importer takes questions of at most %3 answers"))
                              .arg(QuestionPlace(m_language, ticketNo, number),
                                   Counted(m_language, answers.size(), QStringLiteral("ответ"), QStringLiteral("ответа"),
                                           QStringLiteral("ответов"), QStringLiteral("answer"), QStringLiteral("answers")),
                                   QString::number(ImportCaps::AnswersPerQuestion)));
        TSourceQuestion q;
        q.Ticket = ticketNo;
        q.Number = number;
        q.Text = o.value(QLatin1String("question")).toString();
        q.Comment = o.value(QLatin1String("answer_tip")).toString();
        q.Image = o.value(QLatin1String("image")).toString();
        const QJsonArray topics = o.value(QLatin1String("topic")).toArray();
        if (!topics.isEmpty())
            q.Topic = topics.first().toString().simplified();
        for (const QJsonValue &a : answers) {
            const QJsonObject answer = a.toObject();
            q.Answers.append(answer.value(QLatin1String("answer_text")).toString());
            if (answer.value(QLatin1String("is_correct")).toBool() && q.Correct < 0)
                q.Correct = qint32(q.Answers.size() - 1);
        }
        if (ticketName.isEmpty())
            ticketName = o.value(QLatin1String("ticket_number")).toString().simplified();
        Questions.append(q);
    }
    return true;
}

// Categories: the first topic of each question, by the section of the rules where it can be
// told, else in the order of first appearance after them. Each topic is looked up in a hash
// and its section told once.
bool TMapper::FileTopics()
{
    QHash<QString, qint32> index;
    for (TSourceQuestion &q : Questions) {
        if (q.Topic.isEmpty()) {
            q.Topic = T(QStringLiteral("Без темы"), QStringLiteral("No topic"));
            m_report.Changes.append({QuestionPlace(m_language, q.Ticket, q.Number),
                                     T(QStringLiteral("у вопроса нет темы: он в категории «Без темы»"),
                                       QStringLiteral("the question has no topic: filed under \"No topic\""))});
        }
        auto it = index.constFind(q.Topic);
        if (it == index.constEnd()) {
            if (Topics.size() == ImportCaps::Topics)
                return Refuse(T(QStringLiteral("в наборе больше %1 тем (первая тема вопроса — его категория в банке): импорт берёт не больше"),
                                QStringLiteral("the set has more than %1 topics (a question's first topic is its category in the bank), the most the importer takes"))
                                  .arg(ImportCaps::Topics));
            it = index.insert(q.Topic, qint32(Topics.size()));
            Topics << q.Topic;
        }
        q.Category = *it;
    }
    QVector<qint32> sections(Topics.size());
    for (qsizetype i = 0; i < Topics.size(); ++i) {
        const int s = TopicSection(Topics[i]);
        sections[i] = s == 0 ? INT_MAX : s;
    }
    QVector<qint32> order(Topics.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = qint32(i);
    std::stable_sort(order.begin(), order.end(), [&](qint32 a, qint32 b) { return sections[a] < sections[b]; });
    CategoryOf.resize(Topics.size());
    for (qsizetype k = 0; k < order.size(); ++k)
        CategoryOf[order[k]] = qint32(k + 1);
    QStringList sorted;
    for (qint32 i : order)
        sorted << Topics[i];
    Topics = sorted;
    return true;
}

// Leaves out answers beyond the five the testing screen shows: the last wrong ones go first, so
// the right answer stays and keeps its place when it is among the first five. One note tells
// them all.
void TMapper::FitAnswers(TSourceQuestion &q)
{
    const qsizetype total = q.Answers.size();
    if (total <= TBankFolder::ShownAnswers)
        return;
    QStringList dropped;
    while (q.Answers.size() > TBankFolder::ShownAnswers) {
        qsizetype drop = q.Answers.size() - 1;
        if (drop == q.Correct)
            --drop;
        dropped.prepend(QStringLiteral("«%1»").arg(Quoted(q.Answers[drop])));
        q.Answers.removeAt(drop);
        if (q.Correct > drop)
            --q.Correct;
    }
    const QString message = dropped.size() == 1
        ? T(QStringLiteral("%1 ответов, а тренажёр показывает пять: неверный ответ %2 не взят"),
            QStringLiteral("%1 answers, and the trainer shows five: the wrong answer %2 left out"))
        : T(QStringLiteral("%1 ответов, а тренажёр показывает пять: неверные ответы %2 не взяты"),
            QStringLiteral("%1 answers, and the trainer shows five: the wrong answers %2 left out"));
    m_report.Changes.append({QuestionPlace(m_language, q.Ticket, q.Number), message.arg(QString::number(total), dropped.join(QStringLiteral(", ")))});
}

QByteArray TMapper::Xml(const QStringList &cards)
{
    TXmlWriter xml;
    xml.Markup(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<EXAMDATA>\n  <CATEGORIESLIST>\n"));
    for (qsizetype i = 0; i < Topics.size(); ++i) {
        xml.Markup(QStringLiteral("    <CATEGORY id=\"%1\">").arg(i + 1));
        xml.Text(Topics[i]);
        xml.Markup(QStringLiteral("</CATEGORY>\n"));
    }
    xml.Markup(QStringLiteral("  </CATEGORIESLIST>\n  <CARDSLIST>\n"));
    for (qsizetype i = 0; i < cards.size(); ++i) {
        xml.Markup(QStringLiteral("    <CARD id=\"%1\">").arg(i + 1));
        xml.Text(cards[i]);
        xml.Markup(QStringLiteral("</CARD>\n"));
    }
    xml.Markup(QStringLiteral("  </CARDSLIST>\n  <QUESTIONSLIST>\n"));
    for (qsizetype i = 0; i < Questions.size(); ++i) {
        TSourceQuestion &q = Questions[i];
        if (q.Correct < 0)
            m_report.Changes.append({QuestionPlace(m_language, q.Ticket, q.Number),
                                     T(QStringLiteral("ни один ответ не отмечен верным"), QStringLiteral("no answer is marked correct"))});
        FitAnswers(q);
        xml.Markup(QStringLiteral("    <QUESTION id=\"%1\" cat=\"%2\" card=\"%3\">").arg(i + 1).arg(CategoryOf[q.Category]).arg(q.Ticket));
        xml.Text(q.Text);
        xml.Markup(QStringLiteral("\n"));
        for (qsizetype k = 0; k < q.Answers.size(); ++k) {
            xml.Markup(k == q.Correct ? QStringLiteral("      <ANSWER correct=\"YES\">") : QStringLiteral("      <ANSWER>"));
            xml.Text(q.Answers[k]);
            xml.Markup(QStringLiteral("</ANSWER>\n"));
        }
        if (!Trimmed(q.Comment).isEmpty()) {
            xml.Markup(QStringLiteral("      <COMMENT>"));
            xml.Text(q.Comment);
            xml.Markup(QStringLiteral("</COMMENT>\n"));
        }
        xml.Markup(QStringLiteral("    </QUESTION>\n"));
        // The texts are in the file now; what stays is what the pictures need.
        q.Text.clear();
        q.Answers.clear();
        q.Comment.clear();
    }
    xml.Markup(QStringLiteral("  </QUESTIONSLIST>\n</EXAMDATA>\n"));
    m_report.Characters = xml.Mapped();
    return std::move(xml.Bytes());
}

} // namespace

QString QuestionPlace(TLanguage language, qint32 ticket, qint32 number)
{
    return Tr(language, QStringLiteral("билет %1, вопрос %2"), QStringLiteral("ticket %1, question %2")).arg(ticket).arg(number);
}

QString TooManyTicketFiles(TLanguage language)
{
    return Tr(language, QStringLiteral("в наборе больше %1 файлов билетов: импорт берёт не больше"),
              QStringLiteral("the set has more than %1 ticket files, the most the importer takes"))
        .arg(ImportCaps::TicketFiles);
}

QString TicketFilesTooLarge(TLanguage language)
{
    return Tr(language, QStringLiteral("файлы билетов вместе больше %1 МБ: импорт берёт не больше"),
              QStringLiteral("the ticket files together are larger than %1 MB, the most the importer takes"))
        .arg(ImportCaps::TicketBytes / (1024 * 1024));
}

QString Quoted(const QString &text)
{
    if (text.size() <= ImportCaps::QuotedChars)
        return text;
    qsizetype cut = ImportCaps::QuotedChars;
    if (text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("…");
}

qint64 CountJsonElements(QByteArrayView json, qint64 limit)
{
    qint64 n = 0;
    bool inString = false;
    const char *p = json.data();
    const char *const end = p + json.size();
    for (; p < end && n <= limit; ++p) {
        const char c = *p;
        if (inString) {
            if (c == '\\')
                ++p;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
            ++n;
        } else if (c == '{' || c == '[' || c == ',') {
            ++n;
        }
    }
    return n;
}

int TopicSection(const QString &topic)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*(\\d{1,3})[.)]?\\s"));
    static const QHash<QString, int> sections = [] {
        QHash<QString, int> h;
        for (size_t i = 0; i < std::size(kSections); ++i)
            h.insert(Loose(QString::fromUtf16(kSections[i])), int(i) + 1);
        return h;
    }();
    const QRegularExpressionMatch m = leading.match(topic);
    if (m.hasMatch())
        return m.captured(1).toInt();
    return sections.value(Loose(topic), 0);
}

bool MapTickets(const QVector<TTicketJson> &tickets, TLanguage language, TMappedSet &set, TImportReport &report, QString &error)
{
    set = TMappedSet();
    TMapper mapper(language, report, error);
    // The caps that bound the parsing, before any of it.
    if (tickets.size() > ImportCaps::TicketFiles)
        return mapper.Refuse(TooManyTicketFiles(language));
    qint64 bytes = 0;
    qint64 elements = 0;
    for (const TTicketJson &t : tickets) {
        bytes += t.Bytes.size();
        if (bytes > ImportCaps::TicketBytes)
            return mapper.Refuse(TicketFilesTooLarge(language));
        elements += CountJsonElements(t.Bytes, ImportCaps::JsonElements - elements);
        if (elements > ImportCaps::JsonElements)
            return mapper.Refuse(Tr(language, QStringLiteral("в файлах билетов больше %1 элементов JSON (строк, объектов, массивов и запятых): "
                                                             "импорт берёт не больше"),
                                    QStringLiteral("the ticket files hold more than %1 JSON elements (strings, objects, arrays and commas), "
                                                   "the most the importer takes"))
                                     .arg(ImportCaps::JsonElements));
    }

    for (const TTicketJson &t : tickets) {
        const qint32 ticketNo = qint32(set.Cards.size() + 1);
        QString name;
        if (!mapper.ReadTicket(t, ticketNo, name))
            return false;
        if (name.isEmpty()) {
            const int number = NumberIn(t.FileName);
            name = number > 0 ? QStringLiteral("Билет %1").arg(number) : QFileInfo(t.FileName).completeBaseName();
        }
        set.Cards << name;
    }
    if (!mapper.FileTopics())
        return false;
    set.Xml = mapper.Xml(set.Cards);
    set.Categories = mapper.Topics;
    set.Questions.reserve(mapper.Questions.size());
    for (const TSourceQuestion &q : mapper.Questions)
        set.Questions.append({q.Image, q.Ticket, q.Number});
    report.Tickets = qint32(set.Cards.size());
    report.Questions = qint32(set.Questions.size());
    report.Categories = qint32(set.Categories.size());
    return true;
}
