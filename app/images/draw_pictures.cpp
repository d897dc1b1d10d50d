// Draws the pictures of the two windows and the program icons into the folder given as
// the only argument. The PNGs it writes are committed beside this file; run it again
// (scripts/draw_pictures.sh) after changing a drawing.
//
// Button pictures follow the old bitmap convention the windows rely on: no alpha
// channel, the bottom-left pixel's colour marks the transparent area (magenta in the
// true-colour pictures, white in the 16-colour logo and the product picture). The
// program icons carry a real alpha channel, as desktops expect.

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVector>

#include <cstdio>
#include <map>

namespace {

const QRgb kKey = qRgb(255, 0, 255); // magenta: transparent in the true-colour buttons

// The sixteen colours of the 16-colour pictures.
const QVector<QRgb> kSixteen{qRgb(0, 0, 0), qRgb(128, 0, 0), qRgb(0, 128, 0), qRgb(128, 128, 0), qRgb(0, 0, 128),
    qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192), qRgb(128, 128, 128), qRgb(255, 0, 0),
    qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 255, 255),
    qRgb(255, 255, 255)};

// A picture given as rows of characters, one character a pixel.
QImage FromRows(const QStringList& Rows, const std::map<QChar, QRgb>& Colours)
{
    QImage Image(static_cast<int>(Rows.first().size()), static_cast<int>(Rows.size()), QImage::Format_ARGB32);
    for (int Y = 0; Y < Image.height(); ++Y) {
        if (Rows[Y].size() != Image.width())
            qFatal("row %d has the wrong width", Y);
        for (int X = 0; X < Image.width(); ++X)
            Image.setPixel(X, Y, Colours.at(Rows[Y][X]));
    }
    return Image;
}

// An open folder with an arrow coming out of it, 16 x 16, on magenta.
QImage OpenFolder()
{
    return FromRows(
        {
            "................",
            "..........kkk...",
            ".........k...k..",
            "........k....k..",
            "........k..kkkkk",
            ".kkk........kkk.",
            "kyyyk........k..",
            "kyyyykkkkkkk....",
            "kyyyyyyyyyyk....",
            "kyyykkkkkkkkkkk.",
            "kyykwwwwwwwwwwk.",
            "kykwwwwwwwwwwk..",
            "kykwwwwwwwwwwk..",
            "kkwwwwwwwwwwk...",
            "kkkkkkkkkkkkk...",
            "................",
        },
        {{'.', kKey}, {'k', qRgb(0, 0, 0)}, {'y', qRgb(128, 128, 0)}, {'w', qRgb(255, 255, 0)}});
}

// A pocket calculator, 21 x 32, on magenta.
QImage Calculator()
{
    QImage Image(21, 32, QImage::Format_RGB32);
    Image.fill(kKey);
    QPainter P(&Image);
    auto Box = [&P](int X, int Y, int W, int H, QColor Fill) { P.fillRect(X, Y, W, H, Fill); };

    Box(1, 0, 19, 32, QColor(0, 0, 0));       // case outline
    Box(2, 1, 17, 30, QColor(96, 104, 120));  // case
    Box(2, 1, 17, 1, QColor(150, 158, 176));  // light top edge
    Box(2, 1, 1, 30, QColor(150, 158, 176));  // light left edge
    Box(3, 3, 15, 7, QColor(20, 24, 20));     // display frame
    Box(4, 4, 13, 5, QColor(150, 200, 140));  // display
    for (int D = 0; D < 3; ++D) // three digits on the display
        Box(8 + 3 * D, 5, 2, 3, QColor(40, 60, 40));

    // Four columns of keys in five rows; the last column is the operators.
    for (int Row = 0; Row < 5; ++Row) {
        for (int Col = 0; Col < 4; ++Col) {
            const int X = 3 + 4 * Col;
            const int Y = 12 + 4 * Row;
            QColor Face = Col == 3 ? QColor(220, 130, 40) : QColor(230, 230, 230);
            if (Row == 0 && Col == 0)
                Face = QColor(210, 40, 40); // clear
            Box(X, Y, 3, 3, Face);
            Box(X, Y + 2, 3, 1, Face.darker(160)); // key shadow
        }
    }
    return Image;
}

// The information logo: a white "i" on a blue disc, 32 x 32, 16 colours, on white.
QImage Logo()
{
    QImage Image(32, 32, QImage::Format_RGB32);
    Image.fill(Qt::white);
    QPainter P(&Image); // no antialiasing: the picture keeps to the sixteen colours
    P.setPen(QColor(0, 0, 128));
    P.setBrush(QColor(0, 0, 255));
    P.drawEllipse(1, 1, 29, 29);
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(0, 0, 128));
    P.drawEllipse(4, 19, 24, 11); // shade on the lower half
    P.setBrush(QColor(0, 0, 255));
    P.drawEllipse(3, 2, 25, 25);
    P.fillRect(14, 6, 4, 4, Qt::white);   // dot
    P.fillRect(12, 12, 6, 2, Qt::white);  // stem with its serifs
    P.fillRect(14, 12, 4, 12, Qt::white);
    P.fillRect(12, 23, 8, 2, Qt::white);
    P.fillRect(18, 7, 1, 3, QColor(192, 192, 192));
    P.fillRect(18, 13, 1, 11, QColor(192, 192, 192));
    P.end();
    return Image.convertToFormat(QImage::Format_Indexed8, kSixteen, Qt::ThresholdDither | Qt::AvoidDither);
}

// A sheet of paper whose line of hexadecimal digits is read through a magnifying
// glass: 186 x 156, true colour, on white.
QImage Product()
{
    QImage Image(186, 156, QImage::Format_RGB32);
    Image.fill(Qt::white);
    QPainter P(&Image);
    P.setRenderHint(QPainter::Antialiasing);

    // The sheet, with a soft shadow and a folded corner.
    const QPolygonF Sheet{{22, 8}, {112, 8}, {136, 32}, {136, 146}, {22, 146}};
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(0, 0, 0, 40));
    P.drawPolygon(Sheet.translated(4, 4));
    P.setBrush(QColor(250, 250, 246));
    P.setPen(QPen(QColor(110, 110, 120), 1.5));
    P.drawPolygon(Sheet);
    P.setBrush(QColor(214, 214, 220));
    P.drawPolygon(QPolygonF{{112, 8}, {112, 32}, {136, 32}});

    // Lines of text.
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(170, 175, 190));
    const int Lengths[] = {70, 88, 80, 92, 60};
    for (int I = 0; I < 5; ++I)
        P.drawRoundedRect(QRectF(32, 22 + 11 * I, Lengths[I], 4), 2, 2);

    // The digest strip: green digits on black, like the window's result field.
    P.setBrush(QColor(0, 0, 0));
    P.drawRect(QRectF(30, 86, 98, 16));
    P.setBrush(QColor(0, 255, 0));
    for (int I = 0; I < 12; ++I)
        P.drawRect(QRectF(34 + 8 * I, 90, 5, 8));
    P.setBrush(QColor(170, 175, 190));
    for (int I = 0; I < 2; ++I)
        P.drawRoundedRect(QRectF(32, 112 + 11 * I, I == 0 ? 86 : 54, 4), 2, 2);

    // The magnifying glass over the strip.
    const QPointF Centre(120, 96);
    const double Radius = 32;
    QRadialGradient Glass(Centre - QPointF(10, 10), Radius * 1.4);
    Glass.setColorAt(0, QColor(220, 240, 255, 90));
    Glass.setColorAt(1, QColor(120, 170, 220, 110));
    P.setBrush(Glass);
    P.setPen(Qt::NoPen);
    P.drawEllipse(Centre, Radius, Radius);
    // What the lens shows: the digits, twice as large.
    P.save();
    QPainterPath Lens;
    Lens.addEllipse(Centre, Radius - 3, Radius - 3);
    P.setClipPath(Lens);
    P.setBrush(QColor(0, 0, 0));
    P.drawRect(QRectF(80, 82, 90, 28));
    P.setBrush(QColor(0, 255, 0));
    for (int I = 0; I < 6; ++I)
        P.drawRect(QRectF(92 + 16 * I, 88, 10, 16));
    P.restore();
    P.setBrush(Qt::NoBrush);
    P.setPen(QPen(QColor(60, 64, 76), 6));
    P.drawEllipse(Centre, Radius, Radius);
    P.setPen(QPen(QColor(150, 156, 170), 2));
    P.drawArc(QRectF(Centre.x() - Radius + 3, Centre.y() - Radius + 3, 2 * Radius - 6, 2 * Radius - 6), 100 * 16, 70 * 16);
    // Handle.
    P.setPen(QPen(QColor(60, 64, 76), 12, Qt::SolidLine, Qt::RoundCap));
    P.drawLine(QPointF(143, 119), QPointF(172, 146));
    P.setPen(QPen(QColor(120, 80, 40), 8, Qt::SolidLine, Qt::RoundCap));
    P.drawLine(QPointF(150, 126), QPointF(171, 145));
    P.end();
    return Image;
}

// The program icon: a sheet with a line of green digits on black. Size 16 and 32 keep
// to the sixteen colours; the large one is drawn smooth.
QImage Icon(int Size)
{
    QImage Image(Size, Size, QImage::Format_ARGB32);
    Image.fill(Qt::transparent);
    QPainter P(&Image);
    const bool Smooth = Size > 32;
    P.setRenderHint(QPainter::Antialiasing, Smooth);
    const double U = Size / 16.0; // drawn on a 16-unit grid

    auto R = [U](double X, double Y, double W, double H) { return QRectF(X * U, Y * U, W * U, H * U); };
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(0, 0, 0));
    P.drawPolygon(QPolygonF{{2 * U, 0}, {11 * U, 0}, {14 * U, 3 * U}, {14 * U, 16 * U}, {2 * U, 16 * U}});
    P.setBrush(QColor(255, 255, 255));
    const double B = Size >= 32 ? 1 : 1.0 / U; // one pixel of outline at every size up to 32
    P.drawPolygon(QPolygonF{{2 * U + B, B}, {11 * U - B, B}, {11 * U - B, 3 * U + B}, {14 * U - B, 3 * U + B},
        {14 * U - B, 16 * U - B}, {2 * U + B, 16 * U - B}});
    P.setBrush(QColor(192, 192, 192));
    P.drawPolygon(QPolygonF{{11 * U, B}, {11 * U, 3 * U}, {14 * U - B, 3 * U}});
    P.setBrush(QColor(128, 128, 128));
    P.drawRect(R(4, 4, 5, 1));
    P.drawRect(R(4, 6, 7, 1));
    P.setBrush(QColor(0, 0, 0));
    P.drawRect(R(0, 9, 16, 5));
    P.setBrush(QColor(0, 255, 0));
    for (int I = 0; I < 5; ++I)
        P.drawRect(R(1 + 3 * I, 10, 2, 3));
    P.end();
    if (Smooth)
        return Image;
    QVector<QRgb> Table = kSixteen;
    Table.append(qRgba(0, 0, 0, 0));
    return Image.convertToFormat(QImage::Format_Indexed8, Table, Qt::ThresholdDither | Qt::AvoidDither);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication App(argc, argv);
    const QStringList Args = QGuiApplication::arguments();
    if (Args.size() != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const QString Dir = Args[1] + '/';
    const std::pair<const char*, QImage> Pictures[] = {
        {"open.png", OpenFolder().convertToFormat(QImage::Format_RGB888)},
        {"calculator.png", Calculator().convertToFormat(QImage::Format_RGB888)},
        {"logo.png", Logo()},
        {"product.png", Product().convertToFormat(QImage::Format_RGB888)},
        {"icon16.png", Icon(16)},
        {"icon32.png", Icon(32)},
        {"icon128.png", Icon(128)},
    };
    for (const auto& [Name, Image] : Pictures) {
        if (!Image.save(Dir + Name, "PNG")) {
            std::fprintf(stderr, "cannot write %s%s\n", qPrintable(Dir), Name);
            return 1;
        }
    }
    return 0;
}
