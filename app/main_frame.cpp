#include "app/main_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/commands.h"
#include "app/kestrun_app.h"

namespace veltrane::app {

namespace {
const char* const kReady = "Ready";
const char* const kIndicatorTexts[3] = {"CAP", "NUM", "SCRL"};

QIcon ToolbarIcon(const char* name)
{
    QIcon icon;
    QString base = QStringLiteral(":/icons/toolbar/%1").arg(QLatin1String(name));
    icon.addFile(base + QStringLiteral(".png"), QSize(), QIcon::Normal);
    icon.addFile(base + QStringLiteral("_hot.png"), QSize(), QIcon::Active);
    return icon;
}
}  // namespace

CMainFrame::CMainFrame()
{
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(QStringLiteral("Veltrane"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.png")));

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this] { UpdateCommandUI(); });
    connect(this, &QWidget::windowTitleChanged, this, &CMainFrame::UpdateTitle);

    CreateActions();
    CreateToolBar();
    CreateStatusBar();
    ShowMenu(128);

    // Enabling follows the state while the program is idle, as menus and
    // buttons must show it without being opened.
    idleTimer_ = new QTimer(this);
    idleTimer_->setInterval(250);
    connect(idleTimer_, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
    idleTimer_->start();

    qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame()
{
    // The child windows go before this frame: nothing more to update.
    qApp->removeEventFilter(this);
    idleTimer_->stop();
    disconnect(mdiArea_, nullptr, this, nullptr);
    delete mdiArea_;
    mdiArea_ = nullptr;
}

void CMainFrame::CreateActions()
{
    orderGroup_ = new QActionGroup(this);
    orderGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (const CommandInfo& info : CommandTable()) {
        auto* action = new QAction(QString::fromUtf8(info.menuText), this);
        action->setObjectName(QString::number(info.id));
        action->setData(info.id);
        action->setStatusTip(StatusTip(info));
        action->setToolTip(ToolTip(info));
        QList<QKeySequence> keys;
        for (const char* key : info.shortcuts)
            keys.append(QKeySequence(QString::fromLatin1(key)));
        action->setShortcuts(keys);
        if (info.icon) {
            action->setIcon(ToolbarIcon(info.icon));
            action->setIconVisibleInMenu(false);
        }
        if (info.checkable)
            action->setCheckable(true);
        if (info.radio)
            orderGroup_->addAction(action);
        const int id = info.id;
        connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
        addAction(action);  // shortcuts work whichever menu is shown
        actions_[id] = action;
    }
}

void CMainFrame::CreateToolBar()
{
    toolBar_ = new QToolBar(tr("Toolbar"), this);
    toolBar_->setObjectName(QStringLiteral("toolbar"));
    toolBar_->setIconSize(QSize(32, 32));
    toolBar_->setMovable(true);
    toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (int id : ToolbarSlots()) {
        if (id == cmd::Separator) {
            toolBar_->addSeparator();
            continue;
        }
        QAction* a = action(id);
        toolBar_->addAction(a);
        if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(a))) {
            button->setAutoRaise(true);
            button->setFixedSize(39, 38);
        }
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusbar"));
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromLatin1(kIndicatorTexts[i]), bar);
        label->setObjectName(QString::fromLatin1(kIndicatorTexts[i]));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 12);
        label->setEnabled(false);
        bar->addPermanentWidget(label);
        indicators_[i] = label;
    }
    ShowPrompt(QString());
}

void CMainFrame::ShowPrompt(const QString& prompt)
{
    statusBar()->showMessage(prompt.isEmpty() ? QString::fromLatin1(kReady) : prompt);
}

bool CMainFrame::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        ShowPrompt(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

QAction* CMainFrame::action(int id) const
{
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::ShowMenu(int resourceId)
{
    if (currentMenu_ == resourceId)
        return;
    currentMenu_ = resourceId;
    QMenuBar* bar = menuBar();
    const QList<QAction*> old = bar->actions();
    bar->clear();
    for (QAction* a : old)
        if (QMenu* menu = a->menu())
            menu->deleteLater();

    for (const MenuLayout& layout : MenuResource(resourceId)) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(layout.title));
        for (int id : layout.items) {
            if (id == cmd::Separator) {
                menu->addSeparator();
            } else if (id == cmd::RecentFiles) {
                for (int r = cmd::RecentFirst; r <= cmd::RecentLast; ++r)
                    menu->addAction(action(r));
            } else {
                menu->addAction(action(id));
            }
        }
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
        if (layout.items.front() == cmd::WindowNew)
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillWindowList(menu); });
        // Leaving a menu brings the idle prompt back.
        connect(menu, &QMenu::aboutToHide, this, [this] { ShowPrompt(QString()); });
    }
    UpdateRecentFileMenu();
}

void CMainFrame::UpdateRecentFileMenu()
{
    KestrunApp* app = KestrunApp::instance();
    const QStringList files = app ? app->recentFiles() : QStringList();
    for (int i = 0; i < kRecentFileCount; ++i) {
        QAction* a = action(cmd::RecentFirst + i);
        if (i < files.size()) {
            a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(files[i])));
            a->setVisible(true);
        } else {
            a->setText(QStringLiteral("Recent File"));
            a->setVisible(i == 0 && files.isEmpty());
        }
    }
}

void CMainFrame::FillWindowList(QMenu* menu)
{
    for (QAction* a : menu->actions())
        if (a->property("windowList").toBool())
            menu->removeAction(a), a->deleteLater();
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList();
    if (windows.isEmpty())
        return;
    QAction* sep = menu->addSeparator();
    sep->setProperty("windowList", true);
    int n = 0;
    for (QMdiSubWindow* window : windows) {
        QString title = window->windowTitle().replace(QStringLiteral("[*]"), QString());
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(title));
        a->setProperty("windowList", true);
        a->setCheckable(true);
        a->setChecked(window == mdiArea_->currentSubWindow());
        QPointer<QMdiSubWindow> target(window);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target)
                mdiArea_->setActiveSubWindow(target);
        });
    }
}

CTextView* CMainFrame::ActiveView() const
{
    QMdiSubWindow* window = mdiArea_->currentSubWindow();
    if (!window)
        window = mdiArea_->activeSubWindow();
    auto* frame = qobject_cast<CChildFrame*>(window);
    if (!frame || !frame->view() || !frame->view()->document())
        return nullptr;
    return frame->view();
}

CDocument* CMainFrame::ActiveDocument() const
{
    CTextView* view = ActiveView();
    return view ? view->document() : nullptr;
}

void CMainFrame::AddChildFrame(CChildFrame* frame)
{
    mdiArea_->addSubWindow(frame);
    frame->resize(mdiArea_->width() * 3 / 5, mdiArea_->height() * 3 / 5);
    frame->show();
    mdiArea_->setActiveSubWindow(frame);
    frame->widget()->setFocus();
    UpdateCommandUI();
}

CmdUI CMainFrame::QueryCommand(int id, bool* handled) const
{
    CmdUI ui;
    CTextView* view = ActiveView();
    CmdTarget* route[4] = {view, view ? view->document() : nullptr, const_cast<CMainFrame*>(this),
                           KestrunApp::instance()};
    for (CmdTarget* target : route) {
        if (target && target->UpdateCommand(id, ui)) {
            if (handled)
                *handled = true;
            return ui;
        }
    }
    // A command that nobody handles is disabled.
    if (handled)
        *handled = false;
    ui.enabled = false;
    return ui;
}

bool CMainFrame::ExecuteCommand(int id)
{
    bool handled = false;
    CmdUI ui = QueryCommand(id, &handled);
    if (!handled || !ui.enabled) {
        UpdateCommandUI();
        return false;
    }
    CTextView* view = ActiveView();
    CmdTarget* route[4] = {view, view ? view->document() : nullptr, this, KestrunApp::instance()};
    bool ran = false;
    for (CmdTarget* target : route) {
        if (target && target->RunCommand(id)) {
            ran = true;
            break;
        }
    }
    UpdateCommandUI();
    return ran;
}

void CMainFrame::UpdateCommandUI()
{
    CDocument* doc = ActiveDocument();
    ShowMenu(doc && doc->type() ? doc->type()->resourceId : 128);
    for (auto& [id, a] : actions_) {
        CmdUI ui = QueryCommand(id);
        if (a->isEnabled() != ui.enabled)
            a->setEnabled(ui.enabled);
        if (a->isCheckable() && a->isChecked() != ui.checked)
            a->setChecked(ui.checked);
    }
    UpdateTitle();
}

void CMainFrame::UpdateTitle()
{
    // "Veltrane", plus the active document's title; in brackets while its
    // window is maximized. Qt's own caption for a maximized child is replaced.
    if (!mdiArea_)
        return;
    CDocument* doc = ActiveDocument();
    QString title = QStringLiteral("Veltrane");
    if (doc) {
        QMdiSubWindow* window = mdiArea_->currentSubWindow();
        if (window && window->isMaximized())
            title += QStringLiteral(" - [") + doc->title() + QStringLiteral("]");
        else
            title += QStringLiteral(" - ") + doc->title();
    }
    if (windowTitle() != title)
        setWindowTitle(title);
}

bool CMainFrame::UpdateCommand(int id, CmdUI& ui)
{
    switch (id) {
    case cmd::ViewToolbar:
        ui.checked = toolBar_->isVisible();
        return true;
    case cmd::ViewStatusBar:
        ui.checked = statusBar()->isVisible();
        return true;
    case cmd::WindowNew:
        ui.enabled = ActiveDocument() != nullptr;
        return true;
    case cmd::WindowCascade:
    case cmd::WindowTile:
    case cmd::WindowArrange:
        ui.enabled = !mdiArea_->subWindowList().isEmpty();
        return true;
    default:
        return false;
    }
}

bool CMainFrame::RunCommand(int id)
{
    switch (id) {
    case cmd::ViewToolbar:
        toolBar_->setVisible(!toolBar_->isVisible());
        return true;
    case cmd::ViewStatusBar:
        statusBar()->setVisible(!statusBar()->isVisible());
        return true;
    case cmd::WindowNew:
        if (CDocument* doc = ActiveDocument())
            if (KestrunApp* app = KestrunApp::instance())
                app->NewWindow(doc);
        return true;
    case cmd::WindowCascade:
        mdiArea_->cascadeSubWindows();
        return true;
    case cmd::WindowTile:
        mdiArea_->tileSubWindows();
        return true;
    case cmd::WindowArrange:
        ArrangeIcons();
        return true;
    default:
        return false;
    }
}

void CMainFrame::ArrangeIcons()
{
    // Minimized windows line up along the bottom edge, left to right.
    int x = 0;
    const int bottom = mdiArea_->viewport()->height();
    for (QMdiSubWindow* window : mdiArea_->subWindowList()) {
        if (!window->isMinimized())
            continue;
        QSize size = window->size();
        window->move(x, bottom - size.height());
        x += size.width();
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    KestrunApp* app = KestrunApp::instance();
    if (app && !app->SaveAllModified()) {
        event->ignore();
        return;
    }
    if (app)
        app->CloseAllDocuments();
    event->accept();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
            UpdateIndicators(key->nativeModifiers(), key->key());
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::UpdateIndicators(quint32 nativeModifiers, int key)
{
    if (key == Qt::Key_ScrollLock)
        scrollLock_ = !scrollLock_;
    // On X11 the native state carries the lock keys: Lock is Caps Lock and
    // Mod2 is Num Lock. Elsewhere only Scroll Lock's own presses are seen.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        bool caps = nativeModifiers & (1u << 1);
        bool num = nativeModifiers & (1u << 4);
        if (key == Qt::Key_CapsLock)
            caps = !caps;  // the state is the one before this press
        if (key == Qt::Key_NumLock)
            num = !num;
        indicators_[0]->setEnabled(caps);
        indicators_[1]->setEnabled(num);
    }
    indicators_[2]->setEnabled(scrollLock_);
}

}  // namespace veltrane::app
