#pragma once
// import-json --update: a bank folder brought up to a new release of the published set. The
// new bank is imported into a folder of its own beside the old one and swapped in only when it
// checks clean; what changed is told by ticket and place.

#include "banktool/Language.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

struct TBankChange {
    enum class TKind { Added, Removed, Text, Picture };
    TKind Kind = TKind::Added;
    qint32 Card = 0;  // the ticket's number (its 1-based place in the cards' list)
    qint32 Place = 0; // 1-based place in the ticket
};

struct TBankDiff {
    QVector<TBankChange> Changes; // by ticket and place
    qint32 Unchanged = 0;
    qint32 Count(TBankChange::TKind kind) const;
};

// Compares two bank folders question by question at each ticket and place: a question there in
// one and not the other is added or removed; one whose text, answers or right answer differ has
// its text changed; one whose picture's bytes differ (or that gained or lost one) its picture.
// False, with error set, when either bank cannot be read.
bool CompareBanks(const QString &oldDir, const QString &newDir, TBankDiff &diff, QString &error);

// What changed, as lines for the terminal: the counts, then each change (up to the listed lines
// of the import's report), and how many questions' recorded answers stay behind: a learner's
// answers follow a question by its texts and picture, so they go on counting for every question
// that did not change, and stay with the old version of one that did.
QStringList DiffLines(const TBankDiff &diff, TLanguage language);

// The steps of a swap, each taken whole: in one step where the system can swap two folders
// (RENAME_EXCHANGE), else in two renames with the old bank aside between them.
enum class TSwapStep {
    Exchanged,  // target holds the new bank, fresh's name the old one
    MovedAside, // (two renames) the old bank is aside, nothing holds target's name
    MovedIn,    // (two renames) target holds the new bank, the old one is aside
    OldRemoved, // the old bank is removed
};
// What a test may ask of a swap: the two renames even where one step would do, and a look (or
// a stop of the program) after each step.
struct TSwapSeam {
    bool Exchange = true;
    std::function<void(TSwapStep)> After;
};

// Puts the folder fresh in the place of target, which must be a folder itself (not a link to
// one: the caller updates the folder a link names). Both must be on one file system (fresh is
// made beside target). In one step where the system can, so that target's name holds a whole
// bank, the old or the new, at every instant; else target is moved aside and fresh renamed to
// it (an interruption between the two is put right by RecoverSwap). Then the old bank is
// removed. On a failure the old bank stays or is put back; false with error set.
bool SwapIn(const QString &fresh, const QString &target, QString &error, const TSwapSeam &seam = {});

// The bank of an update that was stopped between its two renames: when nothing holds target's
// name and the old bank waits aside, it is put back; restored names the folder it came from.
// False, with restored empty, when there was nothing to put right.
bool RecoverSwap(const QString &target, QString &restored);

// A new folder's name beside target for the update to write into: target's name with
// ".update-" and a random part; it does not exist.
QString UpdateFolder(const QString &target);
