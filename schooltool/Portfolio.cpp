#include "schooltool/Portfolio.h"

#include "schooltool/Report.h"

#include <QBuffer>
#include <QDate>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace Portfolio {

namespace {

QString E(const QString &text)
{
    return text.toHtmlEscaped();
}

QString Day(qint64 julian)
{
    return QDate::fromJulianDay(julian).toString(QStringLiteral("dd.MM.yyyy"));
}

QString Duration(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() || !to.isValid())
        return QStringLiteral("—");
    const qint64 seconds = std::max<qint64>(0, from.secsTo(to));
    return seconds >= 3600 ? QStringLiteral("%1:%2:%3")
                                 .arg(seconds / 3600)
                                 .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                           : QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// A table across the page: a header row (repeated on each page; none when header is empty) and
// rows of cells already escaped, each column as wide as its share of the page (per cent); the
// columns from `numbers` on stand to the right.
QString Table(const QStringList &header, const QVector<int> &widths, const QVector<QStringList> &rows, int numbers)
{
    QString html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"1\""
                                  " style=\"border-collapse: collapse; border-color: #8C6A2A;\">");
    const auto width = [&widths](qsizetype c) {
        return c < widths.size() ? QStringLiteral(" width=\"%1%\"").arg(widths[c]) : QString();
    };
    if (!header.isEmpty()) {
        html += QStringLiteral("<thead><tr>");
        for (qsizetype c = 0; c < header.size(); ++c)
            html += QStringLiteral("<th bgcolor=\"#E4CC8E\" align=\"%1\" style=\"font-size: 7.5pt;\"%2>%3</th>")
                        .arg(c >= numbers ? QStringLiteral("right") : QStringLiteral("left"), width(c), E(header[c]));
        html += QStringLiteral("</tr></thead>");
    }
    for (qsizetype r = 0; r < rows.size(); ++r) {
        html += r % 2 ? QStringLiteral("<tr bgcolor=\"#FBF4DE\">") : QStringLiteral("<tr>");
        for (qsizetype c = 0; c < rows[r].size(); ++c)
            html += QStringLiteral("<td align=\"%1\"%2>%3</td>")
                        .arg(c >= numbers ? QStringLiteral("right") : QStringLiteral("left"),
                             header.isEmpty() && r == 0 ? width(c) : QString(), rows[r][c]);
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QString Heading(const QString &text)
{
    return QStringLiteral("<h2 style=\"color: #8C6A2A;\">%1</h2>").arg(E(text));
}

} // namespace

QString Html(const SchoolReport::TPortfolio &portfolio, bool withBank, const QDateTime &made)
{
    const SchoolReport::TLearnerRow &l = portfolio.Learner;
    QString html = QStringLiteral("<html><body style=\"color: #463413;\">");
    html += QStringLiteral("<h1>Портфолио ученика: %1</h1>").arg(E(l.Name));
    // Who, where and when.
    QDateTime first;
    if (!portfolio.Days.isEmpty())
        first = QDateTime(QDate::fromJulianDay(portfolio.Days.constFirst().Day), QTime(0, 0));
    for (const SchoolReport::TTestRow &test : portfolio.Tests)
        if (test.Started.isValid() && (!first.isValid() || test.Started < first))
            first = test.Started;
    const QVector<QStringList> who{
        {QStringLiteral("ФИО"), E(l.Name)},
        {QStringLiteral("Логин"), E(l.Login)},
        {QStringLiteral("Группа"), l.Group.isEmpty() ? QStringLiteral("—") : E(l.Group)},
        {QStringLiteral("Вход"), l.Active ? QStringLiteral("открыт") : QStringLiteral("закрыт")},
        {QStringLiteral("Зарегистрирован"), E(Report::Moment(l.Registered))},
        {QStringLiteral("Первое занятие"),
         first.isValid() ? E(first.toLocalTime().toString(QStringLiteral("dd.MM.yyyy"))) : QStringLiteral("—")},
        {QStringLiteral("Последняя активность"), E(Report::Moment(l.LastActivity))},
        {QStringLiteral("База данных автошколы"), E(portfolio.Database)},
        {QStringLiteral("Составлено"), E(Report::Moment(made))},
    };
    html += Table({}, {38, 62}, who, 2);

    html += Heading(QStringLiteral("Итоги"));
    QVector<QStringList> totals{
        {QStringLiteral("Ответов"), QString::number(l.Answers)},
        {QStringLiteral("Верных ответов"),
         QStringLiteral("%1 (%2)").arg(l.Right).arg(E(Report::SharePercent(l.Right, l.Answers)))},
        {withBank ? QStringLiteral("Видено вопросов банка") : QStringLiteral("Видено вопросов"),
         QString::number(l.Seen)},
        {QStringLiteral("Открытых ошибок"), QString::number(l.OpenMistakes)},
        {QStringLiteral("Экзамены: сдано / не сдано"), Report::TestsText(l.ExamsPassed, l.ExamsFailed)},
        {QStringLiteral("Проверки знаний: сдано / не сдано"), Report::TestsText(l.ChecksPassed, l.ChecksFailed)},
    };
    if (withBank) {
        totals << QStringList{QStringLiteral("Шанс сдать экзамен сегодня (правило трёх ошибок)"),
                              E(Report::ChancePercent(l.PassThreeErrors))}
               << QStringList{QStringLiteral("Шанс сдать с дополнительными вопросами"),
                              E(Report::ChancePercent(l.PassAddedQuestions))};
    }
    html += Table({QStringLiteral("Показатель"), QStringLiteral("Значение")}, {70, 30}, totals, 1);
    if (!portfolio.NextStep.isEmpty())
        html += QStringLiteral("<p>%1</p>").arg(E(portfolio.NextStep));

    html += Heading(QStringLiteral("Занятия по дням"));
    if (portfolio.Days.isEmpty()) {
        html += QStringLiteral("<p>Ответов пока нет.</p>");
    } else {
        QVector<QStringList> days;
        for (const TDayAnswers &day : portfolio.Days)
            days << QStringList{Day(day.Day), QString::number(day.Answers), QString::number(day.Right),
                                E(Report::SharePercent(day.Right, day.Answers))};
        html += Table(
            {QStringLiteral("День"), QStringLiteral("Ответов"), QStringLiteral("Верно"), QStringLiteral("Доля верных")},
            {31, 23, 23, 23}, days, 1);
    }

    html += Heading(QStringLiteral("Тесты"));
    if (portfolio.Tests.isEmpty()) {
        html += QStringLiteral("<p>Тестов пока нет.</p>");
    } else {
        QVector<QStringList> tests;
        for (qsizetype i = 0; i < portfolio.Tests.size(); ++i) {
            const SchoolReport::TTestRow &t = portfolio.Tests[i];
            QString what = E(SchoolReport::ModeText(t.Mode));
            if (t.Card > 0)
                what += QStringLiteral(", билет %1").arg(t.Card);
            if (t.Category > 0)
                what += QStringLiteral(", тема %1").arg(t.Category);
            QString result = E(SchoolReport::StatusText(t.Status));
            if (SchoolReport::IsPassed(t.Status))
                result = QStringLiteral("<b>%1</b>").arg(result);
            tests << QStringList{QString::number(i + 1),
                                 E(Report::Moment(t.Started)),
                                 what,
                                 result,
                                 E(Duration(t.Started, t.Finished)),
                                 QString::number(t.Answered),
                                 QString::number(t.Right)};
        }
        const QStringList header{QStringLiteral("№"),    QStringLiteral("Начало"),      QStringLiteral("Тест"),
                                 QStringLiteral("Итог"), QStringLiteral("Время теста"), QStringLiteral("Ответов"),
                                 QStringLiteral("Верно")};
        html += Table(header, {4, 15, 25, 25, 11, 11, 9}, tests, 4);
    }

    if (withBank) {
        html += Heading(QStringLiteral("Темы банка"));
        QVector<QStringList> categories;
        for (const SchoolReport::TCategoryRow &c : portfolio.Categories)
            categories << QStringList{E(c.Name),
                                      QString::number(c.Questions),
                                      QString::number(c.Seen),
                                      QString::number(c.Answers),
                                      E(Report::SharePercent(c.Right, c.Answers)),
                                      QString::number(c.Known),
                                      QString::number(c.Due),
                                      QString::number(c.Open),
                                      QString::number(c.Never)};
        html += Table({QStringLiteral("Тема"), QStringLiteral("Вопросов"), QStringLiteral("Видено"),
                       QStringLiteral("Ответов"), QStringLiteral("Верно"), QStringLiteral("Знает"),
                       QStringLiteral("Пора повторить"), QStringLiteral("Ошибки"), QStringLiteral("Не решал")},
                      {24, 10, 9, 10, 8, 8, 12, 9, 10}, categories, 1);
        html += QStringLiteral("<p>«Знает» — последний ответ верный и вопрос пока помнится; «пора повторить» — "
                               "последний ответ верный, но по модели памяти его пора повторить; «ошибки» — "
                               "последний ответ неверный.</p>");
    }
    return html + QStringLiteral("</body></html>");
}

bool WritePdf(const SchoolReport::TPortfolio &portfolio, bool withBank, const QDateTime &made, const QString &path,
              QString &problem)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Портфолио ученика: %1").arg(portfolio.Learner.Name));
        writer.setCreator(QStringLiteral("mavoexam-school"));
        // No margins of the page's own: QTextDocument::print keeps 2 cm all round, and puts the
        // page's number in the bottom one.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter));
        writer.setResolution(300);
        QTextDocument document;
        // DejaVu Sans where it is installed (Linux), else Tahoma (Windows), else a sans.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Tahoma")});
        font.setStyleHint(QFont::SansSerif);
        font.setPointSizeF(8.5);
        document.setDefaultFont(font);
        document.setHtml(Html(portfolio, withBank, made));
        document.print(&writer);
    }
    if (bytes.isEmpty()) {
        problem = QStringLiteral("портфолио не сложилось в PDF");
        return false;
    }
    return Report::WriteFile(path, bytes, problem);
}

} // namespace Portfolio
