#pragma once
// The bank folder: examdata.xml, pictures/<Id>.jpg and images/ (the strip and status pictures),
// and the limits of what the screens show of a bank. Made once at start-up (the folder given
// with --bank, else the working directory) and passed to everything that reads the bank.

#include <QString>
#include <QtGlobal>

class TBankFolder {
public:
    // The bank's limits, as the screens are laid out for them.
    // Questions in a test: a knowledge check draws this many, an exam's card needs as many.
    static constexpr qint32 TestQuestions = 20;
    // Answers a question can offer: the testing screen has five answer bars.
    static constexpr int ShownAnswers = 5;
    // The picture box of the testing screen; pictures are scaled into it.
    static constexpr int PictureBoxWidth = 460;
    static constexpr int PictureBoxHeight = 176;
    // The largest picture file that is read (a question's picture is a few dozen kilobytes): a
    // larger one counts as no picture.
    static constexpr qint64 MaxPictureFileBytes = qint64(32) * 1024 * 1024;
    // Texts are cut to what a screen can ever show, so that no text, however long, costs more
    // than a moment to lay out: the question box holds a few hundred characters even at its
    // smallest font, the answer bars a few lines each, the explanation box a long paragraph.
    // How the screen fits the texts it shows: bank/TextFit.h.
    static constexpr qsizetype MaxShownQuestionChars = 2000;
    static constexpr qsizetype MaxShownOptionChars = 500;
    static constexpr qsizetype MaxShownCommentChars = 5000;

    // dir: the folder, as an absolute path.
    explicit TBankFolder(QString dir);
    // The process's working directory at the time of the call.
    static TBankFolder WorkingDirectory();

    const QString &Path() const { return m_dir; }
    // <dir>/examdata.xml
    QString BankFile() const;
    // <dir>/pictures/<id>.jpg, whether or not the file is there.
    QString PictureFile(qint32 questionId) const;
    // <dir>/images/<relative>
    QString ImageFile(const QString &relative) const;

private:
    QString m_dir;
};

// The text itself when it has at most maxChars characters; otherwise its first maxChars
// characters (never half of a surrogate pair) and "…".
QString ShownText(const QString &text, qsizetype maxChars);
