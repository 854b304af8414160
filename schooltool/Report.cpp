#include "schooltool/Report.h"

#include "bank/BankFolder.h"
#include "core/Errors.h"
#include "core/FileWrite.h"
#include "records/AnswerRecord.h"

#include <QDir>

#include <algorithm>

namespace Report {

bool TBankOption::Load(const QString &dir, QString &problem)
{
    QString chosen = dir;
    if (chosen.isEmpty())
        chosen = qEnvironmentVariable("MAVOEXAM_DATA");
    if (chosen.isEmpty())
        return true;
    m_path = QDir(chosen).absolutePath();
    const TBankFolder folder(m_path);
    try {
        m_bank.LoadExamData(folder.BankFile());
    } catch (const TMavoError &e) {
        problem = QStringLiteral("банк вопросов «%1» не прочитан: %2").arg(m_path, e.message());
        return false;
    }
    m_report = std::make_unique<SchoolReport::TReportBank>(m_bank, QuestionKeys(m_bank, folder));
    return true;
}

QString SharePercent(qint64 part, qint64 whole)
{
    return whole > 0 ? QStringLiteral("%1 %").arg(qRound(100.0 * double(part) / double(whole))) : QStringLiteral("—");
}

QString ChancePercent(double chance)
{
    return chance < 0 ? QStringLiteral("—") : QStringLiteral("%1 %").arg(qRound(std::clamp(chance, 0.0, 1.0) * 100));
}

QString Moment(const QDateTime &when)
{
    return when.isValid() ? when.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QStringLiteral("—");
}

QString TestsText(qint32 passed, qint32 failed)
{
    return QStringLiteral("%1 / %2").arg(passed).arg(failed);
}

namespace {

QString Seen(const SchoolReport::TLearnerRow &row, const SchoolReport::TReportBank *bank)
{
    return bank ? QStringLiteral("%1 из %2").arg(row.Seen).arg(bank->Distinct().size()) : QString::number(row.Seen);
}

} // namespace

QString Text(const QVector<SchoolReport::TLearnerRow> &rows, const SchoolReport::TReportBank *bank)
{
    const QStringList header{QStringLiteral("Логин"),    QStringLiteral("ФИО"),        QStringLiteral("Группа"),
                             QStringLiteral("Вход"),     QStringLiteral("Ответов"),    QStringLiteral("Верно"),
                             QStringLiteral("Видено"),   QStringLiteral("Ошибок"),     QStringLiteral("Экзамены"),
                             QStringLiteral("Проверки"), QStringLiteral("Активность"), QStringLiteral("Шанс сдать")};
    // Columns of figures stand to the right.
    const QVector<bool> right{false, false, false, false, true, true, true, true, true, true, false, true};
    QVector<QStringList> table{header};
    for (const SchoolReport::TLearnerRow &row : rows) {
        table << QStringList{row.Login,
                             row.Name,
                             row.Group.isEmpty() ? QStringLiteral("—") : row.Group,
                             row.Active ? QStringLiteral("открыт") : QStringLiteral("закрыт"),
                             QString::number(row.Answers),
                             SharePercent(row.Right, row.Answers),
                             Seen(row, bank),
                             QString::number(row.OpenMistakes),
                             TestsText(row.ExamsPassed, row.ExamsFailed),
                             TestsText(row.ChecksPassed, row.ChecksFailed),
                             Moment(row.LastActivity),
                             ChancePercent(row.PassThreeErrors)};
    }
    QVector<qsizetype> width(header.size(), 0);
    for (const QStringList &line : table)
        for (qsizetype c = 0; c < line.size(); ++c)
            width[c] = std::max(width[c], line[c].size());
    QString text;
    for (const QStringList &line : table) {
        QStringList cells;
        for (qsizetype c = 0; c < line.size(); ++c)
            cells << (right[c] ? line[c].rightJustified(width[c]) : line[c].leftJustified(width[c]));
        QString joined = cells.join(QStringLiteral("  "));
        while (joined.endsWith(QLatin1Char(' ')))
            joined.chop(1);
        text += joined + QLatin1Char('\n');
    }
    text += rows.isEmpty() ? QStringLiteral("Учеников нет.\n") : QStringLiteral("Учеников: %1.\n").arg(rows.size());
    text += bank
        ? QStringLiteral("Видено и ошибки — среди %1 разных вопросов банка; шанс сдать экзамен сегодня — по правилу "
                         "трёх ошибок.\n")
              .arg(bank->Distinct().size())
        : QStringLiteral("Банк вопросов не указан (--bank): видено — все вопросы, шанс сдать не считается.\n");
    return text;
}

namespace {

QString CsvField(const QString &field)
{
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char('\n'))
        && !field.contains(QLatin1Char('\r')))
        return field;
    QString quoted = field;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString Whole(double share)
{
    return share < 0 ? QString() : QString::number(qRound(std::clamp(share, 0.0, 1.0) * 100));
}

QString CsvMoment(const QDateTime &when)
{
    return when.isValid() ? when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}

QStringList WideHeader(const SchoolReport::TReportBank *bank)
{
    QStringList header{QStringLiteral("Логин"),
                       QStringLiteral("ФИО"),
                       QStringLiteral("Группа"),
                       QStringLiteral("Вход открыт"),
                       QStringLiteral("Ответов"),
                       QStringLiteral("Верно, %"),
                       bank ? QStringLiteral("Видено вопросов банка") : QStringLiteral("Видено вопросов"),
                       QStringLiteral("Открытых ошибок"),
                       QStringLiteral("Экзаменов сдано"),
                       QStringLiteral("Экзаменов не сдано"),
                       QStringLiteral("Проверок сдано"),
                       QStringLiteral("Проверок не сдано"),
                       QStringLiteral("Последняя активность")};
    if (bank)
        header << QStringLiteral("Разных вопросов в банке") << QStringLiteral("Шанс сдать сегодня, %")
               << QStringLiteral("Шанс с дополнительными вопросами, %");
    return header;
}

} // namespace

QByteArray Csv(const QVector<SchoolReport::TLearnerRow> &rows, const SchoolReport::TReportBank *bank)
{
    QVector<QStringList> table{WideHeader(bank)};
    for (const SchoolReport::TLearnerRow &row : rows) {
        QStringList line{row.Login,
                         row.Name,
                         row.Group,
                         row.Active ? QStringLiteral("да") : QStringLiteral("нет"),
                         QString::number(row.Answers),
                         row.Answers > 0 ? Whole(double(row.Right) / double(row.Answers)) : QString(),
                         QString::number(row.Seen),
                         QString::number(row.OpenMistakes),
                         QString::number(row.ExamsPassed),
                         QString::number(row.ExamsFailed),
                         QString::number(row.ChecksPassed),
                         QString::number(row.ChecksFailed),
                         CsvMoment(row.LastActivity)};
        if (bank)
            line << QString::number(bank->Distinct().size()) << Whole(row.PassThreeErrors)
                 << Whole(row.PassAddedQuestions);
        table << line;
    }
    QString text;
    for (const QStringList &line : table) {
        QStringList fields;
        for (const QString &field : line)
            fields << CsvField(field);
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QByteArray Html(const QVector<SchoolReport::TLearnerRow> &rows, const SchoolReport::TReportBank *bank,
                const QString &group, const QDateTime &made)
{
    const auto e = [](const QString &text) { return text.toHtmlEscaped(); };
    QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Успеваемость учеников</title>\n<style>\n"
        "body { font-family: Tahoma, 'DejaVu Sans', sans-serif; color: #463413; background: #F5E9C8; margin: 24px; }\n"
        "h1 { font-size: 20px; margin: 0 0 6px; }\n"
        "p { margin: 4px 0; }\n"
        "table { border-collapse: collapse; margin-top: 14px; background: #FBF4DE; }\n"
        "th, td { border: 1px solid #8C6A2A; padding: 4px 8px; }\n"
        "th { background: #E4CC8E; text-align: left; }\n"
        "td.n { text-align: right; white-space: nowrap; }\n"
        "tr.closed td { color: #9C8F72; }\n"
        "</style>\n</head>\n<body>\n<h1>Успеваемость учеников</h1>\n");
    page += QStringLiteral("<p>Составлено: %1</p>\n").arg(e(Moment(made)));
    page += QStringLiteral("<p>Группа: %1</p>\n").arg(group.isNull() ? QStringLiteral("все") : e(group));
    page += bank
        ? QStringLiteral("<p>Видено и ошибки — среди %1 разных вопросов банка; шанс сдать экзамен сегодня — по правилу "
                         "трёх ошибок и с дополнительными вопросами.</p>\n")
              .arg(bank->Distinct().size())
        : QStringLiteral("<p>Банк вопросов не указан: видено — все вопросы, шанс сдать не считается.</p>\n");
    page += QStringLiteral("<table>\n<thead><tr>");
    const QStringList header = WideHeader(bank);
    for (qsizetype c = 0; c < header.size(); ++c) {
        if (bank && c == 13)
            continue; // the bank's size is said above the table
        page += QStringLiteral("<th>%1</th>").arg(e(header[c]));
    }
    page += QStringLiteral("</tr></thead>\n<tbody>\n");
    for (const SchoolReport::TLearnerRow &row : rows) {
        const auto number = [](const QString &text) { return QStringLiteral("<td class=\"n\">%1</td>").arg(text); };
        page += row.Active ? QStringLiteral("<tr>") : QStringLiteral("<tr class=\"closed\">");
        page += QStringLiteral("<td>%1</td><td>%2</td><td>%3</td><td>%4</td>")
                    .arg(e(row.Login), e(row.Name), e(row.Group),
                         row.Active ? QStringLiteral("открыт") : QStringLiteral("закрыт"));
        page += number(QString::number(row.Answers)) + number(e(SharePercent(row.Right, row.Answers)))
            + number(QString::number(row.Seen)) + number(QString::number(row.OpenMistakes))
            + number(QString::number(row.ExamsPassed)) + number(QString::number(row.ExamsFailed))
            + number(QString::number(row.ChecksPassed)) + number(QString::number(row.ChecksFailed))
            + number(e(Moment(row.LastActivity)));
        if (bank)
            page += number(e(ChancePercent(row.PassThreeErrors))) + number(e(ChancePercent(row.PassAddedQuestions)));
        page += QStringLiteral("</tr>\n");
    }
    page += QStringLiteral("</tbody>\n</table>\n<p>Учеников: %1.</p>\n</body>\n</html>\n").arg(rows.size());
    return page.toUtf8();
}

bool WriteFile(const QString &path, const QByteArray &bytes, QString &problem)
{
    const TFileWrite written = WriteWholeFile(path, bytes);
    if (!written) {
        problem = QStringLiteral("не удалось записать «%1»: %2").arg(QDir::toNativeSeparators(path), written.Reason());
        return false;
    }
    return true;
}

} // namespace Report
