/*
 * Turns a folder of JSON tickets into a bank folder holding examdata.xml, numbered JPEG files in
 * pictures/ and, when a folder is given for it, a copy of images/. ImportJson drives the work in a
 * fixed order: it finds the tickets, checks the output and the links, reads and maps the tickets
 * in memory, and then starts writing. One TWritten object goes through the writing steps and notes
 * each file and folder made, so that a failure at any of them can be undone. A picture that is
 * missing or unreadable goes into the report and the import goes on, while a failed write ends it.
 * Paths are compared in canonical form against the set's canonical root, so that a link cannot
 * lead the reading of tickets and pictures out of the set.
 */
#include "banktool/JsonImport.h"

#include "bank/BankFolder.h"
#include "core/FileRead.h"
#include "core/FileWrite.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <climits>

namespace {

// One limit serves three reads: a published picture, a JPEG already written that is read back for
// another question, and a file copied from images/.
constexpr qint64 kMaxPictureFileBytes = TBankFolder::MaxPictureFileBytes;
constexpr int kJpegQuality = 90;

// The first number in a file name ("Билет 12.json" is 12), or 0.
int NumberIn(const QString &name)
{
    // Nine digits at most keep the value within an int (999999999 is below 2^31), so toInt cannot
    // overflow. A longer run is cut: "1234567890.json" gives 123456789.
    static const QRegularExpression digits(QStringLiteral("(\\d{1,9})"));
    const QRegularExpressionMatch m = digits.match(name);
    // 0 stands both for "no number" and for a written 0; ListTickets puts the two after the
    // numbered files.
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// For messages only. Paths the code works with keep "/", because the functions here split and
// compare them on that character.
QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The path is the folder or lies inside it (both absolute, without links).
bool Within(const QString &path, const QString &folder)
{
    // The slash added to the folder keeps "/set2" from counting as inside "/set". The root needs
    // its own test, since with the slash added it would become "//", which no clean path starts
    // with.
    return path == folder || folder == QLatin1String("/") || path.startsWith(folder + QLatin1Char('/'));
}

// A path with its links resolved as far as it exists: the deepest existing folder on it by its
// canonical path, then the rest as written.
QString ResolvedPath(const QString &path)
{
    // canonicalFilePath gives an empty string for a path that does not exist, and the bank folder
    // often does not exist yet, so the missing tail is split off first. With /a/link leading to
    // /b, the path /a/link/new/bank leaves /a/link in existing and "/new/bank" in rest, and the
    // result is /b/new/bank.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString existing = absolute;
    QString rest;
    while (!QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        // Nothing below the root exists, so there is no link to resolve.
        if (slash <= 0)
            return absolute;
        rest.prepend(existing.mid(slash));
        existing.truncate(slash);
    }
    return QFileInfo(existing).canonicalFilePath() + rest;
}

// The file or folder, its links followed, lies inside the set (given by its canonical path).
bool InsideSet(const QString &path, const QString &canonicalRoot)
{
    // A missing file or a link that leads nowhere has an empty canonical path and counts as
    // outside. The root must be canonical too, or the comparison of prefixes would refuse files
    // that are inside.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && Within(canonical, canonicalRoot);
}

// What an import has written, so that a failure can take back exactly that and nothing else.
class TWritten {
public:
    explicit TWritten(TLanguage language) : m_language(language) {}

    // Makes the folder and each missing folder above it, noting those it made; a link in the
    // folder's place is refused (what the import writes never goes through one).
    bool MakeFolder(const QString &path)
    {
        const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        // Walks up from the wanted folder to the first one that exists. Prepending puts the
        // topmost missing folder first, which is the order mkdir needs, as it makes one level at a
        // time.
        QStringList missing;
        for (QString p = absolute; !QFileInfo::exists(p);) {
            missing.prepend(p);
            const qsizetype slash = p.lastIndexOf(u'/');
            if (slash <= 0)
                break;
            p.truncate(slash);
        }
        for (const QString &p : missing) {
            // Each folder is noted as soon as it is made, so when a deeper one fails, Undo still
            // knows of those above it. A link that leads nowhere counts as missing above, and
            // mkdir then fails on its name.
            if (!QDir().mkdir(p))
                return false;
            m_folders << p;
        }
        const QFileInfo made(absolute);
        return made.isDir() && !made.isSymLink();
    }

    // Writes the file whole or not at all (a short write, as on a full disk, leaves nothing),
    // never through a link or over a device.
    bool WriteFile(const QString &path, const QByteArray &bytes, QString &reason)
    {
        const TFileWrite written = WriteWholeFile(path, bytes);
        switch (written.Status) {
        // A path is noted only after a full write. What stands at a refused path was not made by
        // the import, and Undo must not remove it.
        case TWriteStatus::Ok: m_files << path; return true;
        case TWriteStatus::Link:
            reason = Tr(m_language, QStringLiteral("«%1» — символическая ссылка, а через ссылку файл не записывается"),
                        QStringLiteral("\"%1\" is a symbolic link, and no file is written through a link"))
                         .arg(Shown(path));
            return false;
        case TWriteStatus::NotRegular:
            reason = Tr(m_language, QStringLiteral("«%1» — не обычный файл (папка, устройство, канал или сокет), и заменять его файлом нельзя"),
                        QStringLiteral("\"%1\" is not a regular file (a folder, a device, a FIFO or a socket), and is not replaced by a file"))
                         .arg(Shown(path));
            return false;
        case TWriteStatus::Failed: break;
        }
        reason = written.Reason();
        return false;
    }

    // Removes what was written, files first and then the folders made (each only when empty);
    // the line that says what became of the output folder.
    QString Undo(const QString &output, TLanguage language)
    {
        // Files go before folders because rmdir removes only an empty folder. A folder that holds
        // something the import did not write therefore stays.
        for (qsizetype i = m_files.size() - 1; i >= 0; --i)
            QFile::remove(m_files[i]);
        // Brought to the same form as MakeFolder gives the paths it notes, so that the two can be
        // compared as strings.
        const QString outputPath = QDir::cleanPath(QFileInfo(output).absoluteFilePath());
        bool madeOutput = false;
        // Parents were noted before their children, so going backwards removes the deepest folder
        // first. madeOutput records that the import created the output folder, whether or not
        // rmdir succeeds; it picks between "is empty" and "is empty as it was before".
        for (qsizetype i = m_folders.size() - 1; i >= 0; --i) {
            QDir().rmdir(m_folders[i]);
            madeOutput = madeOutput || m_folders[i] == outputPath;
        }
        const QString shown = Shown(output);
        if (!QFileInfo::exists(output))
            return Tr(language, QStringLiteral("Банк не записан: папка «%1», начатая импортом, удалена."),
                      QStringLiteral("The bank is not written: the folder \"%1\" that the import began is removed."))
                .arg(shown);
        // Hidden and system entries are asked for too, so that the folder is not called empty
        // while one of them remains.
        QStringList left = QDir(output).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        if (left.isEmpty())
            return madeOutput ? Tr(language, QStringLiteral("Банк не записан: записанное удалено, папка «%1» пуста."),
                                   QStringLiteral("The bank is not written: what was written is removed, the folder \"%1\" is empty."))
                                    .arg(shown)
                              : Tr(language, QStringLiteral("Банк не записан: записанное удалено, папка «%1» пуста, как была до импорта."),
                                   QStringLiteral("The bank is not written: what was written is removed, the folder \"%1\" is empty as it was before."))
                                    .arg(shown);
        for (QString &name : left)
            if (QFileInfo(output + QLatin1Char('/') + name).isDir())
                name += QLatin1Char('/');
        // The surplus is counted before the list is cut: with three names over the limit, the line
        // ends in "… and 3 more".
        if (left.size() > ImportCaps::ListedLines) {
            const qsizetype more = left.size() - ImportCaps::ListedLines;
            left.resize(ImportCaps::ListedLines);
            left << Tr(language, QStringLiteral("… и ещё %1"), QStringLiteral("… and %1 more")).arg(more);
        }
        return Tr(language, QStringLiteral("Банк не записан; не удалось удалить всё записанное, в папке «%1» осталось: %2."),
                  QStringLiteral("The bank is not written; not all that was written could be removed, the folder \"%1\" holds: %2."))
            .arg(shown, left.join(QStringLiteral(", ")));
    }

private:
    TLanguage m_language;
    QStringList m_files;
    QStringList m_folders;
};

// Copies the tree depth first. The target must not lie inside the source, or the walk would meet
// its own copies; ImportJson checks this before it writes anything.
bool CopyFolder(const QString &from, const QString &to, TWritten &written, QString &reason)
{
    if (!written.MakeFolder(to)) {
        reason = Shown(to);
        return false;
    }
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            // A linked folder is passed over: it could lead back up the tree and make the
            // recursion endless.
            if (!entry.isSymLink() && !CopyFolder(entry.filePath(), target, written, reason))
                return false;
        } else {
            const TFileRead file = ReadRegularFile(entry.filePath(), kMaxPictureFileBytes);
            // A file that cannot be read, or is over the size limit, is left out and the copy goes
            // on. Only a failed write stops it.
            if (file.Status == TReadStatus::Ok && !written.WriteFile(target, file.Bytes, reason))
                return false;
        }
    }
    return true;
}

// Every file under the set by its name in lower case, for the pictures whose published path is
// wrong; links that lead out of the set are left out, and the walk ends after MaxImportSourceFiles.
QHash<QString, QStringList> FilesByName(const QString &root, const QString &canonicalRoot, bool &cut)
{
    QHash<QString, QStringList> files;
    // Without the FollowSymlinks flag the iterator does not enter linked folders, so only links to
    // files need the check below.
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    qsizetype seen = 0;
    cut = false;
    while (it.hasNext()) {
        it.next();
        // Every file met counts, including links then left out. A set of exactly
        // MaxImportSourceFiles files is walked whole; one more sets cut.
        if (++seen > MaxImportSourceFiles) {
            cut = true;
            break;
        }
        if (it.fileInfo().isSymLink() && !InsideSet(it.filePath(), canonicalRoot))
            continue;
        files[it.fileName().toLower()].append(it.filePath());
    }
    // The file system lists files in no set order. Sorting makes FindPicture's choice among files
    // of one name the same on each run.
    for (QStringList &paths : files)
        paths.sort();
    return files;
}

bool IsPlaceholder(const QString &image)
{
    // The folder and the last extension are ignored: "images/No_Image.jpg" is a placeholder. An
    // empty or blank path counts as one too.
    const QString name = QFileInfo(image).completeBaseName().toLower();
    return image.trimmed().isEmpty() || name == QLatin1String("no_image") || name == QLatin1String("noimage");
}

// The file a published picture path means: the path under the set as written, the path
// without its leading "tmp/" (where most of the published paths are wrong), else the only
// file of that name anywhere under the set (one under a folder of the same name first). A
// path out of the set, by "../" or by a link, is not followed.
QString FindPicture(const QString &root, const QString &canonicalRoot, const QString &image,
                    const QHash<QString, QStringList> &byName)
{
    // Cleaning folds inner "..", so "a/../../b" becomes "../b" and testing the start of the path
    // is enough to see that it leaves the set.
    QString path = QDir::cleanPath(QString(image).replace(u'\\', u'/'));
    while (path.startsWith(QLatin1String("./")))
        path.remove(0, 2);
    const bool inside = !path.startsWith(QLatin1String("../")) && path != QLatin1String("..")
        && !QDir::isAbsolutePath(path);
    if (inside) {
        // "tmp/img/7.jpg" is tried as img/7.jpg under the root only when tmp/img/7.jpg is not
        // there.
        QStringList candidates{root + QLatin1Char('/') + path};
        if (path.startsWith(QLatin1String("tmp/")))
            candidates << root + QLatin1Char('/') + path.mid(4);
        for (const QString &c : candidates)
            if (QFileInfo(c).isFile() && InsideSet(c, canonicalRoot))
                return c;
    }
    // A path that leads out of the set also gets here, but just its file name is used, and byName
    // holds only files of the set.
    const QStringList found = byName.value(QFileInfo(path).fileName().toLower());
    const QString folder = QFileInfo(path).dir().dirName();
    for (const QString &f : found)
        if (QFileInfo(f).dir().dirName() == folder)
            return f;
    // With several files of that name and none under a matching folder, the picture is given up as
    // missing, since a guess could show the wrong picture to a learner.
    return found.size() == 1 ? found.first() : QString();
}

// The ticket files in their order (by the number in the file name, then by name), counted and
// measured against the caps before any is read.
bool ListTickets(const QString &tickets, const QString &canonicalRoot, TLanguage language, QFileInfoList &files,
                 QString &error)
{
    qint64 bytes = 0;
    QDirIterator it(tickets, {QStringLiteral("*.json")}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QFileInfo file = it.fileInfo();
        // Tested before the file is added, so exactly ImportCaps::TicketFiles files pass and the
        // next one is refused.
        if (files.size() == ImportCaps::TicketFiles) {
            error = TooManyTicketFiles(language);
            return false;
        }
        if (!InsideSet(file.filePath(), canonicalRoot)) {
            error = Tr(language, QStringLiteral("%1 — ссылка за пределы набора «%2»: импорт по таким ссылкам не ходит"),
                       QStringLiteral("%1 is a link out of the set \"%2\": the importer does not follow such links"))
                        .arg(Shown(file.filePath()), Shown(canonicalRoot));
            return false;
        }
        bytes += file.size();
        if (bytes > ImportCaps::TicketBytes) {
            error = TicketFilesTooLarge(language);
            return false;
        }
        files << file;
    }
    // By number, "Билет 2.json" comes before "Билет 10.json", which order by name would reverse.
    // Files without a number take INT_MAX and go last. Names within one folder differ, so the
    // order is complete and does not depend on how the folder was listed.
    std::sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const int na = NumberIn(a.fileName()), nb = NumberIn(b.fileName());
        const int ka = na == 0 ? INT_MAX : na, kb = nb == 0 ? INT_MAX : nb;
        return ka != kb ? ka < kb : a.fileName() < b.fileName();
    });
    return true;
}

// A picture once converted: the question whose file holds it, and what was done to it.
struct TPictureDone {
    qint32 Id = 0;
    bool Scaled = false;
    bool OtherFormat = false;
    QString Unreadable; // why it could not be read; then Id is 0
};

// Question i of the set gets the file (i + 1).jpg, so the order of set.Questions must not change
// before this runs. Each question is counted on its own, also when it shares a picture with
// another.
bool WritePictures(const TImportOptions &options, const TMappedSet &set, const QString &root, const QString &canonicalRoot,
                   const QHash<QString, QStringList> &byName, TLanguage language, TWritten &written,
                   TImportReport &report, QString &error)
{
    const QString pictures = options.Output + QStringLiteral("/pictures");
    // A picture that several questions name is read and converted once.
    QHash<QString, TPictureDone> done;
    for (qsizetype i = 0; i < set.Questions.size(); ++i) {
        const TMappedQuestion &q = set.Questions[i];
        const QString where = QuestionPlace(language, q.Ticket, q.Number);
        if (IsPlaceholder(q.Image)) {
            ++report.NoPicture;
            continue;
        }
        ++report.PicturesNamed;
        // With pictures turned off, the report still tells how many questions name one.
        if (!options.Pictures)
            continue;
        const QString file = FindPicture(root, canonicalRoot, q.Image, byName);
        if (file.isEmpty()) {
            report.MissingPictures.append({where, Quoted(q.Image)});
            continue;
        }
        // The canonical path is the key, so that two spellings of a path, or a link and its
        // target, lead to one conversion.
        const QString key = QFileInfo(file).canonicalFilePath();
        auto it = done.constFind(key);
        QByteArray jpeg;
        if (it == done.constEnd()) {
            TPictureDone result;
            const TFileRead read = ReadRegularFile(file, kMaxPictureFileBytes);
            const TConvertedPicture picture = read.Status == TReadStatus::Ok ? ConvertPicture(read.Bytes) : TConvertedPicture();
            if (picture.Jpeg.isEmpty()) {
                result.Unreadable = Shown(file) + QStringLiteral(": ") + (read.Status == TReadStatus::Ok ? picture.Error : read.Reason);
            } else {
                // Noted before the file is written, which is sound because a failed write ends the
                // import at once: a later question cannot be sent to a file that is not there.
                result.Id = qint32(i + 1);
                result.Scaled = picture.Written != picture.Original;
                result.OtherFormat = picture.Format != "jpeg";
                jpeg = picture.Jpeg;
            }
            it = done.insert(key, result);
        } else if (it->Id > 0) {
            // The finished JPEG is read back from the bank instead of being kept in memory or
            // encoded again. If questions 3 and 8 name one picture, 3 converts it and writes
            // 3.jpg, and 8 copies those bytes into 8.jpg.
            const TFileRead again = ReadRegularFile(pictures + QStringLiteral("/%1.jpg").arg(it->Id), kMaxPictureFileBytes);
            jpeg = again.Bytes;
        }
        if (!it->Unreadable.isEmpty()) {
            report.UnreadablePictures.append({where, it->Unreadable});
            continue;
        }
        QString reason;
        // A picture that failed to convert has left the loop above, so an empty jpeg here means
        // that reading back an earlier file failed.
        if (jpeg.isEmpty() || !written.WriteFile(pictures + QStringLiteral("/%1.jpg").arg(i + 1), jpeg, reason)) {
            error = Tr(language, QStringLiteral("не удалось записать рисунок в «%1»: %2"), QStringLiteral("cannot write a picture into \"%1\": %2"))
                        .arg(Shown(pictures), reason);
            return false;
        }
        ++report.PicturesWritten;
        report.PicturesScaled += it->Scaled;
        report.PicturesFromOtherFormat += it->OtherFormat;
    }
    return true;
}

} // namespace

// Success shows in a non-empty Jpeg; otherwise Error tells why. A JPEG that already fits is
// encoded again as well, so what goes into the bank has one form.
TConvertedPicture ConvertPicture(const QByteArray &bytes)
{
    TConvertedPicture result;
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A photo's stored orientation is applied on reading, since the JPEG written below is made
    // from the pixels alone.
    reader.setAutoTransform(true);
    result.Format = reader.format().toLower();
    // The size comes from the header, so a huge picture is refused before memory is taken for its
    // pixels. The product is taken in 64 bits: 50000 × 50000 is 2500000000, more than an int
    // holds. A format that does not tell its size goes on to be read.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxImportPicturePixels) {
        result.Error = QStringLiteral("%1 × %2 px, more than %3 megapixels").arg(size.width()).arg(size.height()).arg(MaxImportPicturePixels >> 20);
        return result;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        result.Error = reader.errorString();
        return result;
    }
    // Taken before scaling; WritePictures compares it with Written to tell whether the picture was
    // made smaller.
    result.Original = image.size();
    // Only a picture larger than the box is touched, and small ones are not enlarged. One twice as
    // wide as the box and just as high comes out at the box's width and half its height.
    if (image.width() > TBankFolder::PictureBoxWidth || image.height() > TBankFolder::PictureBoxHeight)
        image = image.scaled(TBankFolder::PictureBoxWidth, TBankFolder::PictureBoxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // JPEG has no transparency: what is transparent shows the white of a page.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The block ends the painter before the writer reads the image it paints on.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QBuffer out(&result.Jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(flat)) {
        result.Error = writer.errorString();
        // A failed write may leave part of a file in the buffer, and callers take any bytes there
        // as success.
        result.Jpeg.clear();
        return result;
    }
    result.Written = flat.size();
    return result;
}

// Three places are tried in turn: the source itself when it holds a .json file, the standard
// folder below it, then the one other kind under questions/ that has tickets. Two or more such
// kinds give an empty result, as nothing says which is meant.
QString FindTicketsFolder(const QString &source)
{
    const QDir dir(source);
    QDirIterator json(source, {QStringLiteral("*.json")}, QDir::Files);
    if (dir.exists() && json.hasNext())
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

// The candidates depend on macros set at build time. The folder relative to the program is tried
// first, and an empty result means that none exists.
QString DefaultImagesDir(const QString &programDir)
{
    QStringList candidates;
#ifdef MAVO_IMAGES_FROM_PROGRAM
    // An empty program folder would turn the relative path into one from the root of the file
    // system.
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

// Until TWritten is made nothing is on disk and a failure simply returns; after that each failure
// must go through fail, or a half-written bank would stay behind.
bool ImportJson(const TImportOptions &options, TLanguage language, TImportReport &report, QString &error)
{
    report = TImportReport();
    const QString tickets = FindTicketsFolder(options.Source);
    if (tickets.isEmpty()) {
        error = Tr(language, QStringLiteral("в «%1» нет файлов билетов (*.json или questions/A_B/tickets/*.json)"),
                   QStringLiteral("no ticket files in \"%1\" (*.json or questions/A_B/tickets/*.json)"))
                    .arg(Shown(options.Source));
        return false;
    }
    const QFileInfo out(options.Output);
    // Hidden entries count as content. Starting from an empty folder means that no file of the
    // user's is overwritten and that Undo can restore what was there before.
    if (out.exists() && (!out.isDir() || !QDir(options.Output).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))) {
        error = Tr(language, QStringLiteral("«%1» уже есть и это не пустая папка: банк пишется в новую или пустую папку"),
                   QStringLiteral("\"%1\" exists and is not an empty folder: the bank is written into a new or empty folder"))
                    .arg(Shown(options.Output));
        return false;
    }
    // The set: the source, or the root above the standard folder of the tickets when the source
    // is that folder. Nothing is read through a link that leads out of it.
    const QString root = QFileInfo(tickets).absoluteFilePath().endsWith(QLatin1String("/questions/A_B/tickets"))
        ? QDir::cleanPath(QFileInfo(tickets).absoluteFilePath() + QStringLiteral("/../../.."))
        : options.Source;
    // Whether the source is /set or /set/questions/A_B/tickets, the root is /set, so pictures are
    // sought in the same places. Paths are built from root, while canonicalRoot serves the link
    // checks.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (!InsideSet(tickets, canonicalRoot)) {
        error = Tr(language, QStringLiteral("папка билетов %1 — ссылка за пределы набора «%2»: импорт по таким ссылкам не ходит"),
                   QStringLiteral("the folder of the tickets %1 is a link out of the set \"%2\": the importer does not follow such links"))
                    .arg(Shown(tickets), Shown(canonicalRoot));
        return false;
    }
    if (!options.ImagesDir.isEmpty()) {
        // Both are resolved first, so that one folder reached under two names is recognised even
        // while the bank folder does not exist.
        const QString images = ResolvedPath(options.ImagesDir), bank = ResolvedPath(options.Output);
        if (Within(images, bank) || Within(bank, images)) {
            error = Tr(language, QStringLiteral("папка images «%1» и папка банка «%2» — одна и та же или одна внутри другой: images/ скопировалась бы сама в себя"),
                       QStringLiteral("the images folder \"%1\" and the bank folder \"%2\" are one and the same or one inside the other: images/ would be copied into itself"))
                        .arg(Shown(options.ImagesDir), Shown(options.Output));
            return false;
        }
    }

    // Read and mapped whole before anything is written.
    QFileInfoList files;
    if (!ListTickets(tickets, canonicalRoot, language, files, error))
        return false;
    QVector<TTicketJson> json;
    qint64 bytes = 0;
    for (const QFileInfo &f : files) {
        // The limit is what earlier files have left of the total. It is applied again here because
        // a file may have grown since ListTickets measured it.
        const TFileRead file = ReadRegularFile(f.filePath(), ImportCaps::TicketBytes - bytes);
        if (file.Status == TReadStatus::TooLarge) {
            error = TicketFilesTooLarge(language);
            return false;
        }
        if (file.Status != TReadStatus::Ok) {
            error = Tr(language, QStringLiteral("%1: файл не читается: %2"), QStringLiteral("%1: cannot be read: %2"))
                        .arg(Shown(f.filePath()), file.Reason);
            return false;
        }
        bytes += file.Bytes.size();
        json.append({f.fileName(), file.Bytes, Shown(f.filePath())});
    }
    TMappedSet set;
    if (!MapTickets(json, language, set, report, error))
        return false;
    // The tickets' bytes are not needed once mapped, and the pictures still to come take memory of
    // their own.
    json.clear();
    // The walk over the whole set serves only FindPicture, so it is skipped when no pictures are
    // wanted.
    const QHash<QString, QStringList> byName =
        options.Pictures ? FilesByName(root, canonicalRoot, report.SourceFilesCut) : QHash<QString, QStringList>();

    // Written whole, or what was written is taken back.
    TWritten written(language);
    QString reason;
    const auto fail = [&](const QString &message) {
        error = message;
        report.Cleanup = written.Undo(options.Output, language);
        return false;
    };
    // Making pictures/ also makes the output folder and any missing folder above it, so the XML
    // has a place to go.
    if (!written.MakeFolder(options.Output + QStringLiteral("/pictures"))
        || !written.WriteFile(options.Output + QStringLiteral("/examdata.xml"), set.Xml, reason))
        return fail(Tr(language, QStringLiteral("не удалось записать банк в «%1»: %2"), QStringLiteral("cannot write the bank into \"%1\": %2"))
                        .arg(Shown(options.Output), reason));
    set.Xml.clear();
    if (!WritePictures(options, set, root, canonicalRoot, byName, language, written, report, error))
        return fail(error);
    // images/ is copied last, and the report names its source only once the copy is complete.
    if (!options.ImagesDir.isEmpty()) {
        if (!CopyFolder(options.ImagesDir, options.Output + QStringLiteral("/images"), written, reason))
            return fail(Tr(language, QStringLiteral("не удалось скопировать «%1» в банк: %2"), QStringLiteral("cannot copy \"%1\" into the bank: %2"))
                            .arg(Shown(options.ImagesDir), reason));
        report.ImagesFrom = options.ImagesDir;
    }
    return true;
}
