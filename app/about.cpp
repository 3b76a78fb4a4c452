/*
 * Builds the About dialog from fixed texts placed in dialog units, and runs a splash window that
 * appears at most once per run, tracked through the file-level globals below. ShowSplashScreen
 * creates the window only when it is enabled, not yet shown and the picture loads, and installs an
 * application-wide event filter. A key press, a left, right or middle click, the kShowMilliseconds
 * single-shot timer or a direct call all end in HideSplashScreen. It clears the globals, removes
 * the filter and schedules the window's deletion. EnableSplashScreen(true) must come before
 * ShowSplashScreen, or nothing appears.
 */
#include "app/about.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "app/app_texts.h"
#include "app/dialog_units.h"
#include "veltrane/model/messages.h"

namespace veltrane::app {

namespace {
const char* const kPicture = ":/splash.png";

// g_splashShown stays true once a splash has been created, so ShowSplashScreen never shows a
// second one even after the first is hidden. g_splash is the live window or nullptr.
bool g_splashEnabled = false;
bool g_splashShown = false;
CSplashWnd* g_splash = nullptr;

/// Sees every event before it is delivered; while the splash shows, the
/// first key or mouse button press hides it and goes no further.
class SplashFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Once g_splash is null (the destructor clears it as well as HideSplashScreen), events
        // pass on untouched.
        if (!g_splash)
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Claim the key so that no shortcut runs; its press is consumed below.
            event->accept();
            return true;
        case QEvent::KeyPress:
            g_splash->HideSplashScreen();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress: {
            Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            // Only left, right and middle presses dismiss the splash; other buttons fall through
            // to normal delivery.
            if (button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton) {
                g_splash->HideSplashScreen();
                return true;
            }
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Parented to qApp and installed on the first ShowSplashScreen, then reset to nullptr when the
// splash hides.
SplashFilter* g_filter = nullptr;
}  // namespace

// ---------------------------------------------------------------------------
// CAboutDlg

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    // The classic units, in which the picture fills its 405 by 249 place.
    const DialogUnits du;
    setObjectName(QStringLiteral("100"));
    setWindowTitle(QString::fromUtf8(text::kAboutCaption));
    QFont dialogFont = font();
    dialogFont.setPixelSize(11);
    setFont(dialogFont);
    setFixedSize(du.Size(421, 342));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setGeometry(du.Rect(11, 4, 405, 249));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setPixmap(QPixmap(QString::fromLatin1(kPicture)));

    auto* version = new QLabel(QString::fromUtf8(text::kVersion), this);
    version->setObjectName(QStringLiteral("version"));
    version->setGeometry(du.Rect(11, 256, 60, 8));

    auto* about = new QLabel(QString::fromUtf8(text::kAboutText), this);
    about->setObjectName(QStringLiteral("description"));
    about->setWordWrap(true);
    about->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    about->setGeometry(du.Rect(11, 302, 397, 16));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    ok->setGeometry(du.Rect(195, 321, 32, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// ---------------------------------------------------------------------------
// CSplashWnd

void CSplashWnd::EnableSplashScreen(bool enable)
{
    g_splashEnabled = enable;
}

CSplashWnd* CSplashWnd::instance()
{
    return g_splash;
}

void CSplashWnd::ShowSplashScreen(QWidget* parent)
{
    if (!g_splashEnabled || g_splash || g_splashShown)
        return;
    QPixmap picture(QString::fromLatin1(kPicture));
    if (picture.isNull())
        return;  // start without a splash screen
    // Marked before the window exists, so every later call returns at the first check.
    g_splashShown = true;
    g_splash = new CSplashWnd(picture, parent);
    if (!g_filter) {
        g_filter = new SplashFilter(qApp);
        qApp->installEventFilter(g_filter);
    }
    g_splash->show();
    // repaint paints at once instead of queuing an update, so the picture is on screen
    // immediately.
    g_splash->repaint();
}

CSplashWnd::CSplashWnd(const QPixmap& picture, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), picture_(picture)
{
    setObjectName(QStringLiteral("splash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    setFixedSize(picture_.deviceIndependentSize().toSize());
    // Centred on the screen: the main window is not visible yet.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    // The timer is tied to this window, and the QPointer check also skips the hide if the window
    // no longer exists when it fires.
    QPointer<CSplashWnd> self(this);
    QTimer::singleShot(kShowMilliseconds, this, [self] {
        if (self)
            self->HideSplashScreen();
    });
}

CSplashWnd::~CSplashWnd()
{
    // Clears the global only if it still names this window, which also covers destruction by the
    // parent without HideSplashScreen.
    if (g_splash == this)
        g_splash = nullptr;
}

void CSplashWnd::HideSplashScreen()
{
    if (g_splash == this)
        g_splash = nullptr;
    // The filter is removed at once but deleted later, because this runs from inside the filter's
    // own eventFilter when a key or click dismisses the splash.
    if (g_filter) {
        qApp->removeEventFilter(g_filter);
        g_filter->deleteLater();
        g_filter = nullptr;
    }
    // The parent is read before hiding so the area the splash covered can be repainted at once.
    QWidget* owner = parentWidget();
    hide();
    deleteLater();
    if (owner)
        owner->repaint();
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
}

}  // namespace veltrane::app
