#include "Unit1.h"

#include "Application.h"
#include "FileDigestJob.h"
#include "Pictures.h"
#include "ScreenCursor.h"
#include "Unit2.h"

#include "../engine/Registry.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include <cstdint>
#include <string>
#include <string_view>

TForm1* Form1 = nullptr;

namespace {

using orvanta::THashEngine;
using orvanta::THashEngineClass;

constexpr int kClientWidth = 404;
constexpr int kClientHeight = 134;

// The engine components of the layout, in layout order, each with the registry's short
// name of its engine. The layout stores each one's Id, Algorithm and HashSize, equal to
// its class's own (the setters drop them); they are read from the registry.
struct TLayoutEngine {
    THashEngine* TForm1::*Field;
    const char* Name;
    std::string_view Engine;
};

constexpr TLayoutEngine kLayoutEngines[] = {
    {&TForm1::Hash_md41, "Hash_md41", "md4"},
    {&TForm1::Hash_md51, "Hash_md51", "md5"},
    {&TForm1::Hash_ripemd1281, "Hash_ripemd1281", "ripemd128"},
    {&TForm1::Hash_ripemd1601, "Hash_ripemd1601", "ripemd160"},
    {&TForm1::Hash_sha11, "Hash_sha11", "sha1"},
    {&TForm1::Hash_sha2561, "Hash_sha2561", "sha256"},
    {&TForm1::Hash_sha3841, "Hash_sha3841", "sha384"},
    {&TForm1::Hash_sha5121, "Hash_sha5121", "sha512"},
    {&TForm1::Hash_tiger1, "Hash_tiger1", "tiger"},
};

constexpr bool EveryLayoutEngineIsRegistered()
{
    for (const TLayoutEngine& Entry : kLayoutEngines)
        if (!orvanta::IsEngineName(Entry.Engine))
            return false;
    return true;
}
static_assert(EveryLayoutEngineIsRegistered());

QFont ArialFont(int PixelSize, bool Bold = false)
{
    QFont Font("Arial");
    Font.setPixelSize(PixelSize);
    Font.setBold(Bold);
    return Font;
}

void SetColours(QWidget* Widget, QColor Base, QColor Text)
{
    QPalette Colours = Widget->palette();
    Colours.setColor(QPalette::Base, Base);
    Colours.setColor(QPalette::Text, Text);
    Widget->setPalette(Colours);
}

QGroupBox* MakeGroupBox(QWidget* Parent, const QString& Caption, QRect Geometry)
{
    auto* Box = new QGroupBox(Caption, Parent);
    Box->setGeometry(Geometry);
    Box->setFont(ArialFont(12, true));
    return Box;
}

// A read-only field: text can be selected and copied but not typed, and Tab skips it.
QLineEdit* MakeField(QWidget* Parent, QRect Geometry, const QFont& Font, QColor Base, QColor Text)
{
    auto* Field = new QLineEdit(Parent);
    Field->setGeometry(Geometry);
    Field->setReadOnly(true);
    Field->setFocusPolicy(Qt::ClickFocus);
    Field->setFont(Font);
    Field->setFrame(false);
    // A flat one-pixel border instead of the sunken frame. Once a style sheet draws the
    // field it also has to name the colours: the palette's base is no longer used for
    // the background.
    Field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid palette(dark); background: %1; color: %2; }")
                             .arg(Base.name(), Text.name()));
    SetColours(Field, Base, Text);
    return Field;
}

// A picture button without caption that never takes the keyboard focus.
QToolButton* MakeSpeedButton(QWidget* Parent, QRect Geometry, const QString& Hint, const QString& Picture)
{
    auto* Button = new QToolButton(Parent);
    Button->setGeometry(Geometry);
    Button->setFocusPolicy(Qt::NoFocus);
    Button->setToolTip(Hint);
    const QPixmap Pixmap = orvanta::TransparentPicture(Picture);
    Button->setIcon(QIcon(Pixmap));
    Button->setIconSize(Pixmap.size());
    return Button;
}

} // namespace

TForm1::TForm1(QWidget* Parent)
    : QWidget(Parent,
          Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
              | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(orvanta::kApplicationTitle);
    setWindowIcon(orvanta::ProgramIcon());
    setFixedSize(kClientWidth, kClientHeight);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    QFont WindowFont("MS Sans Serif");
    WindowFont.setPixelSize(11);
    setFont(WindowFont);
    QPalette Colours = palette();
    Colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(Colours);

    // Built in tab order, so that the list is the only stop.
    GroupBox1 = MakeGroupBox(this, " File ", {2, 0, 370, 41});
    EditFile = MakeField(GroupBox1, {3, 14, 361, 21}, ArialFont(12), Qt::white, Qt::black);

    GroupBox2 = MakeGroupBox(this, " Algorithm ", {2, 85, 111, 45});
    CBoxHash = new QComboBox(GroupBox2);
    CBoxHash->setGeometry(3, 16, 105, 23);
    CBoxHash->setEditable(false);
    CBoxHash->setFont(ArialFont(12));
    SetColours(CBoxHash, Qt::white, Qt::black);
    QPalette ListColours = CBoxHash->palette(); // a drop-down list draws its face as a button
    ListColours.setColor(QPalette::Button, Qt::white);
    ListColours.setColor(QPalette::ButtonText, Qt::black);
    CBoxHash->setPalette(ListColours);
    CBoxHash->setItemDelegate(new QStyledItemDelegate(CBoxHash)); // honours the item height
    for (const orvanta::TAlgorithmChoice& Row : orvanta::AlgorithmChoices()) {
        CBoxHash->addItem(QString::fromUtf8(Row.ItemText.data(), static_cast<qsizetype>(Row.ItemText.size())));
        CBoxHash->setItemData(CBoxHash->count() - 1, QSize(0, 15), Qt::SizeHintRole);
    }
    CBoxHash->setCurrentIndex(0);

    GroupBox3 = MakeGroupBox(this, " Hash ", {2, 42, 399, 41});
    GroupBox3->setToolTip(" Upper Case Chars Set");
    EditHash = MakeField(GroupBox3, {3, 14, 390, 20}, ArialFont(11), Qt::black, QColor(0, 255, 0));

    SBOpen = MakeSpeedButton(this, {374, 10, 28, 28}, "Open File", ":/pictures/open.png");
    SBHash = MakeSpeedButton(this, {120, 90, 42, 42}, "Calculate Hash", ":/pictures/calculator.png");
    SBInfo = MakeSpeedButton(this, {362, 90, 38, 38}, "Info", ":/pictures/logo.png");
    SBInfo->setAutoRaise(true);

    connect(SBOpen, &QToolButton::clicked, this, [this] { orvanta::RunHandler(this, [this] { SBOpenClick(); }); });
    connect(SBHash, &QToolButton::clicked, this, [this] { orvanta::RunHandler(this, [this] { SBHashClick(); }); });
    connect(SBInfo, &QToolButton::clicked, this, [this] { orvanta::RunHandler(this, [this] { SBInfoClick(); }); });

    CreateEngineComponents();

    if (const QScreen* Screen = QGuiApplication::primaryScreen())
        move(Screen->availableGeometry().center() - rect().center());

    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::CreateEngineComponents()
{
    for (const TLayoutEngine& Entry : kLayoutEngines) {
        const orvanta::TEngineEntry& Registered = orvanta::EngineNamed(Entry.Engine);
        THashEngine* Engine = Registered.Class().Create(&FComponents);
        Engine->LoadProperties({{"Name", std::string(Entry.Name)}, {"Id", Registered.Id},
            {"Algorithm", std::string(Registered.EngineName)},
            {"HashSize", static_cast<std::int32_t>(8 * Registered.DigestBytes)}});
        this->*Entry.Field = Engine;
    }
}

void TForm1::FormCreate()
{
    // The splash owes the window nothing: it closes and frees itself on its timer.
    auto* Splash = new TAboutBox(this);
    Splash->ShowAsSplash();
    Splash->Timer1->start();
}

void TForm1::SBOpenClick()
{
    if (OpenDialog1.Execute(this)) {
        EditFile->setText(OpenDialog1.FileName());
        EditHash->clear();
    }
}

void TForm1::SBHashClick()
{
    if (OpenDialog1.FileName().isEmpty()) {
        orvanta::ShowMessageBox(this, QMessageBox::Warning, "Warning", "Open first the file !");
        return;
    }
    // The default cursor comes back however the job ends, an escaping error included.
    const orvanta::TScreenCursorScope HourGlass(Qt::WaitCursor);
    EditHash->clear();
    // One pass so the cleared field and the hourglass are painted before the job holds
    // the thread; clicks wait until the job is done, so none can start a second job
    // inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (const orvanta::TAlgorithmChoice* Row = orvanta::AlgorithmChoiceAt(CBoxHash->currentIndex()))
        ComputeFileDigest(*Row->EngineClass, Row->DigestBytes);
}

void TForm1::SBInfoClick()
{
    if (AboutBox.isNull())
        AboutBox = new TAboutBox(this);
    AboutBox->ShowModal();
}

void TForm1::ComputeFileDigest(const THashEngineClass& EngineClass, std::size_t DigestBytes)
{
    const std::string FileName = QFile::encodeName(OpenDialog1.FileName()).toStdString();
    const orvanta::TFileDigestResult Result
        = orvanta::ComputeFileDigestText(EngineClass, DigestBytes, FileName, &FComponents);
    switch (Result.Status) {
    case orvanta::TFileDigestStatus::Ok:
        EditHash->setText(QString::fromStdString(Result.DigestText));
        break;
    case orvanta::TFileDigestStatus::OpenFailed:
        orvanta::ShowMessageBox(this, QMessageBox::Critical, "Error", "Unable to open file");
        break;
    case orvanta::TFileDigestStatus::ReadFailed:
        orvanta::ShowMessageBox(this, QMessageBox::Critical, "Error", "Unable to read file");
        break;
    }
}
