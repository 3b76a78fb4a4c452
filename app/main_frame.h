// The main window: menus switching with the active document type, the
// toolbar, the status bar with its prompt and lock indicators, the child
// windows, and the routing and enabling of commands.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <map>

#include "app/document.h"

class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;

namespace veltrane::app {

class CMainFrame : public QMainWindow, public CmdTarget {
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

    /// The state of id along the route; handled tells whether anyone handles it.
    CmdUI QueryCommand(int id, bool* handled = nullptr) const;
    /// Runs id through the route when it is enabled; returns whether it ran.
    bool ExecuteCommand(int id);
    /// Refreshes the enabling and check marks of every action, the menu and the title.
    void UpdateCommandUI();

    /// The lock-key indicators of the status bar.
    QLabel* indicator(int which) const { return indicators_[which]; }

    bool UpdateCommand(int id, CmdUI& ui) override;
    bool RunCommand(int id) override;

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
    void ArrangeIcons();
    void UpdateIndicators(quint32 nativeModifiers, int key);

    QMdiArea* mdiArea_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    std::map<int, QAction*> actions_;
    QActionGroup* orderGroup_ = nullptr;
    QLabel* indicators_[3] = {nullptr, nullptr, nullptr};
    QTimer* idleTimer_ = nullptr;
    int currentMenu_ = 0;
    bool scrollLock_ = false;
};

}  // namespace veltrane::app
