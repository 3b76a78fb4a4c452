// The About box and the splash screen.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QWidget>

namespace veltrane::app {

/// Dialog 100, "About Veltrane": the picture, the version and a description.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

/// The picture shown for a moment while the main window comes up. A key or
/// a mouse button pressed meanwhile hides it and is consumed.
class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    /// Called once at start-up with the command line's verdict.
    static void EnableSplashScreen(bool enable);
    /// Shows the splash over parent unless disabled or already shown.
    static void ShowSplashScreen(QWidget* parent);
    /// The splash window now showing, or nullptr.
    static CSplashWnd* instance();
    /// Hides and destroys the splash window.
    void HideSplashScreen();

    /// How long the splash shows, in milliseconds.
    static constexpr int kShowMilliseconds = 750;

    ~CSplashWnd() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CSplashWnd(const QPixmap& picture, QWidget* parent);
    QPixmap picture_;
};

}  // namespace veltrane::app
