// The main window: menus switching with the active document type, the
// toolbar, the status bar with its prompt and lock indicators, the child
// windows, and the routing and enabling of commands.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <map>

#include "app/commands.h"
#include "app/document.h"

class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;

namespace veltrane::app {

class Job;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    QMdiArea* mdiArea() const { return mdiArea_; }
    QToolBar* toolBar() const { return toolBar_; }

    /// The view of the active child window, or nullptr.
    CTextView* ActiveView() const;
    CDocument* ActiveDocument() const;

    /// Adds a child window for view and shows it as the active one.
    void AddChildFrame(CChildFrame* frame);

    /// The menu resource shown now: 128 (no document), 129, 130 or 131.
    int currentMenu() const { return currentMenu_; }
    /// The action of a command (the same object in every menu and the toolbar).
    QAction* action(int id) const;

    /// What commands work on now: the active window, its document, this window.
    CommandContext Context() const;
    /// The state of id now (disabled for an id without a command).
    CmdUI QueryCommand(int id) const;
    /// Runs id when it is enabled; returns whether it ran.
    bool ExecuteCommand(int id);
    /// Refreshes the enabling and check marks of every action, the menu and the title.
    void UpdateCommandUI();

    /// The lock-key indicators of the status bar.
    QLabel* indicator(int which) const { return indicators_[which]; }

    bool IsToolBarShown() const;
    bool IsStatusBarShown() const;
    void ToggleToolBar();
    void ToggleStatusBar();
    /// Window | Cascade: overlapping windows that keep a useful size.
    void Cascade();
    /// Window | Arrange Icons: minimized windows along the bottom edge.
    void ArrangeIcons();

    /// The status bar's work area: the phase of the newest running job, its
    /// progress and the Cancel button (Esc does the same).
    QProgressBar* progressBar() const { return progressBar_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QLabel* phaseLabel() const { return phaseLabel_; }
    /// Cancels the newest running job; false when none runs.
    bool CancelWork();

    /// Shows the recent files in the File menu.
    void UpdateRecentFileMenu();
    /// Shows the prompt of a command in the status bar ("Ready" for none).
    void ShowPrompt(const QString& prompt);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateToolBar();
    void CreateStatusBar();
    void ShowMenu(int resourceId);
    void FillWindowList(QMenu* menu);
    void UpdateTitle();
    void ShowWork();
    void WorkEnded(Job* job);
    void UpdateIndicators(quint32 nativeModifiers, int key);

    QMdiArea* mdiArea_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    std::map<int, QAction*> actions_;
    QActionGroup* orderGroup_ = nullptr;
    QLabel* indicators_[3] = {nullptr, nullptr, nullptr};
    QWidget* workArea_ = nullptr;
    QLabel* phaseLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    int currentMenu_ = 0;
    bool scrollLock_ = false;
};

}  // namespace veltrane::app
