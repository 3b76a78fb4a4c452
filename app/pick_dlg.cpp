/*
 * Builds two choosers from list widgets and a shared OK/Cancel row that wires OK to accept and
 * Cancel to reject. PickDlg fills its rule-set and table lists with sorted titles, and each item
 * keeps its position in the caller's list. On OK it records the selected titles and those
 * positions, so callers read the results only after the dialog is accepted; until then the indices
 * stay -1. CNewTypeDlg lists type names unsorted and reports the selected row, which is therefore
 * also the position in the names given.
 */
#include "app/pick_dlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/app_texts.h"
#include "veltrane/model/messages.h"

namespace veltrane::app {

namespace {
QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("2"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

/// The titles in sorted order; each item keeps its position in titles, so
/// that two documents with the same title stay apart, and shows its path
/// (from tips) as tooltip.
void Fill(QListWidget* list, const QStringList& titles, const QStringList& tips)
{
    const QStringList sorted = PickDlg::Sorted(titles);
    // Marks positions already given to an item, so that equal titles map to different positions
    // instead of all taking the first match.
    QList<bool> used(titles.size(), false);
    for (const QString& title : sorted) {
        // Takes the first unused position holding this title. Sorted returns a rearrangement of
        // titles, so a match always exists and index stays in range. Example: titles {"b","a","b"}
        // sort to {"a","b","b"}; "a" gets 1, the first "b" gets 0, and the second "b" gets 2
        // because position 0 is used.
        qsizetype index = 0;
        while (index < titles.size() && (used[index] || titles[index] != title))
            ++index;
        used[index] = true;
        auto* item = new QListWidgetItem(title, list);
        item->setData(Qt::UserRole, static_cast<int>(index));
        // Tips may be shorter than titles; a missing or empty tip leaves the item without a
        // tooltip.
        if (index < tips.size() && !tips[index].isEmpty())
            item->setToolTip(tips[index]);
    }
    // An empty list gets no current item, so accept records an empty title and -1 for it.
    if (list->count() > 0)
        list->setCurrentRow(0);
}

// A current item that is not selected counts as no choice.
int IndexOf(const QListWidgetItem* item)
{
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1;
}
}  // namespace

QStringList PickDlg::Sorted(QStringList titles)
{
    // Ties under the case-insensitive compare fall back to a case-sensitive one, so "Apple" comes
    // before "apple" ('A' is 65, 'a' is 97). Fully equal titles keep their original order because
    // the sort is stable.
    std::stable_sort(titles.begin(), titles.end(), [](const QString& a, const QString& b) {
        int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return titles;
}

PickDlg::PickDlg(const QStringList& ruleSetTitles, const QStringList& tableTitles, QWidget* parent,
                 const QStringList& ruleSetTips, const QStringList& tableTips)
    : QDialog(parent), ruleSets_(new QListWidget(this)), tables_(new QListWidget(this))
{
    setObjectName(QStringLiteral("132"));
    setWindowTitle(QString::fromUtf8(text::kChooseCaption));
    ruleSets_->setObjectName(QStringLiteral("1000"));
    tables_->setObjectName(QStringLiteral("1001"));
    // Both lists are filled before the layout takes them; Fill selects the first row of each.
    Fill(ruleSets_, ruleSetTitles, ruleSetTips);
    Fill(tables_, tableTitles, tableTips);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Rule Set:"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Decision Table:"), this), 0, 1);
    grid->addWidget(ruleSets_, 1, 0);
    grid->addWidget(tables_, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(OkCancel(this));
}

void PickDlg::accept()
{
    QListWidgetItem* rule = ruleSets_->currentItem();
    QListWidgetItem* table = tables_->currentItem();
    // Title and index come from the same current item, so they always describe the same choice, or
    // are empty and -1 together.
    ruleSetChoice_ = rule && rule->isSelected() ? rule->text() : QString();
    tableChoice_ = table && table->isSelected() ? table->text() : QString();
    ruleSetIndex_ = IndexOf(rule);
    tableIndex_ = IndexOf(table);
    QDialog::accept();
}

CNewTypeDlg::CNewTypeDlg(const QStringList& typeNames, QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this))
{
    setWindowTitle(QString::fromUtf8(text::kNewCaption));
    list_->setObjectName(QStringLiteral("types"));
    list_->addItems(typeNames);
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    // A double-click accepts with the clicked item as the current item, so choice() reports that
    // row.
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&New"), this);
    label->setBuddy(list_);
    layout->addWidget(label);
    layout->addWidget(list_);
    layout->addWidget(OkCancel(this));
}

int CNewTypeDlg::choice() const
{
    QListWidgetItem* item = list_->currentItem();
    // The row equals the position in typeNames because the items were added in the given order.
    return item && item->isSelected() ? list_->row(item) : -1;
}

}  // namespace veltrane::app
