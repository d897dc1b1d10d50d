#pragma once

// The windows' pictures, from the program's resources.

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace orvanta {

// A button or window picture drawn transparent: the colour of its bottom-left pixel
// marks the pixels that let the background show through.
QPixmap TransparentPicture(const QString& ResourcePath);

// The program's icon in its 16 x 16 and 32 x 32 forms.
QIcon ProgramIcon();

} // namespace orvanta
