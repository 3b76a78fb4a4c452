/*
 * Builds and runs the main window: a workspace of child windows, one action per command shared by
 * the toolbar and every menu, a menu bar rebuilt when the active document's type names another
 * menu resource, and a status bar with the prompt, lock indicators and a work area for running
 * jobs. Each change that can alter which commands may run (activation, documents, clipboard,
 * selection, undo, busy state, jobs) ends in UpdateCommandUI, which asks CommandStateIn for each
 * command's state in a fresh Context and then refreshes the menu and the title. ExecuteCommand
 * runs a command only when that same state says it is enabled. An application-wide event filter
 * keeps the lock indicators current.
 */
#include "app/main_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QClipboard>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

#include "app/commands.h"
#include "app/kestrun_app.h"
#include "app/ui_services.h"
#include "app/worker.h"

namespace veltrane::app {

namespace {
// The idle prompt, shown whenever ShowPrompt gets an empty string.
const char* const kReady = "Ready";
// The order matters: UpdateIndicators treats index 0 as Caps Lock, 1 as Num Lock and 2 as Scroll
// Lock.
const char* const kIndicatorTexts[3] = {"CAP", "NUM", "SCRL"};
// A format filled by Format with the job's name, for example "Binarization cancelled.".
const char* const kWorkCancelled = "%s cancelled.";
/// The offset between cascaded windows, and the smallest useful window.
constexpr int kCascadeStep = 24;
constexpr int kMinWindowWidth = 420;
constexpr int kMinWindowHeight = 260;

// The plain image serves the normal mode and the "_hot" image the Active (hovered) mode; an empty
// QSize lets each file give its own size.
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
    // Activating another child window changes the active document, and with it the menu, the
    // enabling and the title.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this] { UpdateCommandUI(); });
    // When Qt rewrites the caption (for a maximized child), UpdateTitle puts its own back; it only
    // sets a title that differs, so this connection cannot loop.
    connect(this, &QWidget::windowTitleChanged, this, &CMainFrame::UpdateTitle);

    // The actions must exist first: the toolbar and the menus look them up by id, and action()
    // gives nullptr for an id not yet made.
    CreateActions();
    CreateToolBar();
    CreateStatusBar();
    // 128 is the menu shown with no document open.
    ShowMenu(128);

    // Enabling follows the state as it changes: documents opened, closed,
    // loaded or busy, jobs started or ended, the clipboard, the selection.
    if (KestrunApp* app = KestrunApp::instance()) {
        connect(app, &KestrunApp::documentsChanged, this, &CMainFrame::UpdateCommandUI);
        connect(&app->jobs(), &JobRunner::changed, this, &CMainFrame::ShowWork);
        connect(&app->jobs(), &JobRunner::jobEnded, this, &CMainFrame::WorkEnded);
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &CMainFrame::UpdateCommandUI);
    // Esc anywhere in this window cancels the newest running job, like the Cancel button.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &CMainFrame::CancelWork);

    // Filtering at the application level lets key presses sent to any widget reach
    // UpdateIndicators.
    qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame()
{
    // The child windows go before this frame: nothing more to update.
    qApp->removeEventFilter(this);
    // With the signals cut first, the workspace's activation signals during its deletion cannot
    // call UpdateCommandUI on a half-destroyed frame; the null pointer afterwards makes
    // UpdateTitle return early.
    disconnect(mdiArea_, nullptr, this, nullptr);
    delete mdiArea_;
    mdiArea_ = nullptr;
}

void CMainFrame::CreateActions()
{
    orderGroup_ = new QActionGroup(this);
    // The radio commands share this group, so checking one unchecks the others.
    orderGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (const CommandInfo& info : CommandTable()) {
        auto* action = new QAction(QString::fromUtf8(info.menuText), this);
        action->setObjectName(QString::number(info.id));
        action->setData(info.id);
        action->setStatusTip(StatusTip(info));
        action->setToolTip(ToolTip(info));
        QList<QKeySequence> keys;
        // Each shortcut string is parsed in Qt's portable key text form; a command can have
        // several.
        for (const char* key : info.shortcuts)
            keys.append(QKeySequence(QString::fromLatin1(key)));
        action->setShortcuts(keys);
        if (info.icon) {
            action->setIcon(ToolbarIcon(info.icon));
            // The icon is for the toolbar only; the menus show text.
            action->setIconVisibleInMenu(false);
        }
        if (info.checkable)
            action->setCheckable(true);
        if (info.radio)
            orderGroup_->addAction(action);
        const int id = info.id;
        // The id is captured by value, so each action runs its own command through the enabling
        // check.
        connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
        addAction(action);  // shortcuts work whichever menu is shown
        // A later table entry with the same id would replace the earlier one in this map.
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
        // Separator marks a gap in ToolbarSlots and has no action of its own.
        if (id == cmd::Separator) {
            toolBar_->addSeparator();
            continue;
        }
        QAction* a = action(id);
        toolBar_->addAction(a);
        // Every toolbar button gets the same flat, fixed size whatever its icon.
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
    // The three indicators start greyed until a key press reports their state.
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromLatin1(kIndicatorTexts[i]), bar);
        label->setObjectName(QString::fromLatin1(kIndicatorTexts[i]));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        // Each is as wide as the widest text, "SCRL", plus 12 pixels, so the three panels match.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 12);
        label->setEnabled(false);
        bar->addPermanentWidget(label);
        indicators_[i] = label;
    }
    // The work area sits left of the indicators while a job runs.
    workArea_ = new QWidget(bar);
    workArea_->setObjectName(QStringLiteral("workArea"));
    auto* layout = new QHBoxLayout(workArea_);
    layout->setContentsMargins(0, 0, 0, 0);
    phaseLabel_ = new QLabel(workArea_);
    phaseLabel_->setObjectName(QStringLiteral("phase"));
    progressBar_ = new QProgressBar(workArea_);
    progressBar_->setObjectName(QStringLiteral("progress"));
    progressBar_->setMaximumWidth(200);
    progressBar_->setTextVisible(false);
    cancelButton_ = new QPushButton(tr("Cancel"), workArea_);
    cancelButton_->setObjectName(QStringLiteral("cancelWork"));
    cancelButton_->setToolTip(tr("Stop the running work (Esc)"));
    connect(cancelButton_, &QPushButton::clicked, this, &CMainFrame::CancelWork);
    layout->addWidget(phaseLabel_);
    layout->addWidget(progressBar_);
    layout->addWidget(cancelButton_);
    bar->insertPermanentWidget(0, workArea_);
    // Hidden until ShowWork sees a running job.
    workArea_->hide();
    ShowPrompt(QString());
}

// Shows the newest running job (the last in the list) and a count of the others; with none, it
// hides the area and refreshes the enabling that busy documents had changed.
void CMainFrame::ShowWork()
{
    KestrunApp* app = KestrunApp::instance();
    const QList<Job*> running = app ? app->jobs().running() : QList<Job*>();
    if (running.isEmpty()) {
        workArea_->hide();
        UpdateCommandUI();
        return;
    }
    Job* job = running.last();
    QString phase = job->name();
    if (!job->phase().isEmpty())
        phase += QStringLiteral(": ") + job->phase();
    if (running.size() > 1)
        phase += tr(" (and %n more)", nullptr, static_cast<int>(running.size() - 1));
    phaseLabel_->setText(phase);
    if (job->total() > 0) {
        // The bar counts in thousandths, whatever the size of the work.
        progressBar_->setRange(0, 1000);
        // Multiplying before dividing keeps the precision: done 1 of total 3 gives 1000 / 3 = 333,
        // a third of the bar.
        progressBar_->setValue(static_cast<int>(job->done() * 1000 / job->total()));
    } else {
        // A 0..0 range makes Qt show a busy bar when the job gives no total.
        progressBar_->setRange(0, 0);
    }
    workArea_->show();
}

void CMainFrame::WorkEnded(Job* job)
{
    // Only a cancelled job leaves a message here.
    if (job->isCancelled())
        statusBar()->showMessage(QString::fromUtf8(Format(kWorkCancelled, job->name().toUtf8().constData())));
    UpdateCommandUI();
}

bool CMainFrame::CancelWork()
{
    KestrunApp* app = KestrunApp::instance();
    const QList<Job*> running = app ? app->jobs().running() : QList<Job*>();
    if (running.isEmpty())
        return false;
    // Only the newest job is cancelled; older ones keep running.
    running.last()->Cancel();
    return true;
}

void CMainFrame::ShowPrompt(const QString& prompt)
{
    statusBar()->showMessage(prompt.isEmpty() ? QString::fromLatin1(kReady) : prompt);
}

bool CMainFrame::event(QEvent* event)
{
    // Hovering an action sends its status tip here, and leaving it sends an empty tip, which
    // ShowPrompt turns back into "Ready"; returning true keeps QMainWindow from showing the tip
    // itself.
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
    // UpdateCommandUI calls this on every refresh, so the menus are rebuilt only when the resource
    // really changes.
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
                // The recent-file slot expands to every recent-file action; UpdateRecentFileMenu
                // decides which are visible.
                for (int r = cmd::RecentFirst; r <= cmd::RecentLast; ++r)
                    menu->addAction(action(r));
            } else if (const MenuLayout* inner = Submenu(id)) {
                QMenu* submenu = menu->addMenu(QString::fromUtf8(inner->title));
                submenu->menuAction()->setData(id);
                for (int item : inner->items)
                    submenu->addAction(action(item));
                connect(submenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
                connect(submenu, &QMenu::aboutToHide, this, [this] { ShowPrompt(QString()); });
            } else {
                menu->addAction(action(id));
            }
        }
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
        // The menu whose first item is WindowNew is the Window menu, which lists the open windows
        // each time it opens.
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
            // For example, the first file becomes "&1 " plus its path with the platform's
            // separators, giving it the access key 1.
            a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(files[i])));
            a->setVisible(true);
        } else {
            a->setText(QStringLiteral("Recent File"));
            // With no recent files the first slot stays visible under the placeholder text; the
            // others hide.
            a->setVisible(i == 0 && files.isEmpty());
        }
    }
}

void CMainFrame::FillWindowList(QMenu* menu)
{
    // The entries added on the last opening are found by their "windowList" mark and removed
    // before the current list is added.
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
        // "[*]" is Qt's placeholder for the modified mark and is dropped from the listed title.
        QString title = window->windowTitle().replace(QStringLiteral("[*]"), QString());
        // Only the first nine take a digit as access key: "&1" and "&10" would share it.
        ++n;
        QAction* a = menu->addAction(n < 10 ? QStringLiteral("&%1 %2").arg(n).arg(title)
                                            : QStringLiteral("%1 %2").arg(n).arg(title));
        a->setProperty("windowList", true);
        a->setCheckable(true);
        a->setChecked(window == mdiArea_->currentSubWindow());
        // A guarded pointer, so choosing the entry of a window closed meanwhile does nothing.
        QPointer<QMdiSubWindow> target(window);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target)
                mdiArea_->setActiveSubWindow(target);
        });
    }
}

CTextView* CMainFrame::ActiveView() const
{
    // Falls back to the active window; a child that is not a CChildFrame, or whose view has no
    // document, counts as none.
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
    // Placed inside the visible workspace, each a step below and right of
    // the last, at three fifths of the workspace (or the smallest useful size).
    const QSize area = mdiArea_->viewport()->size();
    // Counted before adding, so the first window sits at the top left corner.
    const int count = static_cast<int>(mdiArea_->subWindowList().size());
    mdiArea_->addSubWindow(frame);
    // For a 1000 x 600 viewport: 600 x 360. The space left is 401 x 241, so window 10 goes to
    // (240, 240) and window 11 to (264, 23), wrapping to the top.
    QSize size(std::min(area.width(), std::max(kMinWindowWidth, area.width() * 3 / 5)),
               std::min(area.height(), std::max(kMinWindowHeight, area.height() * 3 / 5)));
    const int roomX = std::max(1, area.width() - size.width() + 1);
    const int roomY = std::max(1, area.height() - size.height() + 1);
    frame->setGeometry(QRect(QPoint((count * kCascadeStep) % roomX, (count * kCascadeStep) % roomY), size));
    frame->show();
    // Enabling follows the window's text and its document's state.
    if (auto* view = qobject_cast<CTextView*>(frame->widget())) {
        connect(view, &QPlainTextEdit::selectionChanged, this, &CMainFrame::UpdateCommandUI);
        connect(view, &QPlainTextEdit::undoAvailable, this, &CMainFrame::UpdateCommandUI);
        if (CDocument* doc = view->document()) {
            // A document shown in several windows is connected once only, whichever window added
            // it.
            connect(doc, &CDocument::busyChanged, this, &CMainFrame::UpdateCommandUI, Qt::UniqueConnection);
            connect(doc, &CDocument::titleChanged, this, &CMainFrame::UpdateCommandUI, Qt::UniqueConnection);
        }
    }
    mdiArea_->setActiveSubWindow(frame);
    frame->widget()->setFocus();
    UpdateCommandUI();
}

CommandContext CMainFrame::Context() const
{
    CommandContext context;
    context.app = KestrunApp::instance();
    // Context is const but commands get a frame they may change.
    context.frame = const_cast<CMainFrame*>(this);
    context.view = ActiveView();
    context.document = context.view ? context.view->document() : nullptr;
    return context;
}

CmdUI CMainFrame::QueryCommand(int id) const
{
    const CommandInfo* info = FindCommand(id);
    // An id with no command reads as disabled and unchecked.
    return info ? CommandStateIn(*info, Context()) : CmdUI{false, false};
}

bool CMainFrame::ExecuteCommand(int id)
{
    const CommandInfo* info = FindCommand(id);
    const CommandContext context = Context();
    bool ran = false;
    if (info && CommandStateIn(*info, context).enabled) {
        info->run(context);
        ran = true;
    }
    UpdateCommandUI();
    return ran;
}

void CMainFrame::UpdateCommandUI()
{
    CDocument* doc = ActiveDocument();
    // A document without a type, or no document, gets the menu 128.
    ShowMenu(doc && doc->type() ? doc->type()->resourceId : 128);
    const CommandContext context = Context();
    for (auto& [id, a] : actions_) {
        const CommandInfo* info = FindCommand(id);
        CmdUI ui = info ? CommandStateIn(*info, context) : CmdUI{false, false};
        // Only real changes are applied, so unchanged actions emit no change signals.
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
    // The check ends the loop with windowTitleChanged, which calls this again.
    if (windowTitle() != title)
        setWindowTitle(title);
}

bool CMainFrame::IsToolBarShown() const
{
    return toolBar_->isVisible();
}

bool CMainFrame::IsStatusBarShown() const
{
    return statusBar()->isVisible();
}

void CMainFrame::ToggleToolBar()
{
    toolBar_->setVisible(!toolBar_->isVisible());
}

void CMainFrame::ToggleStatusBar()
{
    statusBar()->setVisible(!statusBar()->isVisible());
}

// With a 1000 x 600 viewport and five windows, the size is 904 x 504 and the offsets 0 to 96 all
// fit in the 97 pixels left; with thirty windows the size grows to two thirds, 666 x 400, and the
// ninth step (216) wraps to 15 in the 201 rows left.
void CMainFrame::Cascade()
{
    QList<QMdiSubWindow*> windows;
    // Minimized windows keep their place and take no step.
    for (QMdiSubWindow* window : mdiArea_->subWindowList())
        if (!window->isMinimized())
            windows.append(window);
    if (windows.isEmpty())
        return;
    const QSize area = mdiArea_->viewport()->size();
    const int steps = static_cast<int>(windows.size()) - 1;
    // Each window keeps at least two thirds of the workspace; when the steps
    // do not fit beside that, they start again at the top left corner.
    QSize size(std::max(std::min(area.width(), kMinWindowWidth), area.width() - steps * kCascadeStep),
               std::max(std::min(area.height(), kMinWindowHeight), area.height() - steps * kCascadeStep));
    size = size.expandedTo(QSize(area.width() * 2 / 3, area.height() * 2 / 3)).boundedTo(area);
    const int roomX = std::max(1, area.width() - size.width() + 1);
    const int roomY = std::max(1, area.height() - size.height() + 1);
    int i = 0;
    for (QMdiSubWindow* window : windows) {
        if (window->isMaximized())
            window->showNormal();
        window->setGeometry(QRect(QPoint((i * kCascadeStep) % roomX, (i * kCascadeStep) % roomY), size));
        // Raising in list order leaves later windows above earlier ones.
        window->raise();
        ++i;
    }
    if (QMdiSubWindow* active = mdiArea_->activeSubWindow())
        mdiArea_->setActiveSubWindow(active);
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
        // Each window's bottom edge rests on the viewport's bottom, and the next one starts at its
        // right edge.
        window->move(x, bottom - size.height());
        x += size.width();
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    KestrunApp* app = KestrunApp::instance();
    // A refusal to save or discard the modified documents keeps the program open.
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
        // Auto-repeat is skipped so that holding a lock key toggles it once; releases are ignored.
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
            UpdateIndicators(key->nativeModifiers(), key->key());
    }
    // The base result is returned, so the key still reaches its target.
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
