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

#include "history/mavoHistory.h"

namespace TestUtil {
// A finished test with its tallies; its counts are the sums of the category tallies.
TResultRecord Record(qint32 status, double startedAt, const QVector<TResultItem> &categories,
                     const QVector<TResultItem> &cards = {});
// Stores one passed test in the data directory, so that a stored history exists.
void StoreOneTest(const QString &dir);
}
