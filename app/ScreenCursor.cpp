/*
 * Keeps Qt's stack of override cursors at one entry by replacing the top shape instead of pushing
 * another.
 */
#include "ScreenCursor.h"

#include <QApplication>
#include <QCursor>

namespace orvanta {

void SetScreenCursor(Qt::CursorShape Shape)
{
    if (QApplication::overrideCursor() != nullptr)
        QApplication::changeOverrideCursor(QCursor(Shape));
    else
        QApplication::setOverrideCursor(QCursor(Shape));
}

void SetDefaultScreenCursor()
{
    // Empties the whole stack, entries pushed elsewhere included.
    while (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
}

} // namespace orvanta
