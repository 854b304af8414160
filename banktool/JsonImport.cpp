#include "banktool/JsonImport.h"

#include "bank/BankFolder.h"
#include "core/FileRead.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <climits>

namespace {

// A ticket file is a few tens of kilobytes; a picture at most the testing screen's limit.
constexpr qint64 kMaxTicketFileBytes = qint64(16) * 1024 * 1024;
constexpr qint64 kMaxPictureFileBytes = qint64(32) * 1024 * 1024;
constexpr int kJpegQuality = 90;

struct TSourceQuestion {
    QString Text;
    QVector<QString> Answers;
    qint32 Correct = -1;
    QString Comment;
    QString Topic;
    QString Image;
    qint32 Ticket = 0;   // 1-based position of its ticket
    qint32 Number = 0;   // 1-based position in its ticket
};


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
    static const QRegularExpression digits(QStringLiteral("(\\d+)"));
    const QRegularExpressionMatch m = digits.match(name);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString Where(TLanguage language, const TSourceQuestion &q)
{
    return Tr(language, QStringLiteral("билет %1, вопрос %2"), QStringLiteral("ticket %1, question %2"))
        .arg(q.Ticket)
        .arg(q.Number);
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

// A combining mark is shown on a dotted circle, as it would be on its letter.
bool IsMarkForShow(char32_t c)
{
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
}

bool WriteWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

bool CopyFolder(const QString &from, const QString &to)
{
    const QDir source(from);
    if (!QDir().mkpath(to))
        return false;
    const QFileInfoList entries =
        source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (!entry.isSymLink() && !CopyFolder(entry.filePath(), target))
                return false;
        } else {
            const TFileRead file = ReadRegularFile(entry.filePath(), kMaxPictureFileBytes);
            if (file.Status == TReadStatus::Ok && !WriteWhole(target, file.Bytes))
                return false;
        }
    }
    return true;
}

// Every file under the source by its name in lower case, for the pictures whose published
// path is wrong.
QHash<QString, QStringList> FilesByName(const QString &root)
{
    QHash<QString, QStringList> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files[it.fileName().toLower()].append(it.filePath());
    }
    for (QStringList &paths : files)
        paths.sort();
    return files;
}

bool IsPlaceholder(const QString &image)
{
    const QString name = QFileInfo(image).completeBaseName().toLower();
    return image.trimmed().isEmpty() || name == QLatin1String("no_image") || name == QLatin1String("noimage");
}

// The file a published picture path means: the path under the source as written, the path
// without its leading "tmp/" (where most of the published paths are wrong), else the only
// file of that name anywhere under the source (one under a folder of the same name first).
QString FindPicture(const QString &root, const QString &image, const QHash<QString, QStringList> &byName)
{
    QString path = QDir::cleanPath(QString(image).replace(u'\\', u'/'));
    while (path.startsWith(QLatin1String("./")))
        path.remove(0, 2);
    const bool inside = !path.startsWith(QLatin1String("../")) && path != QLatin1String("..")
        && !QDir::isAbsolutePath(path);
    if (inside) {
        QStringList candidates{root + QLatin1Char('/') + path};
        if (path.startsWith(QLatin1String("tmp/")))
            candidates << root + QLatin1Char('/') + path.mid(4);
        for (const QString &c : candidates)
            if (QFileInfo(c).isFile())
                return c;
    }
    const QStringList found = byName.value(QFileInfo(path).fileName().toLower());
    const QString folder = QFileInfo(path).dir().dirName();
    for (const QString &f : found)
        if (QFileInfo(f).dir().dirName() == folder)
            return f;
    return found.size() == 1 ? found.first() : QString();
}

bool ReadTicket(const QString &path, qint32 ticketNo, TLanguage language, QVector<TSourceQuestion> &questions,
                QString &ticketName, QString &error)
{
    const TFileRead file = ReadRegularFile(path, kMaxTicketFileBytes);
    if (file.Status != TReadStatus::Ok) {
        error = Tr(language, QStringLiteral("%1: файл не читается: %2"), QStringLiteral("%1: cannot be read: %2"))
                    .arg(QDir::toNativeSeparators(path), file.Reason);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.Bytes, &parseError);
    if (doc.isNull() || !doc.isArray()) {
        error = Tr(language, QStringLiteral("%1: это не JSON-массив вопросов билета (%2)"),
                   QStringLiteral("%1: not a JSON array of a ticket's questions (%2)"))
                    .arg(QDir::toNativeSeparators(path),
                         doc.isNull() ? parseError.errorString() : QStringLiteral("JSON"));
        return false;
    }
    const QJsonArray items = doc.array();
    qint32 number = 0;
    for (const QJsonValue &value : items) {
        ++number;
        const QJsonObject o = value.toObject();
        if (!value.isObject() || !o.value(QLatin1String("question")).isString()
            || !o.value(QLatin1String("answers")).isArray()) {
            error = Tr(language, QStringLiteral("%1: вопрос %2 — не объект с полями question и answers"),
                       QStringLiteral("%1: question %2 is not an object with question and answers"))
                        .arg(QDir::toNativeSeparators(path))
                        .arg(number);
            return false;
        }
        TSourceQuestion q;
        q.Ticket = ticketNo;
        q.Number = number;
        q.Text = o.value(QLatin1String("question")).toString();
        q.Comment = o.value(QLatin1String("answer_tip")).toString();
        q.Image = o.value(QLatin1String("image")).toString();
        const QJsonArray topics = o.value(QLatin1String("topic")).toArray();
        if (!topics.isEmpty())
            q.Topic = topics.first().toString().simplified();
        for (const QJsonValue &a : o.value(QLatin1String("answers")).toArray()) {
            const QJsonObject answer = a.toObject();
            q.Answers.append(answer.value(QLatin1String("answer_text")).toString());
            if (answer.value(QLatin1String("is_correct")).toBool() && q.Correct < 0)
                q.Correct = qint32(q.Answers.size() - 1);
        }
        if (ticketName.isEmpty())
            ticketName = o.value(QLatin1String("ticket_number")).toString().simplified();
        questions.append(q);
    }
    return true;
}

// Leaves out answers beyond the five the testing screen shows: the last wrong ones go first, so
// the right answer stays and keeps its place when it is among the first five.
void FitAnswers(TSourceQuestion &q, TLanguage language, TImportReport &report)
{
    while (q.Answers.size() > TBankFolder::ShownAnswers) {
        qsizetype drop = q.Answers.size() - 1;
        if (drop == q.Correct)
            --drop;
        report.Changes.append({Where(language, q),
                               Tr(language, QStringLiteral("%1 ответов, а тренажёр показывает пять: неверный ответ «%2» не взят"),
                                  QStringLiteral("%1 answers, and the trainer shows five: the wrong answer \"%2\" left out"))
                                   .arg(q.Answers.size())
                                   .arg(q.Answers[drop])});
        q.Answers.removeAt(drop);
        if (q.Correct > drop)
            --q.Correct;
    }
}

} // namespace

TConvertedPicture ConvertPicture(const QByteArray &bytes)
{
    TConvertedPicture result;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    result.Format = reader.format().toLower();
    QImage image = reader.read();
    if (image.isNull()) {
        result.Error = reader.errorString();
        return result;
    }
    result.Original = image.size();
    if (image.width() > TBankFolder::PictureBoxWidth || image.height() > TBankFolder::PictureBoxHeight)
        image = image.scaled(TBankFolder::PictureBoxWidth, TBankFolder::PictureBoxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // JPEG has no transparency: what is transparent shows the white of a page.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QBuffer out(&result.Jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(flat)) {
        result.Error = writer.errorString();
        result.Jpeg.clear();
        return result;
    }
    result.Written = flat.size();
    return result;
}

QString FindTicketsFolder(const QString &source)
{
    const QDir dir(source);
    if (!dir.entryList({QStringLiteral("*.json")}, QDir::Files).isEmpty())
        return dir.path();
    const QString standard = source + QStringLiteral("/questions/A_B/tickets");
    if (QFileInfo(standard).isDir())
        return standard;
    const QStringList kinds = QDir(source + QStringLiteral("/questions")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList found;
    for (const QString &k : kinds)
        if (QFileInfo(source + QStringLiteral("/questions/") + k + QStringLiteral("/tickets")).isDir())
            found << source + QStringLiteral("/questions/") + k + QStringLiteral("/tickets");
    return found.size() == 1 ? found.first() : QString();
}

int TopicSection(const QString &topic)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*(\\d{1,3})[.)]?\\s"));
    const QRegularExpressionMatch m = leading.match(topic);
    if (m.hasMatch())
        return m.captured(1).toInt();
    const QString loose = Loose(topic);
    for (size_t i = 0; i < std::size(kSections); ++i)
        if (Loose(QString::fromUtf16(kSections[i])) == loose)
            return int(i) + 1;
    return 0;
}

QString DefaultImagesDir(const QString &programDir)
{
    QStringList candidates;
#ifdef MAVO_IMAGES_FROM_PROGRAM
    if (!programDir.isEmpty())
        candidates << QDir::cleanPath(programDir + QLatin1Char('/') + QStringLiteral(MAVO_IMAGES_FROM_PROGRAM));
#else
    Q_UNUSED(programDir)
#endif
#ifdef MAVO_SOURCE_IMAGES
    candidates << QStringLiteral(MAVO_SOURCE_IMAGES);
#endif
    for (const QString &c : candidates)
        if (QFileInfo(c).isDir())
            return c;
    return {};
}

bool ImportJson(const TImportOptions &options, TLanguage language, TImportReport &report, QString &error)
{
    report = TImportReport();
    const QString tickets = FindTicketsFolder(options.Source);
    if (tickets.isEmpty()) {
        error = Tr(language, QStringLiteral("в «%1» нет файлов билетов (*.json или questions/A_B/tickets/*.json)"),
                   QStringLiteral("no ticket files in \"%1\" (*.json or questions/A_B/tickets/*.json)"))
                    .arg(QDir::toNativeSeparators(options.Source));
        return false;
    }
    const QFileInfo out(options.Output);
    if (out.exists() && (!out.isDir() || !QDir(options.Output).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))) {
        error = Tr(language, QStringLiteral("«%1» уже есть и это не пустая папка: банк пишется в новую или пустую папку"),
                   QStringLiteral("\"%1\" exists and is not an empty folder: the bank is written into a new or empty folder"))
                    .arg(QDir::toNativeSeparators(options.Output));
        return false;
    }

    // The tickets in their order: by the number in the file name, then by name.
    QFileInfoList files = QDir(tickets).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const int na = NumberIn(a.fileName()), nb = NumberIn(b.fileName());
        return (na == 0 ? INT_MAX : na) < (nb == 0 ? INT_MAX : nb);
    });
    QVector<TSourceQuestion> questions;
    QStringList cardNames;
    for (const QFileInfo &f : files) {
        QString name;
        if (!ReadTicket(f.filePath(), qint32(cardNames.size() + 1), language, questions, name, error))
            return false;
        if (name.isEmpty())
            name = NumberIn(f.fileName()) > 0 ? QStringLiteral("Билет %1").arg(NumberIn(f.fileName())) : f.completeBaseName();
        cardNames << name;
    }

    // Categories: the first topic of each question, by the section of the rules where it can be
    // told, else in the order of first appearance after them.
    QStringList topics;
    for (TSourceQuestion &q : questions) {
        if (q.Topic.isEmpty()) {
            q.Topic = Tr(language, QStringLiteral("Без темы"), QStringLiteral("No topic"));
            report.Changes.append({Where(language, q), Tr(language, QStringLiteral("у вопроса нет темы: он в категории «Без темы»"),
                                                           QStringLiteral("the question has no topic: filed under \"No topic\""))});
        }
        if (!topics.contains(q.Topic))
            topics << q.Topic;
    }
    std::stable_sort(topics.begin(), topics.end(), [](const QString &a, const QString &b) {
        const int sa = TopicSection(a), sb = TopicSection(b);
        return (sa == 0 ? INT_MAX : sa) < (sb == 0 ? INT_MAX : sb);
    });

    TCp1251Text text;
    QString xml;
    xml += QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<EXAMDATA>\n  <CATEGORIESLIST>\n");
    for (qsizetype i = 0; i < topics.size(); ++i)
        xml += QStringLiteral("    <CATEGORY id=\"%1\">%2</CATEGORY>\n").arg(i + 1).arg(XmlText(text.Map(Trimmed(topics[i]))));
    xml += QStringLiteral("  </CATEGORIESLIST>\n  <CARDSLIST>\n");
    for (qsizetype i = 0; i < cardNames.size(); ++i)
        xml += QStringLiteral("    <CARD id=\"%1\">%2</CARD>\n").arg(i + 1).arg(XmlText(text.Map(Trimmed(cardNames[i]))));
    xml += QStringLiteral("  </CARDSLIST>\n  <QUESTIONSLIST>\n");
    for (qsizetype i = 0; i < questions.size(); ++i) {
        TSourceQuestion &q = questions[i];
        if (q.Correct < 0)
            report.Changes.append({Where(language, q), Tr(language, QStringLiteral("ни один ответ не отмечен верным"),
                                                           QStringLiteral("no answer is marked correct"))});
        FitAnswers(q, language, report);
        xml += QStringLiteral("    <QUESTION id=\"%1\" cat=\"%2\" card=\"%3\">%4\n")
                   .arg(i + 1)
                   .arg(topics.indexOf(q.Topic) + 1)
                   .arg(q.Ticket)
                   .arg(XmlText(text.Map(Trimmed(q.Text))));
        for (qsizetype k = 0; k < q.Answers.size(); ++k)
            xml += QStringLiteral("      <ANSWER%1>%2</ANSWER>\n")
                       .arg(k == q.Correct ? QStringLiteral(" correct=\"YES\"") : QString(),
                            XmlText(text.Map(Trimmed(q.Answers[k]))));
        if (!Trimmed(q.Comment).isEmpty())
            xml += QStringLiteral("      <COMMENT>%1</COMMENT>\n").arg(XmlText(text.Map(Trimmed(q.Comment))));
        xml += QStringLiteral("    </QUESTION>\n");
    }
    xml += QStringLiteral("  </QUESTIONSLIST>\n</EXAMDATA>\n");

    const QString pictures = options.Output + QStringLiteral("/pictures");
    if (!QDir().mkpath(pictures) || !WriteWhole(options.Output + QStringLiteral("/examdata.xml"), TCp1251Text::Encode(xml))) {
        error = Tr(language, QStringLiteral("не удалось записать банк в «%1»"), QStringLiteral("cannot write the bank into \"%1\""))
                    .arg(QDir::toNativeSeparators(options.Output));
        return false;
    }
    report.Tickets = qint32(cardNames.size());
    report.Questions = qint32(questions.size());
    report.Categories = qint32(topics.size());
    report.Characters = text.Mapped();

    const QString root = QFileInfo(tickets).absoluteFilePath().endsWith(QLatin1String("/questions/A_B/tickets"))
        ? QDir::cleanPath(tickets + QStringLiteral("/../../.."))
        : options.Source;
    const QHash<QString, QStringList> byName = options.Pictures ? FilesByName(root) : QHash<QString, QStringList>();
    for (qsizetype i = 0; i < questions.size(); ++i) {
        const TSourceQuestion &q = questions[i];
        if (IsPlaceholder(q.Image)) {
            ++report.NoPicture;
            continue;
        }
        if (!options.Pictures)
            continue;
        const QString file = FindPicture(root, q.Image, byName);
        if (file.isEmpty()) {
            report.MissingPictures.append({Where(language, q), q.Image});
            continue;
        }
        const TFileRead read = ReadRegularFile(file, kMaxPictureFileBytes);
        const TConvertedPicture picture = read.Status == TReadStatus::Ok ? ConvertPicture(read.Bytes) : TConvertedPicture();
        if (picture.Jpeg.isEmpty()) {
            report.UnreadablePictures.append({Where(language, q), QDir::toNativeSeparators(file) + QStringLiteral(": ")
                                                                      + (read.Status == TReadStatus::Ok ? picture.Error : read.Reason)});
            continue;
        }
        if (!WriteWhole(pictures + QStringLiteral("/%1.jpg").arg(i + 1), picture.Jpeg)) {
            error = Tr(language, QStringLiteral("не удалось записать рисунок в «%1»"), QStringLiteral("cannot write a picture into \"%1\""))
                        .arg(QDir::toNativeSeparators(pictures));
            return false;
        }
        ++report.PicturesWritten;
        if (picture.Written != picture.Original)
            ++report.PicturesScaled;
        if (picture.Format != "jpeg")
            ++report.PicturesFromOtherFormat;
    }

    const QString images = options.ImagesDir;
    if (!images.isEmpty()) {
        if (!CopyFolder(images, options.Output + QStringLiteral("/images"))) {
            error = Tr(language, QStringLiteral("не удалось скопировать «%1» в банк"), QStringLiteral("cannot copy \"%1\" into the bank"))
                        .arg(QDir::toNativeSeparators(images));
            return false;
        }
        report.ImagesFrom = images;
    }
    return true;
}

QStringList ImportReportLines(const TImportReport &r, TLanguage language)
{
    const bool ru = language == TLanguage::Russian;
    QStringList lines;
    lines << (ru ? QStringLiteral("Билетов: %1, вопросов: %2, категорий: %3.")
                 : QStringLiteral("Tickets: %1, questions: %2, categories: %3."))
                 .arg(r.Tickets)
                 .arg(r.Questions)
                 .arg(r.Categories);
    lines << (ru ? QStringLiteral("Рисунков записано: %1 (переведено в JPEG из других форматов: %2, уменьшено до 460 × 176: %3); "
                                  "вопросов без рисунка по данным: %4; рисунков не найдено: %5; не читаются: %6.")
                 : QStringLiteral("Pictures written: %1 (converted to JPEG from other formats: %2, scaled down to 460 × 176: %3); "
                                  "questions without a picture in the data: %4; pictures not found: %5; unreadable: %6."))
                 .arg(r.PicturesWritten)
                 .arg(r.PicturesFromOtherFormat)
                 .arg(r.PicturesScaled)
                 .arg(r.NoPicture)
                 .arg(r.MissingPictures.size())
                 .arg(r.UnreadablePictures.size());
    // Long lists are cut: a set without its pictures misses hundreds.
    constexpr int kListed = 10;
    const auto list = [&](const QVector<TImportNote> &notes) {
        for (qsizetype i = 0; i < notes.size() && i < kListed; ++i)
            lines << QStringLiteral("  %1: %2").arg(notes[i].Where, notes[i].Message);
        if (notes.size() > kListed)
            lines << (ru ? QStringLiteral("  … и ещё %1") : QStringLiteral("  … and %1 more")).arg(notes.size() - kListed);
    };
    if (!r.MissingPictures.isEmpty()) {
        lines << (ru ? QStringLiteral("Не найдены рисунки:") : QStringLiteral("Pictures not found:"));
        list(r.MissingPictures);
    }
    if (!r.UnreadablePictures.isEmpty()) {
        lines << (ru ? QStringLiteral("Не читаются рисунки:") : QStringLiteral("Unreadable pictures:"));
        list(r.UnreadablePictures);
    }
    if (!r.Changes.isEmpty()) {
        lines << (ru ? QStringLiteral("Изменено при импорте:") : QStringLiteral("Changed while importing:"));
        for (const TImportNote &n : r.Changes)
            lines << QStringLiteral("  %1: %2").arg(n.Where, n.Message);
    }
    qint64 mapped = 0;
    for (const TMappedCharacter &m : r.Characters)
        mapped += m.Count;
    lines << (ru ? QStringLiteral("Символов, которых нет в Windows-1251, заменено: %1.")
                 : QStringLiteral("Characters that Windows-1251 lacks, replaced: %1."))
                 .arg(mapped);
    for (const TMappedCharacter &m : r.Characters) {
        const QString shown = QString::fromUcs4(&m.Character, 1);
        const QString to = m.Replacement.isEmpty() ? (ru ? QStringLiteral("убран") : QStringLiteral("dropped"))
            : m.Equivalent                         ? QStringLiteral("«%1»").arg(m.Replacement)
                                                   : (ru ? QStringLiteral("«?» (близкой замены нет)")
                                                         : QStringLiteral("\"?\" (no near equivalent)"));
        lines << (ru ? QStringLiteral("  «%1» (%2), %3 → %4") : QStringLiteral("  \"%1\" (%2), %3 → %4"))
                     .arg(IsMarkForShow(m.Character) ? QStringLiteral("◌") + shown : shown, CodePointName(m.Character),
                          Counted(language, m.Count, QStringLiteral("раз"), QStringLiteral("раза"), QStringLiteral("раз"),
                                  QStringLiteral("time"), QStringLiteral("times")),
                          to);
    }
    lines << (r.ImagesFrom.isEmpty()
                  ? (ru ? QStringLiteral("Папка images/ не скопирована: тренажёр покажет свои встроенные картинки (её можно указать: --images ПАПКА).")
                        : QStringLiteral("images/ not copied: the trainer shows its built-in pictures (name one with --images DIR)."))
                  : (ru ? QStringLiteral("Папка images/ скопирована из %1.") : QStringLiteral("images/ copied from %1."))
                        .arg(QDir::toNativeSeparators(r.ImagesFrom)));
    return lines;
}
