/*
 * Gives the whole application one look and hands out matching fonts, colours and style strings.
 * BeginFonts can start the font configuration on a worker thread; Apply then waits for it, chooses
 * the font family and installs style, palette, font and style sheet in that order. The family is
 * kept in g_family, which Font reads, so a font made before Apply names the initial one. The style
 * sheet finds widgets by class, object name and dynamic property, so these must agree with what
 * the code that makes the widgets sets.
 */
#include "ui/Skin.h"

#include "core/ScreenFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>

#include <future>

#if MAVO_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

// The pictures are compiled into the UI library; a static library must register them itself.
static void InitResources()
{
    // The macro declares a function and calls it, so it must stand outside every namespace: inside
    // Skin the linker would look for Skin's own function of that name.
    Q_INIT_RESOURCE(resources);
}

namespace Skin {

void RegisterPictures()
{
    // A local static is initialised once, even when threads race for it, so further calls do
    // nothing.
    static const bool once = (InitResources(), true);
    Q_UNUSED(once);
}

namespace {
// Holds no read until BeginFonts stores one, and none without fontconfig; Apply therefore tests
// valid() before waiting.
std::future<void> g_fontsRead;
} // namespace

void BeginFonts()
{
#if MAVO_HAVE_FONTCONFIG
    // The launch policy is named because the default one may put the work off until get(). The
    // future has to be kept: dropping it here would wait for the read at once.
    g_fontsRead = std::async(std::launch::async, [] { FcInit(); });
#endif
}


namespace {
QString g_family = QStringLiteral("Tahoma");

// The family of the screens' fonts: see core/ScreenFont.h.
void ChooseFamily()
{
    g_family = ChooseScreenFamily([] { return QFontDatabase::families(); },
                                  [](const QString &file) { QFontDatabase::addApplicationFont(file); });
}

// At equal specificity the later rule wins: a selected row under the mouse shows the hover ground.
// Where focus widens a border, the padding gives the pixels back: resetHistoryBtn has 1 + 2 px
// above its caption without focus and 2 + 1 with it, and while pressed 1 + 3 and 2 + 2. The radio
// indicators are round because the radius, 8, is half the outer size: 12 + 2 * 2 = 16 for the
// answers, 14 + 2 * 1 = 16 for the modes.
const char *const kStyleSheet = R"CSS(
QWidget { color: #463413; }
QMessageBox { background: #F5E9C8; }
QMessageBox QLabel { color: #463413; font-size: 13px; }
QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }
QToolTip { background: #F5E9C8; color: #463413; border: 1px solid #8C6A2A; }

QPushButton {
  color: #463413;
  font-weight: bold;
  font-size: 13px;
  padding: 2px 10px;
  border: 1px solid #8C6A2A;
  border-radius: 6px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FBF1D3, stop:0.5 #E4CC8E, stop:1 #C9AD62);
}
QPushButton:hover {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFF8E2, stop:0.5 #EED8A0, stop:1 #D4B871);
  border-color: #6E5220;
}
QPushButton:pressed {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #C9AD62, stop:1 #E4CC8E);
  padding-top: 3px;
}
QPushButton:focus { border: 2px solid #6E4A12; }
/* A caption that fills its button keeps its room when the wider focus border is on. */
QPushButton#resetHistoryBtn:focus { padding: 1px 9px; }
QPushButton#resetHistoryBtn:focus:pressed { padding-top: 2px; }
QPushButton:default { border-width: 2px; }
QPushButton:disabled {
  color: #9C8F72;
  border-color: #B8A57A;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #EFE6CC, stop:1 #D9CBA4);
}
QPushButton#exitBtn { color: #FF0000; }
QPushButton#exitBtn:disabled { color: #C4A09A; }
QMessageBox QPushButton { min-width: 72px; min-height: 24px; }

QCheckBox, QRadioButton { spacing: 6px; }
/* Greyed while disabled, as the buttons are. */
QCheckBox:disabled, QRadioButton:disabled { color: #9C8F72; }
/* Pictures have no ground of their own. */
QLabel[picture="true"] { background: transparent; }

/* The selection screen. */
QListWidget#listingBox { background: #D2B77D; border: 1px solid #8C6A2A; }
QListWidget#listingBox::item { height: 20px; color: black; }
QGroupBox#settingsBox { margin-top: 12px; }
QGroupBox#settingsBox::title { top: 3px; }
QRadioButton#modeCheck, QRadioButton#modeExam, QRadioButton#modeMistakes {
  background: #C4AD6B; color: white; border-radius: 4px; padding-left: 4px;
}
QRadioButton#modeCheck:disabled, QRadioButton#modeExam:disabled, QRadioButton#modeMistakes:disabled { color: #E6DAB8; }

/* The answer options: white text straight on the option bar, whose dark golden ground it needs. */
QRadioButton[answerOption="true"] { color: white; background: transparent; spacing: 8px; }
QRadioButton[answerOption="true"]:focus { text-decoration: underline; }
QRadioButton[answerOption="true"]::indicator {
  width: 12px; height: 12px; border: 2px solid #F5E9C8; border-radius: 8px; background: rgba(255, 255, 255, 30);
}
QRadioButton[answerOption="true"]::indicator:hover { border-color: #FFFFFF; background: rgba(255, 255, 255, 70); }
QRadioButton[answerOption="true"]::indicator:checked {
  background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 #FFFFFF, stop:0.55 #FFFFFF,
                              stop:0.65 rgba(255,255,255,30), stop:1 rgba(255,255,255,30));
}

/* The mode radios: a cream well with a dark brown dot, plain to see on the golden ground. */
QRadioButton#modeCheck::indicator, QRadioButton#modeExam::indicator, QRadioButton#modeMistakes::indicator {
  width: 14px; height: 14px; border-radius: 8px; border: 1px solid #6E4A12; background: #FBF4DE;
}
QRadioButton#modeCheck::indicator:checked, QRadioButton#modeExam::indicator:checked,
QRadioButton#modeMistakes::indicator:checked {
  background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5,
                              stop:0 #463413, stop:0.5 #463413, stop:0.62 #FBF4DE, stop:1 #FBF4DE);
}
/* The settings boxes on the light golden ground; their texts fit the widths of the layout. */
QCheckBox#settingComments { background: #D2B77D; border-radius: 3px; padding-left: 1px; spacing: 4px; }
QCheckBox:focus, QRadioButton:focus { outline: none; }
/* The comments box framed while it has the focus, its text where it was. */
QCheckBox#settingComments:focus { border: 1px solid #6E4A12; padding-left: 0px; }

QGroupBox {
  border: 1px solid #8C6A2A; border-radius: 6px; margin-top: 9px;
  background: rgba(245, 233, 200, 170);
}
QGroupBox::title { subcontrol-origin: margin; left: 10px; top: 0px; padding: 0 4px; color: #463413; }

QListWidget {
  background: #D2B77D; border: 1px solid #8C6A2A; outline: none;
}
QListWidget::item { color: black; }
QListWidget::item:selected { background: #E6CF95; color: black; }
QListWidget::item:hover { background: #DCC48C; }

QTableWidget {
  background: #FBF4DE; gridline-color: #8C6A2A; border: 1px solid #8C6A2A;
  selection-background-color: transparent; selection-color: black;
}
QHeaderView::section { background: #E4CC8E; }

QScrollBar:horizontal, QScrollBar:vertical { background: #EFE3BF; border: none; margin: 0; }
QScrollBar:horizontal { height: 14px; }
QScrollBar:vertical { width: 14px; }
QScrollBar::handle { background: #C4AD6B; border: 1px solid #8C6A2A; border-radius: 5px; min-width: 24px; min-height: 24px; }
QScrollBar::handle:hover { background: #B39955; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QAbstractScrollArea::corner { background: #EFE3BF; }
)CSS";
// Fusion, with the buttons of every message box centred below its text.
class TSkinStyle : public QProxyStyle {
public:
    TSkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_MessageBox_CenterButtons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

// The size is set in pixels, so pixelSize() gives Controls::FitToWidth a number to count down
// from; a font sized in points reports -1 there. pixelSize must be above zero, as Qt ignores other
// values.
QFont Font(int pixelSize, bool bold)
{
    QFont f(g_family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QString LabelStyle(const QColor &color)
{
    // For TextBrown the first rule gets #463413 and the second #9c8f72. The second wins on a
    // disabled label because its selector is more specific. name() leaves out the alpha, so a
    // translucent colour comes out solid.
    return QStringLiteral("QLabel { color: %1; background: transparent; } QLabel:disabled { color: %2; }")
        .arg(color.name(), DisabledText.name());
}

QString LinkStyle(bool hover)
{
    // These are bare declarations with no :hover rule, so the colour changes only when the caller
    // sets the string for the other state.
    return hover ? QStringLiteral("color: #FFF200; background: transparent;")
                 : QStringLiteral("color: #FFFFFF; background: transparent;");
}

QString NoticeStyle()
{
    return QStringLiteral("QLabel { color: #463413; background: #FBF4E0; border: 1px solid #8C6A2A; border-radius: 8px; }");
}

// Without a default label a compiler can warn about an enumerator that has no case. Failed, like a
// value without a case, ends at the red below.
QColor ResultColour(TResultMeaning meaning)
{
    switch (meaning) {
    case TResultMeaning::Passed: return QColor(0x86, 0xFA, 0x95);
    case TResultMeaning::Warning: return QColor(0xF7, 0xDE, 0x98);
    case TResultMeaning::Current: return QColor(0xFF, 0xA5, 0x5D);
    case TResultMeaning::Failed: break;
    }
    return QColor(0xF0, 0x8D, 0x8E);
}

void Apply(QApplication &app)
{
    RegisterPictures();
    // Has to come before ChooseFamily, whose look at the font families needs the configuration.
    // get() also empties the future, so it is collected only once.
    if (g_fontsRead.valid())
        g_fontsRead.get();
    ChooseFamily();
    // The application takes ownership of the style. A change of style can reset the palette, so
    // the palette is set after it.
    app.setStyle(new TSkinStyle);

    QPalette pal;
    pal.setColor(QPalette::Window, Cream);
    pal.setColor(QPalette::WindowText, TextBrown);
    pal.setColor(QPalette::Base, QColor(0xFF, 0xF9, 0xE8));
    pal.setColor(QPalette::AlternateBase, LightGolden);
    pal.setColor(QPalette::Text, TextBrown);
    pal.setColor(QPalette::Button, QColor(0xE4, 0xCC, 0x8E));
    pal.setColor(QPalette::ButtonText, TextBrown);
    pal.setColor(QPalette::Highlight, Golden);
    pal.setColor(QPalette::HighlightedText, Qt::black);
    pal.setColor(QPalette::ToolTipBase, Cream);
    pal.setColor(QPalette::ToolTipText, TextBrown);
    // setColor without a group writes the active, inactive and disabled colours alike, so these
    // disabled ones must come after the general ones or be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, DisabledText);
    // The well of a disabled check box or radio button, greyed as a disabled button's face.
    pal.setColor(QPalette::Disabled, QPalette::Base, DisabledGround);
    app.setPalette(pal);
    app.setFont(Font(11));
    // Each byte becomes one character, so the sheet must stay within Latin-1; a UTF-8 sequence in
    // it would turn into several wrong characters.
    app.setStyleSheet(QString::fromLatin1(kStyleSheet));
}

} // namespace Skin
