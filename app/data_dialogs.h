// The dialogs of numeric data: Discretize (method, bins, columns, the cuts
// of another table or file) and Import Data (separator, header, decision
// column, and the first rows as they will be read).
#pragma once

#include <QDialog>
#include <QStringList>
#include <string>
#include <vector>

#include "veltrane/algorithms/delimited.h"
#include "veltrane/algorithms/discretize.h"
#include "veltrane/model/table.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace veltrane::app {

/// Apply | Discretize...: how to cut the numeric columns of a table.
/// Object names: "method", "bins", "columns", "cutsFrom", "browse".
class DiscretizeDlg : public QDialog {
    Q_OBJECT
public:
    /// sources: the titles of the other open tables offered under "Use the
    /// cuts of" (a file can be chosen too).
    DiscretizeDlg(const dTable& table, const QStringList& sources, QWidget* parent = nullptr);

    /// The options as chosen (meaningful when no source is chosen).
    DiscretizeOptions options() const;
    /// The index of the chosen open table in sources, -1 for none.
    int sourceIndex() const;
    /// The chosen cuts file, empty for none.
    QString sourceFile() const;
    /// Chooses a cuts file as the Browse button does.
    void SetSourceFile(const QString& path);

private:
    void UpdateEnabling();

    QComboBox* method_;
    QSpinBox* bins_;
    QListWidget* columns_;
    QComboBox* cutsFrom_;
    int sourceCount_ = 0;
    QString file_;
};

/// File | Import Data...: how to read a delimited file, with a preview of
/// its first rows. Object names: "separator", "header", "decision",
/// "preview", "message".
class ImportDataDlg : public QDialog {
    Q_OBJECT
public:
    ImportDataDlg(std::string data, const QString& fileName, QWidget* parent = nullptr);

    DelimitedOptions options() const;
    /// The rows the preview shows (the header row first).
    static constexpr int kPreviewRows = 20;

private:
    void Refresh();

    std::string data_;
    QString fileName_;
    QComboBox* separator_;
    QCheckBox* header_;
    QComboBox* decision_;
    QTableWidget* preview_;
    QLabel* message_;
    QPushButton* ok_;
    bool refreshing_ = false;
};

}  // namespace veltrane::app
