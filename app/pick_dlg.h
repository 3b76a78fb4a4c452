// Dialog 132, the choice of the rule set and the decision table to combine,
// and the type chooser of File | New.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace veltrane::app {

/// "Choose A Rule Set And A Decision Table": lists 1000 (rule sets) and
/// 1001 (decision tables), sorted, the first item of each selected.
class PickDlg : public QDialog {
    Q_OBJECT
public:
    /// The tips (a document's path) show as the items' tooltips.
    PickDlg(const QStringList& ruleSetTitles, const QStringList& tableTitles, QWidget* parent = nullptr,
            const QStringList& ruleSetTips = {}, const QStringList& tableTips = {});

    /// The titles chosen with OK (empty where a list had no selection).
    QString ruleSetChoice() const { return ruleSetChoice_; }
    QString tableChoice() const { return tableChoice_; }
    /// The positions of the chosen items in the lists given (-1 for none).
    int ruleSetIndex() const { return ruleSetIndex_; }
    int tableIndex() const { return tableIndex_; }

    QListWidget* ruleSetList() const { return ruleSets_; }
    QListWidget* tableList() const { return tables_; }

    void accept() override;

    /// The order of a sorted list box: alphabetical, case-insensitive.
    static QStringList Sorted(QStringList titles);

private:
    QListWidget* ruleSets_;
    QListWidget* tables_;
    QString ruleSetChoice_;
    QString tableChoice_;
    int ruleSetIndex_ = -1;
    int tableIndex_ = -1;
};

/// The type chooser of File | New: the document types in their order, the
/// first one selected.
class CNewTypeDlg : public QDialog {
    Q_OBJECT
public:
    CNewTypeDlg(const QStringList& typeNames, QWidget* parent = nullptr);
    /// The chosen type's position, -1 for none.
    int choice() const;
    QListWidget* list() const { return list_; }

private:
    QListWidget* list_;
};

}  // namespace veltrane::app
