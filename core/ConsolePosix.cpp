/*
 * Converts between QString and the locale's 8-bit encoding in both directions; printed text gets
 * no added line break, and the note is empty here.
 */
#include "core/Console.h"

#include <QByteArray>

namespace Console {

void Print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

QString OutputNote(bool)
{
    return {};
}

QStringList Arguments(int argc, char **argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

} // namespace Console
