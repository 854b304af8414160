#pragma once
// Small helpers shared by the tests.

#include <QByteArray>
#include <QString>

namespace TestUtil {
// Encodes text as Windows-1251 bytes (the bank file's encoding).
QByteArray Cp1251(const QString &text);
// Path of a file under tests/fixtures.
QString Fixture(const QString &relative);
// Directory of the real question bank beside the repository, or an empty string when absent.
QString RealBankDir();
// Writes bytes to a file, creating its directory; false on error.
bool WriteFile(const QString &path, const QByteArray &bytes);
QByteArray ReadFile(const QString &path);
}

namespace TestUtil {
// A valid bank file (Windows-1251): `categories` categories and `cards` cards; question i
// (from 0) goes to category i % categories + 1 and card i / perCard + 1, its first answer is
// right, and every question has a comment "Пояснение <id>".
QByteArray BankXml(int questions, int categories, int cards, int perCard = 20);
}

#include "records/HistoryStore.h"

namespace TestUtil {
// A finished test with its tallies; its counts are the sums of the category tallies.
TResultRecord Record(qint32 status, double startedAt, const QVector<TResultItem> &categories,
                     const QVector<TResultItem> &cards = {});
// Stores one passed test in the data directory, so that a stored history exists.
void StoreOneTest(const QString &dir);
// Adds the tests to the store's memory, in order, as finished tests of this run.
void AddTests(THistoryStore &store, const QVector<TResultRecord> &tests);
}

#include <QObject>
#include <cstdio>
#include <cstdlib>

namespace TestUtil {
// The control of that object name in a window (its direct children first); a missing control
// ends the test program with its name.
template <typename T>
T *Child(const QObject *window, const QString &name)
{
    T *child = window ? window->findChild<T *>(name) : nullptr;
    if (!child) {
        std::fprintf(stderr, "no control %s in %s\n", qPrintable(name),
                     window ? qPrintable(window->objectName()) : "(no window)");
        std::abort();
    }
    return child;
}
template <typename T>
T *Child(const QObject *window, const char *name)
{
    return Child<T>(window, QString::fromLatin1(name));
}
// A control of a numbered row by its position from 0: ("qImage", 0) is qImage1.
template <typename T>
T *Child(const QObject *window, const char *row, int index)
{
    return Child<T>(window, QString::fromLatin1(row) + QString::number(index + 1));
}
}
