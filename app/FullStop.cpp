/*
 * Adds a closing full stop to a message under two rules, one in web::takesFullStop and one written
 * out here.
 */
#include "FullStop.h"

#include "FullStopRule.h"

QString withFullStop(const QString& message) {
    // The empty test comes first because back() needs a character.
    if (message.isEmpty() || !web::takesFullStop(message.back().unicode()))
        return message;
    return message + QLatin1Char('.');
}

QString withStartupFullStop(const QString& message) {
    if (message.isEmpty() || message.endsWith(QLatin1Char('.')))
        return message;
    return message + QLatin1Char('.');
}
