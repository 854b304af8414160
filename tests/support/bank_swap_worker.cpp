// Stands in for mavoexam-bank stopped in the middle of an update: swaps the folder FRESH into
// the place of TARGET as the update does, and is killed (SIGKILL, as by a power cut or kill -9)
// right after the step named.
// Usage: bank_swap_worker FRESH TARGET STEP exchange|renames
// STEP: exchanged, aside, in, removed. Exit status 3 when the swap failed before the step.

#include "banktool/BankUpdate.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: bank_swap_worker FRESH TARGET STEP exchange|renames\n");
        return 2;
    }
    const QHash<QString, TSwapStep> steps{{QStringLiteral("exchanged"), TSwapStep::Exchanged},
                                          {QStringLiteral("aside"), TSwapStep::MovedAside},
                                          {QStringLiteral("in"), TSwapStep::MovedIn},
                                          {QStringLiteral("removed"), TSwapStep::OldRemoved}};
    if (!steps.contains(args[3]))
        return 2;
    const TSwapStep stop = steps.value(args[3]);
    TSwapSeam seam;
    seam.Exchange = args[4] == QLatin1String("exchange");
    seam.After = [stop](TSwapStep step) {
        if (step != stop)
            return;
#ifdef SIGKILL
        std::raise(SIGKILL);
#else
        // Windows: ended at once, nothing cleaned up, with the status a kill -9 gives on Unix.
        std::_Exit(137);
#endif
    };
    QString error;
    if (!SwapIn(args[1], args[2], error, seam)) {
        std::fprintf(stderr, "bank_swap_worker: %s\n", qPrintable(error));
        return 3;
    }
    return 0;
}
