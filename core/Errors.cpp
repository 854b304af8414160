/*
 * Keeps an error's text and punctuates it for the error box.
 */
#include "core/Errors.h"

// m_message is declared before m_utf8, so the conversion reads the text already moved in.
TMavoError::TMavoError(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{
}

QString ErrorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}
