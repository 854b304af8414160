#include "bank/BankFolder.h"

#include <QDir>

TBankFolder::TBankFolder(QString dir) : m_dir(std::move(dir)) {}

TBankFolder TBankFolder::WorkingDirectory()
{
    return TBankFolder(QDir::currentPath());
}

QString TBankFolder::BankFile() const
{
    return m_dir + QStringLiteral("/examdata.xml");
}

QString TBankFolder::PictureFile(qint32 questionId) const
{
    return m_dir + QStringLiteral("/pictures/") + QString::number(questionId) + QStringLiteral(".jpg");
}

QString TBankFolder::ImageFile(const QString &relative) const
{
    return m_dir + QStringLiteral("/images/") + relative;
}

QString ShownText(const QString &text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    qsizetype cut = maxChars;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}
