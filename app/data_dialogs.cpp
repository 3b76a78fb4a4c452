/*
 * Builds the two numeric-data dialogs. DiscretizeDlg offers a method, a bin count and a checklist
 * of the non-decision columns, with the numeric ones checked at the start. Its cut-source combo
 * holds "find new cuts" at index 0, then the given open tables, then at most one browsed file as
 * the last item. UpdateEnabling greys the controls a chosen source makes moot, and callers read
 * options(), sourceIndex() and sourceFile() after it closes. ImportDataDlg keeps the file's bytes
 * and reruns PreviewDelimited whenever the separator, header or decision changes, rebuilding the
 * decision list and preview and enabling OK only for an error-free preview.
 */
#include "app/data_dialogs.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/ui_services.h"

namespace veltrane::app {

DiscretizeDlg::DiscretizeDlg(const dTable& table, const QStringList& sources, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Discretize"));
    auto* form = new QFormLayout;
    method_ = new QComboBox(this);
    method_->setObjectName("method");
    // Each item carries its DiscretizeMethod as an int, which UpdateEnabling and options() read
    // back through currentData().
    method_->addItem(tr("Entropy with the MDL rule (chooses the intervals)"), static_cast<int>(DiscretizeMethod::Mdl));
    method_->addItem(tr("Equal width"), static_cast<int>(DiscretizeMethod::EqualWidth));
    method_->addItem(tr("Equal frequency"), static_cast<int>(DiscretizeMethod::EqualFrequency));
    form->addRow(tr("&Method:"), method_);
    bins_ = new QSpinBox(this);
    bins_->setObjectName("bins");
    // A cut into fewer than two bins would not divide a column, so the spin box starts at 2.
    bins_->setRange(2, 100000);
    bins_->setValue(10);
    form->addRow(tr("&Bins:"), bins_);
    columns_ = new QListWidget(this);
    columns_->setObjectName("columns");
    // The numeric column indices only decide which items start checked; any other column can still
    // be checked by hand.
    const std::vector<int> numeric = NumericColumns(table);
    for (int c = 0; c < table.attributeCount; ++c) {
        // Skipping the decision column makes list rows and table indices differ, which is why
        // options() reports checked columns by name.
        if (c == table.decisionIndex)
            continue;
        auto* item = new QListWidgetItem(QString::fromStdString(table.attributeNames[static_cast<size_t>(c)]), columns_);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(std::find(numeric.begin(), numeric.end(), c) != numeric.end() ? Qt::Checked
                                                                                           : Qt::Unchecked);
    }
    form->addRow(tr("&Columns:"), columns_);
    cutsFrom_ = new QComboBox(this);
    cutsFrom_->setObjectName("cutsFrom");
    cutsFrom_->addItem(tr("(none: find new cuts)"));
    cutsFrom_->addItems(sources);
    // Kept so sourceIndex() can tell a table entry from the browsed-file entry that follows the
    // tables.
    sourceCount_ = static_cast<int>(sources.size());
    auto* browse = new QPushButton(tr("&File..."), this);
    browse->setObjectName("browse");
    auto* cutsRow = new QHBoxLayout;
    cutsRow->addWidget(cutsFrom_, 1);
    cutsRow->addWidget(browse);
    form->addRow(tr("&Use the cuts of:"), cutsRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The method matters for enabling because MDL picks its own interval count and greys the bins.
    connect(method_, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabling(); });
    connect(cutsFrom_, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabling(); });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = ChooseOpenFile(this, tr("Decision Table or cuts (*.d *.txt);;All files (*)"));
        if (!path.isEmpty())
            SetSourceFile(path);
    });
    // Applies the opening state: index 0 with MDL first, so method and columns are enabled and
    // bins greyed.
    UpdateEnabling();
}

void DiscretizeDlg::SetSourceFile(const QString& path)
{
    // An empty file_ means no file item exists yet, so the first browse appends one and later ones
    // rewrite it; with two sources the file is always item 3.
    if (file_.isEmpty())
        cutsFrom_->addItem(path);
    else
        cutsFrom_->setItemText(cutsFrom_->count() - 1, path);
    file_ = path;
    // Selecting the item fires currentIndexChanged and so UpdateEnabling; when the item was
    // already current, enabling is unchanged anyway.
    cutsFrom_->setCurrentIndex(cutsFrom_->count() - 1);
}

void DiscretizeDlg::UpdateEnabling()
{
    const bool fresh = cutsFrom_->currentIndex() == 0;
    method_->setEnabled(fresh);
    columns_->setEnabled(fresh);
    // Bins are enabled only for equal width and equal frequency, and only while new cuts are to be
    // found.
    bins_->setEnabled(fresh && method_->currentData().toInt() != static_cast<int>(DiscretizeMethod::Mdl));
}

DiscretizeOptions DiscretizeDlg::options() const
{
    DiscretizeOptions o;
    // Values are read even from greyed controls; a caller uses them only when sourceIndex() and
    // sourceFile() report no source.
    o.method = static_cast<DiscretizeMethod>(method_->currentData().toInt());
    o.bins = bins_->value();
    for (int i = 0; i < columns_->count(); ++i)
        if (columns_->item(i)->checkState() == Qt::Checked)
            o.columns.push_back(columns_->item(i)->text().toStdString());
    return o;
}

int DiscretizeDlg::sourceIndex() const
{
    // One is subtracted for the "(none)" item. With two sources, index 0 gives -1, index 2 gives
    // 1, and the file at index 3 gives 2, which is not below 2 and so gives -1.
    const int i = cutsFrom_->currentIndex() - 1;
    return i >= 0 && i < sourceCount_ ? i : -1;
}

QString DiscretizeDlg::sourceFile() const
{
    // The file counts only while its item, always the last, is the current one.
    return !file_.isEmpty() && cutsFrom_->currentIndex() == cutsFrom_->count() - 1 ? file_ : QString();
}

ImportDataDlg::ImportDataDlg(std::string data, const QString& fileName, QWidget* parent)
    : QDialog(parent), data_(std::move(data)), fileName_(fileName)
{
    setWindowTitle(tr("Import Data"));
    auto* form = new QFormLayout;
    separator_ = new QComboBox(this);
    separator_->setObjectName("separator");
    // Detect carries 0, so options() passes a separator of '\0' for it.
    separator_->addItem(tr("Detect"), 0);
    separator_->addItem(tr("Comma"), static_cast<int>(','));
    separator_->addItem(tr("Semicolon"), static_cast<int>(';'));
    separator_->addItem(tr("Tab"), static_cast<int>('\t'));
    form->addRow(tr("&Separator:"), separator_);
    header_ = new QCheckBox(tr("The first row &names the columns"), this);
    header_->setObjectName("header");
    header_->setChecked(true);
    form->addRow(QString(), header_);
    decision_ = new QComboBox(this);
    decision_->setObjectName("decision");
    form->addRow(tr("&Decision column:"), decision_);
    preview_ = new QTableWidget(this);
    preview_->setObjectName("preview");
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    message_ = new QLabel(this);
    message_->setObjectName("message");
    message_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Kept so Refresh() can disable OK while the preview reports a problem.
    ok_ = buttons->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(tr("The first rows as they will be read:"), this));
    layout->addWidget(preview_, 1);
    layout->addWidget(message_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(separator_, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    connect(header_, &QCheckBox::toggled, this, [this] { Refresh(); });
    connect(decision_, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    resize(640, 420);
    // decision_ is still empty here, so this first Refresh sees new names, fills the list and
    // picks the last column.
    Refresh();
}

DelimitedOptions ImportDataDlg::options() const
{
    DelimitedOptions o;
    o.separator = static_cast<char>(separator_->currentData().toInt());
    o.header = header_->isChecked();
    // The decision by its number, so that the choice holds whatever the names.
    if (decision_->currentIndex() >= 0)
        o.decision = std::to_string(decision_->currentIndex() + 1);
    return o;
}

void ImportDataDlg::Refresh()
{
    // clear, addItems and setCurrentIndex below emit currentIndexChanged, which calls Refresh
    // again; the flag turns those nested calls away.
    if (refreshing_)
        return;
    refreshing_ = true;
    DelimitedOptions o = options();
    // A different separator or header may change the columns: the choice of
    // the decision starts again from the last column then.
    DelimitedOptions probe = o;
    probe.decision.clear();
    // p supplies the column names, at most kPreviewRows rows of cells and an error text.
    DelimitedPreview p = PreviewDelimited(data_, fileName_.toStdString(), probe, kPreviewRows);
    const int columns = static_cast<int>(p.names.size());
    int chosen = decision_->currentIndex();
    QStringList names;
    for (const auto& n : p.names)
        names << QString::fromStdString(n);
    QStringList old;
    for (int i = 0; i < decision_->count(); ++i)
        old << decision_->itemText(i);
    // The current choice survives only while the column names stay the same; any change of names
    // rebuilds the list and falls back to the last column.
    if (old != names) {
        decision_->clear();
        decision_->addItems(names);
        chosen = columns - 1;
    }
    // With no columns, chosen becomes -1, which clears the combo's selection.
    if (chosen < 0 || chosen >= columns)
        chosen = columns - 1;
    decision_->setCurrentIndex(chosen);
    preview_->clear();
    preview_->setColumnCount(columns);
    preview_->setRowCount(static_cast<int>(p.rows.size()));
    QStringList headers;
    for (int c = 0; c < columns; ++c)
        headers << (c == chosen ? names[c] + tr(" (decision)") : names[c]);
    preview_->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < static_cast<int>(p.rows.size()); ++r)
        for (int c = 0; c < columns && c < static_cast<int>(p.rows[static_cast<size_t>(r)].size()); ++c)
            preview_->setItem(r, c, new QTableWidgetItem(QString::fromStdString(p.rows[static_cast<size_t>(r)][static_cast<size_t>(c)])));
    // An empty error clears any earlier message.
    message_->setText(QString::fromStdString(p.error));
    ok_->setEnabled(p.error.empty() && columns > 0);
    refreshing_ = false;
}

}  // namespace veltrane::app
