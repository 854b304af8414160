// The school's reports against a real PostgreSQL server (a throwaway cluster): a small school of
// two groups and three learners, their answers, tests and memories put in as the administrator;
// the report's figures per learner with and without a bank, the chance of passing as the trainer
// computes it, the group filter, CSV and HTML that survive a hostile name, who may run the
// reports, and the portfolio's PDF.

#include "bank/BankFolder.h"
#include "bank/ExamBank.h"
#include "exam/Readiness.h"
#include "records/AnswerRecord.h"
#include "school/SchoolReport.h"
#include "school/SchoolSchema.h"
#include "support/PgCluster.h"
#include "support/TestUtil.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

namespace {

// The tool beside the trainer in the build tree, unless the build names it.
QString ToolPath()
{
#ifdef MAVO_SCHOOL_TOOL
    // The build passes the tool's path as a string literal in this macro, and it wins over the
    // place worked out below.
    return QStringLiteral(MAVO_SCHOOL_TOOL);
#else
    // The folder of the trainer's binary plus the tool's name: a trainer at /build/mavoexam gives
    // /build/mavoexam-school.
    return QFileInfo(QStringLiteral(MAVO_BINARY)).absolutePath() + QStringLiteral("/mavoexam-school");
#endif
}

// The name holds the characters that mean something to CSV (quotes, a comma) and to HTML (quotes,
// angle brackets). It is put in as petrova's name and compared whole in figures and hostileName;
// hostileName also spells out its escaped form by hand, so the two have to be changed together.
const QString Hostile = QStringLiteral("Петрова \"Аня\", <script>alert(1)</script>");
// The report's "now": the chance of passing is computed for this moment.
const QDateTime Now(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc());

// A whole hour in March 2026, UTC. The rows put in lie on days 1 to 8, so they all come before
// Now, which is noon on the 10th.
QDateTime At(int day, int hour)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0), QTimeZone::utc());
}

// The quotes belong to the result, so it goes bare into a VALUES list. The ISO form of a UTC time
// carries its zone, so the server reads the same instant whatever time zone its session has.
QString Sql(const QDateTime &when)
{
    return QStringLiteral("'%1'").arg(when.toString(Qt::ISODate));
}

// RFC 4180 fields, line by line.
QVector<QStringList> ParseCsv(const QString &text)
{
    // The parser walks the text once, keeping the field and the line begun so far; a comma closes
    // the field, a CR LF closes the field and the line.
    QVector<QStringList> lines;
    QStringList line;
    QString field;
    // While this is set, commas and line breaks are plain text of the field, which is how the
    // comma in the hostile name stays inside one field.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote: "a ""b""" reads as a
            // "b". This pair has to be tried before the closing quote, or the first of the two
            // would end the field.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                field += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            // An opening quote is taken anywhere outside quotes, and what was read before it
            // stays: ab"c" reads as abc.
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            line << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            // A line ends at CR LF alone. A lone CR or LF outside quotes goes into the field, so a
            // report written with bare line feeds gives too few lines and the callers' counts
            // fail.
            line << field;
            lines << line;
            line.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Text after the last CR LF is dropped, so a report whose last line is not ended comes out one
    // line short and is noticed by the size checks.
    return lines;
}

// Words of a command line, split at spaces.
QStringList Words(const char *line)
{
    // There is no quoting, so an argument with a space in it cannot be written this way; runs of
    // spaces count as one. "report --group А-1" gives three words.
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Status stays -1 when the tool did not start, ran past its time or crashed, a value that no test
// expects; a normal exit brings the tool's own code.
struct TRun {
    int Status = -1;
    QByteArray Out, Err;
};

} // namespace

// The tests share one cluster, filled by initTestCase and then read. The rows are counted exactly
// (three learners, seven tests), and closeAndOpenALogin adds a fourth learner. Qt Test runs the
// slots in the order they are declared, so a test that adds people belongs after the ones that
// count them.
class TestSchoolReport : public QObject {
    Q_OBJECT

    std::unique_ptr<TPgCluster> m_cluster;
    // Holds the bank, the reports and the PDF files, and is deleted together with the test object.
    QTemporaryDir m_dir;
    // The bank and its keys are declared before the report bank built from them, so they are
    // destroyed after it.
    TExamBank m_bank;
    // Question keys by the question's index in the bank: m_keys[2] belongs to question 2, and Hex
    // and the memories below go by the same index.
    QVector<QByteArray> m_keys;
    std::unique_ptr<SchoolReport::TReportBank> m_report;
    // By login. The administrator has no entry here, since Tool reaches him with an empty name.
    QHash<QString, QString> m_passwords;
    QHash<QByteArray, TQuestionMemory> m_ivanovMemories; // what was put in of the bank's questions

    QString BankDir() const { return m_dir.filePath(QStringLiteral("bank")); }

    // Runs the tool as a separate process, as a person would, and hands over the connection in
    // libpq's environment variables. An empty name leaves the user that the cluster's own settings
    // give, the administrator; otherwise the login and its password replace them.
    TRun Tool(const QString &who, const QStringList &args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Put in over the system's environment, so PG variables of whoever runs the tests give way
        // to the throwaway cluster's.
        const QHash<QString, QString> pg = m_cluster->Environment();
        for (auto it = pg.cbegin(); it != pg.cend(); ++it)
            env.insert(it.key(), it.value());
        // Set after the loop, so it holds whatever the cluster's settings say. A test that wants
        // another database names it with --db in its arguments.
        env.insert(QStringLiteral("PGDATABASE"), QStringLiteral("school"));
        // A login that is not in m_passwords would get an empty password here rather than an
        // error.
        if (!who.isEmpty()) {
            env.insert(QStringLiteral("PGUSER"), who);
            env.insert(QStringLiteral("PGPASSWORD"), m_passwords.value(who));
        }
        // A MAVOEXAM_DATA set for whoever runs the tests is not handed on to the tool.
        env.remove(QStringLiteral("MAVOEXAM_DATA"));
        // Qt's offscreen platform lets the tool start and draw on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(ToolPath(), args);
        TRun run;
        // This is false both when the tool could not be started and when two minutes ran out; the
        // caller then gets Status -1 with empty output, and QProcess kills a process still running
        // as it is destroyed.
        if (!process.waitForFinished(120000))
            return run;
        // After a crash exitCode means nothing, so a crash is turned into -1 as well.
        run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.Out = process.readAllStandardOutput();
        run.Err = process.readAllStandardError();
        return run;
    }

    // Asks the report's own code for the rows, without the tool in between, on the administrator's
    // connection and for the moment Now. An error is printed as a warning and shows up as missing
    // rows, which the callers' checks on size or logins catch.
    QVector<SchoolReport::TLearnerRow> Rows(const SchoolReport::TFilter &filter, bool withBank)
    {
        QVector<SchoolReport::TLearnerRow> rows;
        const QString name = QStringLiteral("tst-report");
        const TSchoolError opened = School::Open(name, m_cluster->Admin());
        if (opened) {
            qWarning("%s", qPrintable(opened.Text()));
            return rows;
        }
        {
            // The handle lives in a block of its own, so it is gone before the connection is
            // closed below; Qt wants no copies left when a connection is removed.
            QSqlDatabase database = QSqlDatabase::database(name);
            const TSchoolError error = SchoolReport::Learners(database, filter, withBank ? m_report.get() : nullptr,
                                                              Now.toMSecsSinceEpoch(), rows);
            if (error)
                qWarning("%s", qPrintable(error.Text()));
        }
        // Closing frees the fixed name, so the next call can open a connection under it again.
        School::Close(name);
        return rows;
    }

    // The key as a PostgreSQL bytea literal in hex form, with its quotes, ready to be put bare
    // into a statement.
    QString Hex(int question) const
    {
        return QStringLiteral("'\\x%1'").arg(QString::fromLatin1(m_keys[question].toHex()));
    }

    // Puts in one answer as the administrator, past the trainer's sending. The id is random, so
    // two calls with the same arguments make two answers. The learner is quoted in the statement,
    // while the key and the time bring their own quotes.
    bool Answer(const QString &learner, const QString &key, bool right, const QDateTime &when)
    {
        return m_cluster->Sql(
            QStringLiteral("INSERT INTO mavo.answers(id, learner, question, is_right, answered_at, mode, device)"
                           " VALUES (gen_random_uuid(), '%1', %2, %3, %4, 1, gen_random_uuid())")
                .arg(learner, key, right ? QStringLiteral("true") : QStringLiteral("false"), Sql(when)));
    }

    // The test begins 15 minutes before it ends and has 18 right answers of 20 whatever its
    // status, so a passed or failed count in the report can follow from the status alone.
    bool Test(const QString &learner, int mode, int status, const QDateTime &finished)
    {
        // The first arg fills %1 to %3 at once; the two after it fill the lowest places left, mode
        // into %4 and then status into %5, so their order matters.
        return m_cluster->Sql(
            QStringLiteral("INSERT INTO mavo.tests(id, learner, started_at, finished_at, mode, status,"
                           " answered, right_answers, card, category, device) VALUES (gen_random_uuid(),"
                           " '%1', %2, %3, %4, %5, 20, 18, 1, NULL, gen_random_uuid())")
                .arg(learner, Sql(finished.addSecs(-900)), Sql(finished))
                .arg(mode)
                .arg(status));
    }

    // Writes a memory for ivanov, with the difficulty fixed at 5 whatever m holds.
    bool Memory(const QString &key, const TQuestionMemory &m)
    {
        return m_cluster->Sql(
            QStringLiteral("INSERT INTO mavo.memory(learner, question, stability, difficulty, last_review,"
                           " first_right, last_right, answers) VALUES ('ivanov', %1, %2, 5, %3, %4, %5, %6)")
                .arg(key)
                .arg(m.Memory.Stability)
                .arg(Sql(QDateTime::fromMSecsSinceEpoch(m.LastReviewMs, QTimeZone::utc())))
                .arg(m.FirstRight ? QStringLiteral("true") : QStringLiteral("false"))
                .arg(m.LastRight ? QStringLiteral("true") : QStringLiteral("false"))
                .arg(m.Answers));
    }

private slots:
    void initTestCase()
    {
#ifdef MAVO_NO_SCHOOL_TOOL
        // A skip in initTestCase skips the whole class, so no later test meets a cluster that was
        // not made.
        QSKIP("mavoexam-school is not built for this system, and these tests start it");
#endif
        m_cluster = std::make_unique<TPgCluster>();
        if (!m_cluster->Usable())
            QSKIP(qUtf8Printable(m_cluster->Why()));
        // Checked once here, because otherwise each test that starts the tool would fail with a
        // bare -1.
        QVERIFY2(QFileInfo(ToolPath()).isExecutable(),
                 qPrintable(ToolPath() + QStringLiteral(": build mavoexam-school")));
        // A bank of 40 questions in 4 categories and 2 tickets of 20.
        QVERIFY(TestUtil::WriteFile(BankDir() + QStringLiteral("/examdata.xml"), TestUtil::BankXml(40, 4, 2)));
        const TBankFolder folder(BankDir());
        // The keys are worked out from the loaded questions, so the bank has to be loaded first,
        // and the report bank made last from both.
        m_bank.LoadExamData(folder.BankFile());
        m_keys = QuestionKeys(m_bank, folder);
        m_report = std::make_unique<SchoolReport::TReportBank>(m_bank, m_keys);

        m_passwords[QStringLiteral("ivanov")] = m_cluster->AddLearner(
            QStringLiteral("ivanov"), QStringLiteral("Иванов Иван"), QStringLiteral("А-1"));
        m_passwords[QStringLiteral("petrova")] = m_cluster->AddLearner(QStringLiteral("petrova"), Hostile,
                                                                       QStringLiteral("А-1"));
        m_passwords[QStringLiteral("sidorov")] = m_cluster->AddLearner(
            QStringLiteral("sidorov"), QStringLiteral("Сидоров Пётр"), QStringLiteral("Б-2"));
        m_passwords[QStringLiteral("teacher")] = m_cluster->AddInstructor(QStringLiteral("teacher"),
                                                                          QStringLiteral("Учитель Мария"));
        // Another school on the same cluster.
        QVERIFY2(m_cluster->AddSchool(QStringLiteral("other"), SchoolSchema::Version), qUtf8Printable(m_cluster->Why()));
        // An empty password is the sign that adding a person failed; one loop covers the four
        // people put in above.
        for (const QString &password : std::as_const(m_passwords))
            QVERIFY(!password.isEmpty());

        // ivanov: question 0 wrong then right, 1 right then wrong, 2 right, 3 right then (given
        // later, sent first) wrong, and a question of no bank's, wrong: 8 answers, 4 right.
        const QString outside = QStringLiteral("'\\x%1'").arg(QString(64, QLatin1Char('e')));
        QVERIFY(Answer(QStringLiteral("ivanov"), Hex(0), false, At(1, 9)));
        QVERIFY(Answer(QStringLiteral("ivanov"), Hex(0), true, At(2, 9)));
        QVERIFY(Answer(QStringLiteral("ivanov"), Hex(1), true, At(1, 10)));
        QVERIFY(Answer(QStringLiteral("ivanov"), Hex(1), false, At(3, 10)));
        QVERIFY(Answer(QStringLiteral("ivanov"), Hex(2), true, At(2, 11)));
        // The rows go in against their order in time: the wrong answer of day 5 first, the right
        // one of day 4 after it. A report that took the last row put in would see question 3 as
        // mended, while by time it is an open mistake.
        QVERIFY(Answer(QStringLiteral("ivanov"), Hex(3), false, At(5, 12)));
        QVERIFY(Answer(QStringLiteral("ivanov"), Hex(3), true, At(4, 12)));
        QVERIFY(Answer(QStringLiteral("ivanov"), outside, false, At(1, 13)));
        // Exams: passed; three errors; continued after the time ran out; aborted (neither).
        // Knowledge checks: passed, time out. The work on mistakes has no verdict.
        QVERIFY(Test(QStringLiteral("ivanov"), 2, 1, At(2, 15)));
        QVERIFY(Test(QStringLiteral("ivanov"), 2, 2, At(3, 15)));
        QVERIFY(Test(QStringLiteral("ivanov"), 2, 6, At(4, 15)));
        QVERIFY(Test(QStringLiteral("ivanov"), 2, 4, At(5, 15)));
        QVERIFY(Test(QStringLiteral("ivanov"), 1, 1, At(6, 15)));
        QVERIFY(Test(QStringLiteral("ivanov"), 1, 3, At(6, 16)));
        // Without a verdict this test changes no passed or failed count, but it ends on day 7,
        // after the last answer of day 5, and so sets ivanov's last activity.
        QVERIFY(Test(QStringLiteral("ivanov"), 3, 1, At(7, 15)));
        // petrova: one right answer.
        QVERIFY(Answer(QStringLiteral("petrova"), Hex(0), true, At(8, 8)));
        // ivanov's memories of the bank's questions 0 to 3, and of the question of no bank's.
        const double stabilities[] = {30.5, 1.25, 60, 0.75};
        // The flags follow the answers above: question 0 was wrong first, questions 1 and 3 were
        // wrong last, and the rest is right.
        for (int q = 0; q < 4; ++q) {
            TQuestionMemory m;
            m.Memory.Stability = stabilities[q];
            m.LastReviewMs = At(q + 2, 9).toMSecsSinceEpoch();
            m.FirstRight = q != 0;
            m.LastRight = q != 1 && q != 3;
            m.Answers = 2;
            QVERIFY(Memory(Hex(q), m));
            // The same memories are kept here by key, so chanceIsTheTrainers can give them to the
            // trainer's own computation.
            m_ivanovMemories.insert(m_keys[q], m);
        }
        TQuestionMemory stray;
        // A high stability, put on the server but left out of m_ivanovMemories: if the report
        // counted it, its chance would be taken from other memories than the expected one.
        stray.Memory.Stability = 100;
        stray.LastReviewMs = At(1, 13).toMSecsSinceEpoch();
        stray.Answers = 1;
        QVERIFY(Memory(outside, stray));
    }

    // Ends the cluster while the test object still lives; after a skip there may be none, and
    // reset then does nothing.
    void cleanupTestCase() { m_cluster.reset(); }

    // Each learner's figures; with a bank, seen and open mistakes count the bank's questions.
    void figures_data()
    {
        QTest::addColumn<bool>("withBank");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QList<qint64>>("counts"); // answers, right, seen, open, exams ±, checks ±
        QTest::addColumn<QDateTime>("last");
        // Questions 0 to 3 are seen and have one right answer each. Question 0 ended right and
        // question 2 was right at once, so the open mistakes are 1 and 3. Of the exams one passed
        // and two failed, and the checks are one and one.
        const QList<qint64> ivanov{8, 4, 4, 2, 1, 2, 1, 1};
        QTest::newRow("ivanov, bank") << true << "ivanov"
                                      << "Иванов Иван"
                                      << "А-1" << ivanov << At(7, 15);
        // Without a bank the stray question counts too: seen goes from 4 to 5 and, as it was
        // answered wrong, open mistakes from 2 to 3. Answers and right answers stay the same,
        // because they count rows either way.
        QTest::newRow("ivanov, no bank") << false << "ivanov"
                                         << "Иванов Иван"
                                         << "А-1" << QList<qint64>{8, 4, 5, 3, 1, 2, 1, 1} << At(7, 15);
        // She has no tests, so the last activity is the time of her one answer.
        QTest::newRow("petrova") << true << "petrova" << Hostile << "А-1" << QList<qint64>{1, 1, 1, 0, 0, 0, 0, 0}
                                 << At(8, 8);
        // A learner with no rows still gets a line in the report, with zeros and an invalid time
        // for the last activity.
        QTest::newRow("sidorov, nothing yet") << true << "sidorov"
                                              << "Сидоров Пётр"
                                              << "Б-2" << QList<qint64>{0, 0, 0, 0, 0, 0, 0, 0} << QDateTime();
    }
    void figures()
    {
        QFETCH(bool, withBank);
        QFETCH(QString, login);
        QFETCH(QString, name);
        QFETCH(QString, group);
        QFETCH(QList<qint64>, counts);
        QFETCH(QDateTime, last);
        const QVector<SchoolReport::TLearnerRow> rows = Rows({}, withBank);
        // The instructor and the people of the other school on the cluster have no row here.
        QCOMPARE(rows.size(), 3);
        const auto it = std::find_if(rows.cbegin(), rows.cend(), [&](const auto &r) { return r.Login == login; });
        // Must come before the iterator is used: on a failure QVERIFY leaves the test.
        QVERIFY(it != rows.cend());
        QCOMPARE(it->Name, name);
        QCOMPARE(it->Group, group);
        QVERIFY(it->Active);
        // In the order of the counts column, so one comparison checks the eight figures and names
        // the index that differs.
        const QList<qint64> found{it->Answers,     it->Right,       it->Seen,         it->OpenMistakes,
                                  it->ExamsPassed, it->ExamsFailed, it->ChecksPassed, it->ChecksFailed};
        QCOMPARE(found, counts);
        QCOMPARE(it->LastActivity, last);
        if (!withBank)
            QCOMPARE(it->PassThreeErrors, -1.0);
    }

    // The chance of passing is the trainer's own over the memories of the bank's questions: the
    // memory of a question of no bank's plays no part, and a learner with none stands where the
    // trainer puts a beginner.
    void chanceIsTheTrainers()
    {
        const QVector<SchoolReport::TLearnerRow> rows = Rows({}, true);
        QCOMPARE(rows.size(), 3);
        const qint64 now = Now.toMSecsSinceEpoch();
        const Readiness::TSummary ivanov = Readiness::Summarise(m_bank, m_keys, m_ivanovMemories, now);
        const Readiness::TSummary beginner = Readiness::Summarise(m_bank, m_keys, {}, now);
        // Makes sure that ivanov's memories move the chance at all; if they did not, the loop
        // below would pass even for a report that ignored them.
        QVERIFY(qAbs(ivanov.PassThreeErrors - beginner.PassThreeErrors) > 1e-6);
        for (const SchoolReport::TLearnerRow &row : rows) {
            // petrova has an answer but no memory row, because the answer was put straight into
            // the table, so she is expected to stand with the beginner just like sidorov.
            const Readiness::TSummary &expected = row.Login == QLatin1String("ivanov") ? ivanov : beginner;
            QVERIFY2(qFuzzyCompare(row.PassThreeErrors, expected.PassThreeErrors), qPrintable(row.Login));
            QVERIFY2(qFuzzyCompare(row.PassAddedQuestions, expected.PassAddedQuestions), qPrintable(row.Login));
        }
    }

    void groupFilter_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("logins");
        // The expected logins are in alphabetical order, because the found ones are sorted before
        // they are compared.
        QTest::newRow("А-1") << "А-1" << Words("ivanov petrova");
        QTest::newRow("Б-2") << "Б-2" << Words("sidorov");
        QTest::newRow("no such group") << "В-3" << QStringList();
    }
    void groupFilter()
    {
        QFETCH(QString, group);
        QFETCH(QStringList, logins);
        SchoolReport::TFilter filter;
        filter.Group = group;
        QStringList found;
        for (const SchoolReport::TLearnerRow &row : Rows(filter, true))
            found << row.Login;
        // The order of the report's rows is not what is tested here, so it is taken out of the
        // comparison.
        found.sort();
        QCOMPARE(found, logins);
        // The tool's CSV says the same, under its header.
        const TRun run = Tool(
            QString(),
            {QStringLiteral("report"), QStringLiteral("--group"), group, QStringLiteral("--csv"), QStringLiteral("-")});
        // A group that nobody is in is no error for the tool: it ends with 0 and writes the header
        // alone, which makes 0 + 1 lines.
        QCOMPARE(run.Status, 0);
        const QVector<QStringList> lines = ParseCsv(QString::fromUtf8(run.Out));
        QCOMPARE(lines.size(), logins.size() + 1);
        found.clear();
        for (qsizetype i = 1; i < lines.size(); ++i)
            found << lines[i].value(0);
        found.sort();
        QCOMPARE(found, logins);
    }

    // A name with quotes, a comma and a script comes back whole from the CSV and escaped in the
    // HTML page.
    void hostileName()
    {
        const QString csvFile = m_dir.filePath(QStringLiteral("report.csv"));
        const QString htmlFile = m_dir.filePath(QStringLiteral("report.html"));
        const QString bank = BankDir();
        TRun run = Tool(QString(),
                        {QStringLiteral("report"), QStringLiteral("--bank"), bank, QStringLiteral("--csv"), csvFile});
        QCOMPARE(run.Status, 0);
        const QVector<QStringList> lines = ParseCsv(QString::fromUtf8(TestUtil::ReadFile(csvFile)));
        // The header and the three learners.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0].value(0), QStringLiteral("Логин"));
        // If the comma in the hostile name were not quoted, petrova's line would have one field
        // more than the header.
        for (const QStringList &line : lines)
            QCOMPARE(line.size(), lines[0].size());
        const auto petrova = std::find_if(lines.cbegin(), lines.cend(),
                                          [](const auto &l) { return l.value(0) == QLatin1String("petrova"); });
        QVERIFY(petrova != lines.cend());
        QCOMPARE(petrova->value(1), Hostile);

        run = Tool(QString(), {QStringLiteral("report"), QStringLiteral("--html"), htmlFile});
        QCOMPARE(run.Status, 0);
        const QString page = QString::fromUtf8(TestUtil::ReadFile(htmlFile));
        QVERIFY(page.startsWith(QLatin1String("<!DOCTYPE html>")));
        // This looks at the whole page, so the page cannot have a script of its own either.
        QVERIFY(!page.contains(QLatin1String("<script")));
        QVERIFY(page.contains(QStringLiteral("Петрова &quot;Аня&quot;, &lt;script&gt;alert(1)&lt;/script&gt;")));
    }

    // Instructors and the administrator read the reports; a learner is refused by the server;
    // mistakes on the command line are the tool's.
    void whoMayRun_data()
    {
        // An empty name stands for the administrator, as in Tool.
        QTest::addColumn<QString>("who");
        QTest::addColumn<QStringList>("args");
        // 0 is success, 1 a refusal by the server or a person who is not a learner, 2 a wrong
        // command line, a bank that is not there or a database that does not let the login in.
        QTest::addColumn<int>("status");
        QTest::newRow("instructor, report") << "teacher" << Words("report") << 0;
        QTest::newRow("administrator, report") << "" << Words("report --group А-1") << 0;
        QTest::newRow("learner, report") << "ivanov" << Words("report") << 1;
        // Even his own figures are refused to a learner, so the row does not hang on whose
        // portfolio it is.
        QTest::newRow("learner, own portfolio") << "ivanov" << Words("portfolio ivanov --pdf x.pdf") << 1;
        QTest::newRow("no such learner") << "teacher" << Words("portfolio nobody --pdf x.pdf") << 1;
        QTest::newRow("an instructor's login") << "teacher" << Words("portfolio teacher --pdf x.pdf") << 1;
        QTest::newRow("portfolio without --pdf") << "teacher" << Words("portfolio ivanov") << 2;
        QTest::newRow("both --csv and --html") << "teacher" << Words("report --csv a --html b") << 2;
        QTest::newRow("no bank there") << "teacher" << Words("report --bank /nonexistent/bank") << 2;
        // The instructor is right for his own school; what fails is getting into the other
        // database, hence 2 and not the 1 of a refused report.
        QTest::newRow("instructor, another school's report") << "teacher" << Words("--db dbname=other report") << 2;
        QTest::newRow("learner, another school's report") << "ivanov" << Words("--db dbname=other report") << 2;
    }
    void whoMayRun()
    {
        QFETCH(QString, who);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        // The bare file names of the rows are moved into the temporary folder, so that nothing is
        // written where the tests happen to run.
        for (QString &arg : args)
            if (arg.endsWith(QLatin1String(".pdf")))
                arg = m_dir.filePath(arg);
        const TRun run = Tool(who, args);
        QVERIFY2(run.Status == status, run.Err.constData());
        // A refusal has to say something on the error output, not just end with a status.
        if (status == 1)
            QVERIFY(!run.Err.isEmpty());
    }

    // The portfolio's figures, with the days counted in UTC.
    void portfolioFigures()
    {
        const QString name = QStringLiteral("tst-portfolio");
        // TSchoolError is true when there is an error, so the negation reads as "it worked".
        QVERIFY(!School::Open(name, m_cluster->Admin()));
        SchoolReport::TPortfolio portfolio;
        TSchoolError error;
        {
            // In a block for the same reason as in Rows: the handle must be gone before the
            // connection is closed.
            QSqlDatabase database = QSqlDatabase::database(name);
            error = SchoolReport::Portfolio(database, QStringLiteral("ivanov"), m_report.get(), Now.toMSecsSinceEpoch(),
                                            0, portfolio);
        }
        School::Close(name);
        QVERIFY2(!error, qPrintable(error.Text()));
        QCOMPARE(portfolio.Learner.Answers, qint64(8));
        // Days 1 to 5 of March: 3, 2, 1, 1, 1 answers; right 1, 2, 0, 1, 0.
        QVector<QList<qint64>> days;
        // Day is a Julian day number; less that of 1 March and plus 1 it becomes the day of the
        // month, so 3 March gives 2 + 1 = 3.
        for (const TDayAnswers &d : portfolio.Days)
            days << QList<qint64>{d.Day - QDate(2026, 3, 1).toJulianDay() + 1, d.Answers, d.Right};
        // Day 1 has question 0 wrong, question 1 right and the stray question wrong: three
        // answers, one right. So the days count the stray answer, unlike the categories below.
        const QVector<QList<qint64>> expected{{1, 3, 1}, {2, 2, 2}, {3, 1, 0}, {4, 1, 1}, {5, 1, 0}};
        QCOMPARE(days, expected);
        // The aborted exam and the work on mistakes are listed as well, though they have no
        // verdict.
        QCOMPARE(portfolio.Tests.size(), 7);
        QVERIFY(std::is_sorted(portfolio.Tests.cbegin(), portfolio.Tests.cend(),
                               [](const auto &a, const auto &b) { return a.Started < b.Started; }));
        // Questions 0 to 3 are one in each category (i % 4 + 1); the stray question is in none.
        QCOMPARE(portfolio.Categories.size(), 4);
        // Questions 0, 1 and 3 were answered twice and question 2 once, which makes 7; the eighth
        // answer is the stray one.
        const QList<qint64> answers{portfolio.Categories[0].Answers, portfolio.Categories[1].Answers,
                                    portfolio.Categories[2].Answers, portfolio.Categories[3].Answers};
        QCOMPARE(answers, (QList<qint64>{2, 2, 1, 2}));
        for (const SchoolReport::TCategoryRow &c : portfolio.Categories) {
            QCOMPARE(c.Questions, 10);
            QCOMPARE(c.Seen, 1);
            // A question of a category falls into one of the four states, so together they make up
            // its ten; a question counted twice or left out would break the sum.
            QCOMPARE(c.Known + c.Due + c.Open + c.Never, 10);
        }
        // Question 1 is in the second category and question 3 in the fourth. With one seen
        // question in each, the two open mistakes are one apiece.
        QCOMPARE(portfolio.Categories[1].Open + portfolio.Categories[3].Open, 2);
    }

    void portfolioPdf()
    {
        const QString file = m_dir.filePath(QStringLiteral("ivanov.pdf"));
        const TRun run = Tool(QStringLiteral("teacher"),
                              {QStringLiteral("portfolio"), QStringLiteral("ivanov"), QStringLiteral("--pdf"), file,
                               QStringLiteral("--bank"), BankDir()});
        QVERIFY2(run.Status == 0, run.Err.constData());
        const QByteArray pdf = TestUtil::ReadFile(file);
        QVERIFY(pdf.startsWith("%PDF-"));
        // A floor on the size, to catch a document that has the right beginning and end but next
        // to nothing between them.
        QVERIFY2(pdf.size() > 10000, QByteArray::number(pdf.size()).constData());
        QVERIFY(pdf.trimmed().endsWith("%%EOF"));
        // The pages drawn are the pages the page tree counts.
        const QString text = QString::fromLatin1(pdf);
        qsizetype pages = 0;
        // The lookahead keeps /Type /Pages, the node of the page tree, from being counted as a
        // page.
        for (auto it = QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])")).globalMatch(text); it.hasNext();
             it.next())
            ++pages;
        QVERIFY(pages >= 1);
        // [^>]* does not pass the end of the dictionary, so the number is the /Count that stands
        // with this /Pages and not one from a later object.
        const QRegularExpressionMatch count =
            QRegularExpression(QStringLiteral("/Type\\s*/Pages\\b[^>]*/Count\\s+(\\d+)")).match(text);
        QVERIFY(count.hasMatch());
        QCOMPARE(count.captured(1).toLongLong(), qint64(pages));
    }

    // The administrator closes a login with a dot in it, which ends its sessions, and opens it
    // again; the list says which.
    void closeAndOpenALogin()
    {
        // This leaves a fourth learner in the school, which is why the test stands after those
        // that expect three.
        TRun run = Tool(QString(), Words("add-learner ivan.sidorov --name Иван"));
        QVERIFY2(run.Status == 0, run.Err.constData());
        run = Tool(QString(), Words("deactivate ivan.sidorov"));
        QVERIFY2(run.Status == 0, run.Err.constData());
        QVERIFY(QString::fromUtf8(run.Out).contains(QStringLiteral("сеансы завершены")));
        run = Tool(QString(), Words("list"));
        // The fields are parted by tabs; the learner has no group, so its place is empty and two
        // tabs stand together.
        QVERIFY(QString::fromUtf8(run.Out).contains(QStringLiteral("ivan.sidorov\tученик\tИван\t\tвход закрыт")));
        run = Tool(QString(), Words("activate ivan.sidorov"));
        QVERIFY2(run.Status == 0, run.Err.constData());
        run = Tool(QString(), Words("list"));
        QVERIFY(QString::fromUtf8(run.Out).contains(QStringLiteral("ivan.sidorov\tученик\tИван\t\tвход открыт")));
        // An unknown login is refused with 1, as in whoMayRun.
        QCOMPARE(Tool(QString(), Words("activate nobody")).Status, 1);
    }
};

// The test itself needs no GUI application: what draws is the tool, in its own process.
QTEST_GUILESS_MAIN(TestSchoolReport)
#include "tst_school_report.moc"
