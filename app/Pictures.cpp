/*
 * Loads pictures from the program's resources; one that cannot be read gives a null pixmap.
 */
#include "Pictures.h"

#include <QBitmap>
#include <QColor>
#include <QImage>

namespace orvanta {

QPixmap TransparentPicture(const QString& ResourcePath)
{
    const QImage Image(ResourcePath);
    if (Image.isNull())
        return {};
    QPixmap Picture = QPixmap::fromImage(Image);
    // Rows count down from the top, so a 16 x 16 picture takes its key from (0, 15).
    const QColor Key = Image.pixelColor(0, Image.height() - 1);
    Picture.setMask(Picture.createMaskFromColor(Key, Qt::MaskInColor));
    return Picture;
}

QIcon ProgramIcon()
{
    QIcon Icon;
    Icon.addFile(":/pictures/icon16.png", QSize(16, 16));
    Icon.addFile(":/pictures/icon32.png", QSize(32, 32));
    return Icon;
}

} // namespace orvanta
