#pragma once
// A whole program for widget tests: a temporary bank folder with a bank, a temporary history
// directory, scripted boxes, and the four screens created as at start-up.

#include "app/Application.h"
#include "support/ScriptedBoxes.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

class TAppFixture {
public:
    // bank: the content of examdata.xml (none when null).
    explicit TAppFixture(const QByteArray &bank = QByteArray());
    ~TAppFixture();

    // Creates the screens and shows the start screen.
    void Start();
    QString WorkDir() const { return m_work.path(); }
    QString HistoryDir() const { return m_work.path() + QStringLiteral("/MavoData"); }
    // The one visible screen's object name, or a list of them when more than one is visible.
    QString Visible() const;

    TScriptedBoxes Boxes;
    std::unique_ptr<TMavoApp> App;

private:
    QTemporaryDir m_work;
};

class TTestingForm;
// From the start screen (started when it is not yet) through the selection screen into a test
// over every item: the exam mode when exam, with the countdown when timed, without the
// explanations unless comments.
TTestingForm *StartTest(TAppFixture &f, bool exam, bool timed = false, bool comments = true);
