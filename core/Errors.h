#pragma once
// Errors raised by the program's operations (file open, number conversion, history I/O).
// They are caught only at the boundary of an event handler or of window creation and shown
// in the standard error box.

#include <QByteArray>
#include <QString>
#include <exception>

class TMavoError : public std::exception {
public:
    explicit TMavoError(QString message);
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The text of the standard error box for an error message: a full stop is appended when the
// message is not empty and its last character comes after "." in character-code order.
QString ErrorBoxText(const QString &message);
