// The import's report: what was written and converted, the check of the written bank, and the
// last line that sums it up.

#include "banktool/JsonImport.h"

#include <QDir>

namespace {

// A line of the import's output: longer ones (a finding that quotes a huge name) are cut.
constexpr qsizetype kMaxLineChars = 300;

// A combining mark is shown on a dotted circle, as it would be on its letter.
bool IsMarkForShow(char32_t c)
{
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
}

// The result is at most 300 UTF-16 units long, the ellipsis included: a longer line keeps 299
// units or fewer and gets the ellipsis as its last one.
QString CutLine(const QString &line)
{
    if (line.size() <= kMaxLineChars)
        return line;
    qsizetype cut = kMaxLineChars - 1;
    // A character beyond U+FFFF takes two units. When the last unit kept would be the first half
    // of such a pair, it goes too, leaving 298 units and the ellipsis, so that no broken character
    // is printed.
    if (line[cut - 1].isHighSurrogate())
        --cut;
    return line.left(cut) + QStringLiteral("…");
}

} // namespace

// The totals and the line on replaced characters are written even when the numbers are zero. The
// lists of notes appear only when they hold something, each under its own heading, in the order
// not found, unreadable, changed.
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
    // This comes before the list of pictures not found because it may explain it: a picture beyond
    // the files searched by name is reported as not found too.
    if (r.SourceFilesCut)
        lines << (ru ? QStringLiteral("Рисунки по имени искались только среди %1 файлов источника: в нём их больше.")
                     : QStringLiteral("Pictures were looked for by name among %1 files of the source only: it holds more."))
                     .arg(MaxImportSourceFiles);
    // Long lists are cut: a set without its pictures misses hundreds.
    const auto more = [&](qsizetype n) {
        // The argument is the full length of the list, and the cap is subtracted here. Call it
        // only for a list longer than the cap, or the number shown would be zero or negative.
        lines << (ru ? QStringLiteral("  … и ещё %1") : QStringLiteral("  … and %1 more")).arg(n - ImportCaps::ListedLines);
    };
    // Place and message go in with one arg call, which fills both places in a single pass. A
    // percent sign in a quoted file name is therefore not taken for a place to fill.
    const auto list = [&](const QVector<TImportNote> &notes) {
        for (qsizetype i = 0; i < notes.size() && i < ImportCaps::ListedLines; ++i)
            lines << CutLine(QStringLiteral("  %1: %2").arg(notes[i].Where, notes[i].Message));
        if (notes.size() > ImportCaps::ListedLines)
            more(notes.size());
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
        list(r.Changes);
    }
    // The sum counts occurrences, not different characters, and covers the entries beyond the cap
    // as well: one character met 3 times and another met twice give 5.
    qint64 mapped = 0;
    for (const TMappedCharacter &m : r.Characters)
        mapped += m.Count;
    lines << (ru ? QStringLiteral("Символов, которых нет в Windows-1251, заменено: %1.")
                 : QStringLiteral("Characters that Windows-1251 lacks, replaced: %1."))
                 .arg(mapped);
    for (qsizetype i = 0; i < r.Characters.size() && i < ImportCaps::ListedLines; ++i) {
        const TMappedCharacter &m = r.Characters[i];
        // The character is a UTF-32 value, so one above U+FFFF becomes two UTF-16 units in the
        // shown text.
        const QString shown = QString::fromUcs4(&m.Character, 1);
        // The empty replacement is tested first, because a dropped character has nothing to quote
        // whatever its Equivalent flag says. The flag then tells a near replacement from the bare
        // question mark.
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
    if (r.Characters.size() > ImportCaps::ListedLines)
        more(r.Characters.size());
    // This line holds a path taken from the options, which can be long, so it is cut like the
    // notes.
    lines << CutLine(r.ImagesFrom.isEmpty()
                         ? (ru ? QStringLiteral("Папка images/ не скопирована: тренажёр покажет свои встроенные картинки (её можно указать: --images ПАПКА).")
                               : QStringLiteral("images/ not copied: the trainer shows its built-in pictures (name one with --images DIR)."))
                         : (ru ? QStringLiteral("Папка images/ скопирована из %1.") : QStringLiteral("images/ copied from %1."))
                               .arg(QDir::toNativeSeparators(r.ImagesFrom)));
    return lines;
}

// Findings come first, up to the cap, then a pointer to the command that lists the rest, and last
// the closing line of the ordinary check report.
QStringList ImportCheckLines(const TCheckResult &check, const QString &output, TLanguage language)
{
    QStringList lines;
    for (qsizetype i = 0; i < check.Findings.size() && i < ImportCaps::ListedLines; ++i)
        lines << CutLine(FindingLine(check.Findings[i], language));
    // The count is filled in before the path. In the other order, a percent sign and digit in the
    // path could be taken for the place of the count.
    if (check.Findings.size() > ImportCaps::ListedLines)
        lines << Tr(language, QStringLiteral("… и ещё %1 (все: mavoexam-bank check %2)"), QStringLiteral("… and %1 more (all of them: mavoexam-bank check %2)"))
                     .arg(check.Findings.size() - ImportCaps::ListedLines)
                     .arg(QDir::toNativeSeparators(output));
    // The whole check report is built, but just its last line is used, since the findings are
    // already listed above. The test for an empty list is needed because last() must not be called
    // on one.
    const QStringList all = CheckReportLines(check, language);
    if (!all.isEmpty())
        lines << CutLine(all.last());
    return lines;
}

// Collects what the bank lacks into one sentence. Anything lacking sets Status to 1; otherwise
// Status keeps the value it has by default.
TImportVerdict ImportVerdict(const TImportReport &report, const TCheckResult &check, bool pictures, TLanguage language)
{
    const bool ru = language == TLanguage::Russian;
    QStringList lacks;
    const qsizetype missing = report.MissingPictures.size(), unreadable = report.UnreadablePictures.size();
    // Both lists and PicturesNamed count questions, not files, so the numbers fit together. With
    // 40 named, 3 not found and 1 unreadable the text is "without 4 of the 40 pictures the data
    // names: 3 not found, 1 unreadable".
    if (missing + unreadable > 0) {
        QStringList why;
        if (missing > 0)
            why << (ru ? QStringLiteral("%1 не найдены") : QStringLiteral("%1 not found")).arg(missing);
        if (unreadable > 0)
            why << (ru ? QStringLiteral("%1 не читаются") : QStringLiteral("%1 unreadable")).arg(unreadable);
        lacks << (ru ? QStringLiteral("без %1 из %2 рисунков, названных в данных: %3")
                     : QStringLiteral("without %1 of the %2 pictures the data names: %3"))
                     .arg(missing + unreadable)
                     .arg(report.PicturesNamed)
                     .arg(why.join(QStringLiteral(", ")));
    }
    // A folder that the check could not read counts as one error, so the verdict cannot call such
    // a bank whole.
    const qint32 errors = check.FolderReadable ? check.Count(TSeverity::Error) : 1;
    if (errors > 0)
        lacks << (ru ? QStringLiteral("проверка нашла в нём ошибок: %1") : QStringLiteral("its check found errors: %1")).arg(errors);
    TImportVerdict verdict;
    if (!lacks.isEmpty()) {
        verdict.Status = 1;
        verdict.Line = (ru ? QStringLiteral("Итог: банк записан, но %1.") : QStringLiteral("Result: the bank is written, but %1."))
                           .arg(lacks.join(QStringLiteral("; ")));
    } else {
        // With pictures switched off, WritePictures notes none as not found or unreadable, so this
        // line has to say that they were left out by choice.
        verdict.Line = pictures ? (ru ? QStringLiteral("Итог: банк записан целиком.") : QStringLiteral("Result: the bank is written whole."))
                                : (ru ? QStringLiteral("Итог: банк записан целиком, без рисунков (--no-pictures).")
                                      : QStringLiteral("Result: the bank is written whole, without pictures (--no-pictures)."));
    }
    return verdict;
}
