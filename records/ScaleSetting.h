#pragma once
// «Крупнее»: the size of every window of the program as a whole, 100, 125 or 150 per cent, kept
// in the study file of the computer account's own data folder (a school's learners share it:
// it is read before anyone logs in). It takes effect at the next start, through Qt's scale
// factor set before the application object is made; at 100 % nothing is set at all.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QVector>

namespace ScaleSetting {

inline const QVector<int> Choices{100, 125, 150};
constexpr int Default = 100;
inline const char Variable[] = "QT_SCALE_FACTOR";

// The per cent kept in dataDir's study file; Default when none, or not one of Choices.
int Read(const QString &dataDir);
// Keeps it; false when it cannot be kept or is not one of Choices.
bool Write(const QString &dataDir, int percent);
// «100 %», «125 %»
QString Text(int percent);

// What QT_SCALE_FACTOR should be set to for a start with this setting, given the variable as the
// environment already has it (empty when unset): nothing (an empty array) at 100 %, and nothing
// when the environment sets it already, which stands.
QByteArray FactorFor(int percent, const QByteArray &environment);

// The size this start runs with, in per cent, by the variable as the environment had it.
int InEffect(const QByteArray &environment);

// Whether a window of size window at 100 % fits room at percent, room measured in the pixels of
// a start at percentNow (Qt's pixels, which also take the system's own scaling). 100 % always
// does: it is the size the windows were made for.
bool Fits(int percent, int percentNow, const QSize &window, const QSize &room);

} // namespace ScaleSetting
