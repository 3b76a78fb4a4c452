/*
 * Implements the evaluation commands along with the dialog and viewer they use. CrossValDlg edits
 * a CrossValidationOptions that the caller owns: its constructor maps the options onto controls,
 * and accept writes them back, so Cancel leaves them as they were. RunCrossValidation fills those
 * options from the table document and shows the dialog. It then hands a snapshot of the table to
 * the application's job runner, and the job returns a closure that makes the Evaluation document.
 * OpenTestConfusion and OpenRuleViewer work from results already computed: the first makes an
 * evaluation document, the second classifies once and opens a modeless RuleViewer, which keeps its
 * own copies of the table and the coverage.
 */
#include "app/eval_commands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "veltrane/algorithms/simplify.h"
#include "app/eval_doc.h"
#include "app/kestrun_app.h"
#include "app/rule_doc.h"
#include "app/stat_doc.h"
#include "app/table_doc.h"
#include "app/ui_services.h"
#include "app/worker.h"

namespace veltrane::app {

// ---------------------------------------------------------------------------
// The dialog

CrossValDlg::CrossValDlg(CrossValidationOptions& options, QWidget* parent) : QDialog(parent), options_(options)
{
    setWindowTitle(tr("Cross-Validate"));
    auto* form = new QFormLayout;
    learners_ = new QComboBox(this);
    learners_->setObjectName(QStringLiteral("learners"));
    learners_->addItems({tr("AQ"), tr("CN2"), tr("AQ and CN2 on the same folds"), tr("CN2 (standard)"),
                         tr("CN2 (standard, unordered)"), tr("RIPPER")});
    // Index 2 (both learners on the same folds) is shown unless exactly one learner is set, so an
    // empty list or a pair both land on it.
    int learner = 2;
    if (options.learners.size() == 1) {
        // This array follows the combo items one for one. Index 2 is skipped in the search because
        // it stands for the pair, so a lone Aq maps to index 0, not 2.
        const Learner only[] = {Learner::Aq, Learner::Cn2, Learner::Aq, Learner::Cn2Standard,
                                Learner::Cn2StandardUnordered, Learner::Ripper};
        for (int i = 0; i < 6; ++i)
            if (i != 2 && only[i] == options.learners.front())
                learner = i;
    }
    learners_->setCurrentIndex(learner);
    form->addRow(tr("&Learner:"), learners_);

    folds_ = new QSpinBox(this);
    folds_->setObjectName(QStringLiteral("folds"));
    folds_->setRange(2, 1000);
    // The fold count comes from the table's sub-table count and may fall outside the spin box's
    // range; for example 1 shows as 2, and accepting then stores 2.
    folds_->setValue(std::clamp(options.folds, 2, 1000));
    form->addRow(tr("&Folds:"), folds_);

    stratified_ = new QCheckBox(tr("&Stratified by the decision"), this);
    stratified_->setObjectName(QStringLiteral("stratified"));
    // Any scheme other than Shuffled shows as checked, and accept maps the box back to only
    // Stratified or Shuffled.
    stratified_->setChecked(options.scheme != FoldScheme::Shuffled);
    form->addRow(QString(), stratified_);

    seed_ = new QSpinBox(this);
    seed_->setObjectName(QStringLiteral("seed"));
    seed_->setRange(0, 2147483647);
    // The seed is unsigned 32-bit but the spin box holds an int, so larger seeds are capped. For
    // example 4000000000 shows as 2147483647, and accepting stores that value.
    seed_->setValue(static_cast<int>(std::min<uint32_t>(options.seed, 2147483647u)));
    form->addRow(tr("S&eed:"), seed_);

    order_ = new QComboBox(this);
    order_->setObjectName(QStringLiteral("order"));
    order_->addItems({tr("As learned (AQ unordered, CN2 ordered)"), tr("Ordered"), tr("Unordered")});
    // An unset optional maps to 0 (as learned), false to 1 and true to 2; accept reverses the same
    // mapping.
    order_->setCurrentIndex(!options.unordered ? 0 : *options.unordered ? 2 : 1);
    form->addRow(tr("&Classification:"), order_);

    defaultRule_ = new QCheckBox(tr("Allow the &default rule to fire (ordered)"), this);
    defaultRule_->setObjectName(QStringLiteral("defaultRule"));
    defaultRule_->setChecked(options.checker.allowDefaultRule);
    form->addRow(QString(), defaultRule_);

    vote_ = new QComboBox(this);
    vote_->setObjectName(QStringLiteral("vote"));
    // The last choice sums each covering rule's class distribution over the
    // fold's training part; with the others, only the unordered standard
    // CN2 is tested so, as its rules are meant to be read.
    vote_->addItems({tr("strength"), tr("specificity x strength"), tr("specificity x strength / spread"),
                     tr("class distribution in the training part")});
    // A set distribution vote selects the fourth item. Otherwise the VoteFormula value itself is
    // the index, so the enum's first three values must keep the order of the items.
    vote_->setCurrentIndex(options.distributionVote.value_or(false) ? 3
                                                                     : static_cast<int>(options.checker.voteFormula));
    form->addRow(tr("&Vote (unordered):"), vote_);

    auto* note = new QLabel(tr("Learning uses the table's settings (Options | Defaults)."), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

void CrossValDlg::accept()
{
    // This is the inverse of the constructor's table; the default case covers index 2, which
    // stands for AQ and CN2 together.
    switch (learners_->currentIndex()) {
    case 0:
        options_.learners = {Learner::Aq};
        break;
    case 1:
        options_.learners = {Learner::Cn2};
        break;
    case 3:
        options_.learners = {Learner::Cn2Standard};
        break;
    case 4:
        options_.learners = {Learner::Cn2StandardUnordered};
        break;
    case 5:
        options_.learners = {Learner::Ripper};
        break;
    default:
        options_.learners = {Learner::Aq, Learner::Cn2};
        break;
    }
    options_.folds = folds_->value();
    options_.scheme = stratified_->isChecked() ? FoldScheme::Stratified : FoldScheme::Shuffled;
    options_.seed = static_cast<uint32_t>(seed_->value());
    // Cleared first so that "as learned" leaves the optional unset rather than keeping an earlier
    // choice.
    options_.unordered.reset();
    if (order_->currentIndex() == 1)
        options_.unordered = false;
    else if (order_->currentIndex() == 2)
        options_.unordered = true;
    options_.checker.allowDefaultRule = defaultRule_->isChecked();
    // When the distribution vote is chosen, voteFormula keeps its earlier value; otherwise indices
    // 0 to 2 are cast straight to VoteFormula.
    options_.distributionVote.reset();
    if (vote_->currentIndex() == 3)
        options_.distributionVote = true;
    else
        options_.checker.voteFormula = static_cast<VoteFormula>(vote_->currentIndex());
    // The options are complete before the dialog reports Accepted, which is the only case in which
    // callers read them.
    QDialog::accept();
}

// ---------------------------------------------------------------------------
// The background run

void RunCrossValidation(CTableView& view)
{
    CTableDoc* doc = view.GetDocument();
    KestrunApp* app = KestrunApp::instance();
    if (!doc || !app)
        return;
    CrossValidationOptions options;
    options.learners = {Learner::Aq, Learner::Cn2};
    // The folds learn with the table's own settings and start with its sub-table count and vote
    // formula; the dialog may change all but the learning options.
    options.folds = doc->options.subTableCount;
    options.learning = doc->options;
    options.checker.voteFormula = doc->voteFormula;
    {
        // The scope destroys the dialog before the document is looked up again.
        CrossValDlg dialog(options, app->mainWidget());
        if (RunModal(dialog) != QDialog::Accepted)
            return;
    }
    // The table may have closed or become busy while the dialog was up.
    doc = view.GetDocument();
    // A busy table is left alone, since a background job already works on it.
    if (!doc || doc->IsBusy())
        return;
    // The worker gets its own shared copy of the table and a std::string title, so edits to the
    // document or its closing after the start do not reach the job.
    auto table = std::make_shared<const dTable>(doc->table);
    const std::string title = doc->title().toStdString();
    // The document is made when the work has ended: a cancelled job leaves none.
    app->jobs().Start(QObject::tr("Cross-validating %1").arg(doc->title()), {doc}, {},
                      [table, title, options](Job& job, JobProgress& progress) -> std::function<void()> {
                          JobSink sink(job);
                          // The result is shared so that the closure returned for after the work
                          // can move it into the new document.
                          auto result = std::make_shared<CrossValidation>();
                          if (CrossValidate(*table, title, options, sink, *result, &progress) !=
                              EvaluationStatus::Done)
                              return {};
                          // The closure looks up the application again rather than capturing it.
                          // If qobject_cast finds no CEvalDoc, the result is dropped without a
                          // document.
                          return [result] {
                              KestrunApp* app = KestrunApp::instance();
                              auto* made = app ? qobject_cast<CEvalDoc*>(app->CreateGeneratedDocument(app->evalType))
                                               : nullptr;
                              if (made)
                                  made->SetCrossValidation(std::move(*result));
                          };
                      });
}

// ---------------------------------------------------------------------------
// The confusion matrix of one test

void OpenTestConfusion(CStatDoc& doc)
{
    KestrunApp* app = KestrunApp::instance();
    // Does nothing when the statistics document holds no confusion matrix.
    if (!app || !doc.confusion)
        return;
    auto* made = static_cast<CEvalDoc*>(app->CreateGeneratedDocument(app->evalType));
    if (made)
        made->SetSingleTest(*doc.confusion, doc.testedTable, doc.testedRules);
}

// ---------------------------------------------------------------------------
// The rule viewer

namespace {

// A table item that sorts by a number rather than by its text.
class NumberItem : public QTableWidgetItem {
public:
    // The number is kept in Qt::UserRole beside the display text, so that sorting compares values
    // and not strings such as "10" and "9".
    NumberItem(double value, const QString& text) : QTableWidgetItem(text) { setData(Qt::UserRole, value); }
    bool operator<(const QTableWidgetItem& other) const override
    {
        // Compares the UserRole numbers of both items; an item without one reads as 0.
        return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
    }
};

}  // namespace

RuleViewer::RuleViewer(const dTable& table, const RuleSet& rules, const std::vector<RuleCoverage>& coverage,
                       const QString& title, QWidget* parent)
    : QDialog(parent), table_(table), coverage_(coverage)
{
    setObjectName(QStringLiteral("ruleViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    // There is one row per coverage entry, and row i takes the text of rule i, so the coverage
    // must be in rule order.
    grid_ = new QTableWidget(static_cast<int>(coverage.size()), 6, this);
    grid_->setObjectName(QStringLiteral("ruleGrid"));
    grid_->setHorizontalHeaderLabels({tr("#"), tr("Rule"), tr("Conditions"), tr("Covered"), tr("Correct"),
                                      tr("Accuracy")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setVisible(false);
    for (int i = 0; i < static_cast<int>(coverage.size()); ++i) {
        const RuleCoverage& c = coverage[static_cast<size_t>(i)];
        const Measure accuracy = c.accuracy();
        // The "#" column holds the rule's own number, which ShowExamples reads back after the grid
        // has been re-sorted.
        grid_->setItem(i, 0, new NumberItem(i + 1, QString::number(i + 1)));
        grid_->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(rules.RuleText(i, false, false))));
        grid_->setItem(i, 2, new NumberItem(c.conditions, QString::number(c.conditions)));
        grid_->setItem(i, 3, new NumberItem(static_cast<double>(c.covered.size()), QString::number(c.covered.size())));
        grid_->setItem(i, 4, new NumberItem(c.correct(), QString::number(c.correct())));
        // An undefined accuracy is shown as "-" and sorts as -1, below every non-negative
        // accuracy.
        grid_->setItem(i, 5, new NumberItem(accuracy.defined ? accuracy.value : -1.0,
                                            accuracy.defined ? QString::number(accuracy.value, 'f', 3)
                                                             : QStringLiteral("-")));
    }
    grid_->resizeColumnsToContents();
    grid_->horizontalHeader()->setStretchLastSection(true);
    // Sorting is turned on only after every row is filled, so that the setItem calls do not
    // reorder rows partway through; sorting by "#" starts the grid in rule order.
    grid_->setSortingEnabled(true);
    grid_->sortByColumn(0, Qt::AscendingOrder);

    summary_ = new QLabel(tr("Select a rule to list the examples it covers."), this);
    examples_ = new QListWidget(this);
    examples_->setObjectName(QStringLiteral("exampleList"));
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(grid_);
    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(summary_);
    lowerLayout->addWidget(examples_);
    splitter->addWidget(lower);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    connect(grid_, &QTableWidget::itemSelectionChanged, this, &RuleViewer::ShowExamples);
    resize(760, 520);
}

void RuleViewer::ShowExamples()
{
    // Emptied first so that a cleared selection leaves no stale examples; the summary keeps its
    // last text.
    examples_->clear();
    const QList<QTableWidgetItem*> selected = grid_->selectedItems();
    if (selected.isEmpty())
        return;
    // Rows are selected whole, so any selected item gives the row. The rule comes from the "#"
    // column because the row number changes with sorting: a row showing rule 7 yields index 6.
    const int rule = grid_->item(selected.front()->row(), 0)->data(Qt::UserRole).toInt() - 1;
    if (rule < 0 || rule >= static_cast<int>(coverage_.size()))
        return;
    const RuleCoverage& c = coverage_[static_cast<size_t>(rule)];
    summary_->setText(tr("Rule %1 covers %2 examples; %3 misclassified (marked \"x\").")
                          .arg(rule + 1)
                          .arg(c.covered.size())
                          .arg(c.misclassified.size()));
    // A merge walk that expects misclassified to be an ordered subset of covered. For example,
    // with covered {2,5,9} and misclassified {5,9}, 2 is unmarked, 5 is marked (wrong becomes 1),
    // and 9 is marked.
    size_t wrong = 0;
    for (int k : c.covered) {
        const bool misclassified = wrong < c.misclassified.size() && c.misclassified[wrong] == k;
        if (misclassified)
            ++wrong;
        std::string text;
        table_.ExampleText(text, k, false, false);
        auto* item = new QListWidgetItem(QStringLiteral("%1 %2: %3")
                                             .arg(misclassified ? QStringLiteral("x") : QStringLiteral(" "))
                                             .arg(k + 1)
                                             .arg(QString::fromStdString(text)));
        // The example index and its flag stay on the item as data, beside the displayed number,
        // which is one higher.
        item->setData(Qt::UserRole, k);
        item->setData(Qt::UserRole + 1, misclassified);
        if (misclassified)
            item->setForeground(Qt::red);
        examples_->addItem(item);
    }
}

void OpenRuleViewer()
{
    KestrunApp* app = KestrunApp::instance();
    if (!app)
        return;
    // Warns at once when no table or no rule set is open, before any chooser is shown.
    if (app->openTableCount == 0 || app->openRuleCount == 0) {
        UiSink().warning(text::kNeedRuleSetAndTable);
        return;
    }
    const ChosenDocuments chosen = app->ChooseDocuments();
    // Stops unless both documents were chosen, the table passes its check, and the rule set fits
    // the table; the check functions report through UiSink.
    if (!chosen.both() || !CheckTableDocument(*chosen.table, UiSink()) ||
        !CheckCombinable(chosen.table->table, chosen.rules->ruleSet, UiSink()))
        return;
    const dTable& table = chosen.table->table;
    const RuleSet& rules = chosen.rules->ruleSet;
    // Classifies as the Rule Accuracy Test does, with the rule set's order and the table's vote
    // formula; the viewer's title names the order used.
    const CheckerOptions options = InitialCheckerOptions(rules, chosen.table->voteFormula);
    const AccuracyRun run = RunRuleAccuracyTest(table, "", rules, "", options, UiSink());
    if (!run.ok)
        return;
    // The viewer is modeless and deletes itself on close, so nothing else keeps the pointer.
    auto* viewer = new RuleViewer(table, rules, CoverageOfRules(rules, run.classification),
                                  QObject::tr("Rule Viewer - %1 on %2 (%3)")
                                      .arg(chosen.rules->title(), chosen.table->title(),
                                           options.treatAsUnordered ? QObject::tr("unordered")
                                                                    : QObject::tr("ordered")),
                                  app->mainWidget());
    viewer->show();
}

}  // namespace veltrane::app
