#pragma once
// What the benchmarks share: the figures of a series of runs, their printing, the anchor of
// showing one question (decoding its JPEG, file read included), and the program's set-up on
// the offscreen platform.

#include "core/Boxes.h"
#include "ui/Skin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Bench {

// Boxes that answer nothing and show nothing: a benchmark measures the screens, not a dialog.
class TSilentBoxes : public IBoxes {
public:
    int AskYesNo(const QString &) override { return mrCancel; }
    void ShowMessage(const QString &) override {}
    void ShowError(const QString &) override {}
};

struct TStats {
    double median = 0, min = 0, max = 0;
};

inline TStats Stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return TStats{v[v.size() / 2], v.front(), v.back()};
}

inline void Print(const char *what, const TStats &s, int runs)
{
    std::printf("  %-52s median %7.3f ms   min %7.3f   max %7.3f   (%d runs)\n", what, s.median, s.min, s.max, runs);
}

// Decoding a question's picture alone with QImageReader, file read included.
inline double DecodeMs(const QString &path)
{
    QElapsedTimer t;
    t.start();
    QImageReader reader(path);
    const QImage image = reader.read();
    const double ms = t.nsecsElapsed() / 1e6;
    if (image.isNull())
        std::printf("cannot decode %s\n", qPrintable(path));
    return ms;
}

// The offscreen platform unless another is asked for.
inline void ChooseOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The real question bank beside the repository (../shared/data/real-bank); empty, after saying
// so, when it is not there.
inline QString RealBank()
{
    const QString real = QStringLiteral(MAVO_SHARED_DATA "/real-bank");
    if (!QFileInfo::exists(real + QStringLiteral("/examdata.xml"))) {
        std::printf("the real question bank is not at %s: nothing to measure\n", qPrintable(real));
        return QString();
    }
    return real;
}

} // namespace Bench
