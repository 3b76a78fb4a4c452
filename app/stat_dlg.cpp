/*
 * Edits a caller's CheckerOptions by reference. The three report check boxes write into the
 * options as soon as they are clicked, so Cancel does not undo them. Order, vote formula and
 * default rule are written only by accept. The handlers make Ordered and Unordered act as an
 * exclusive pair, and the vote radio buttons are enabled only in unordered mode. Each control
 * carries its id as object name, which is how control(id) finds it.
 */
#include "app/stat_dlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ui_services.h"
#include "veltrane/model/messages.h"

namespace veltrane::app {

namespace {
// Same order as radios_, so accept maps index i to a formula through FormulaOf(kRadioIds[i]).
constexpr int kRadioIds[3] = {1016, 1013, 1012};

template <class Button>
Button* Make(QWidget* parent, int id, const char* text)
{
    auto* button = new Button(QString::fromUtf8(text), parent);
    button->setObjectName(QString::number(id));
    return button;
}
}  // namespace

// SpecificityStrength and any value not listed fall through to 1013, so RadioOf always returns one
// of the three ids.
int CStatDlg::RadioOf(VoteFormula formula)
{
    switch (formula) {
    case VoteFormula::Strength:
        return 1016;
    case VoteFormula::SpecificityStrengthPerSpread:
        return 1012;
    case VoteFormula::SpecificityStrength:
        break;
    }
    return 1013;
}

// Every id other than 1016 and 1012 gives SpecificityStrength, so RadioOf followed by FormulaOf
// returns the formula it started with.
VoteFormula CStatDlg::FormulaOf(int radioId)
{
    if (radioId == 1016)
        return VoteFormula::Strength;
    if (radioId == 1012)
        return VoteFormula::SpecificityStrengthPerSpread;
    return VoteFormula::SpecificityStrength;
}

CStatDlg::CStatDlg(CheckerOptions& options, QWidget* parent) : QDialog(parent), options_(options)
{
    setObjectName(QStringLiteral("142"));
    setWindowTitle(QString::fromUtf8(text::kCheckerCaption));

    auto* general = new QGroupBox(QStringLiteral("General:"), this);
    auto* complete = Make<QCheckBox>(general, 1014, "Use complete matching.");
    unordered_ = Make<QCheckBox>(general, 1011, "Unordered Rules (i.e. use voting to determine class).");
    radios_[0] = Make<QRadioButton>(general, 1016, "Use (strength) as vote.");
    radios_[1] = Make<QRadioButton>(general, 1013, "Use (strength*specificity) as vote.");
    radios_[2] = Make<QRadioButton>(general, 1012, "Use (strength*specificity)/spread as vote.");
    ordered_ = Make<QCheckBox>(general, 1015, "Ordered Rules (i.e. first rule to match determines class).");
    allowDefault_ = Make<QCheckBox>(general, 1017, "Allow Default rule to fire if no others do.");
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(complete);
    generalLayout->addWidget(unordered_);
    for (QRadioButton* radio : radios_) {
        auto* row = new QHBoxLayout;
        row->addSpacing(20);
        row->addWidget(radio);
        generalLayout->addLayout(row);
    }
    generalLayout->addWidget(ordered_);
    auto* defaultRow = new QHBoxLayout;
    defaultRow->addSpacing(20);
    defaultRow->addWidget(allowDefault_);
    generalLayout->addLayout(defaultRow);

    auto* report = new QGroupBox(QStringLiteral("Statistics Desired in Report:"), this);
    auto* totals = Make<QCheckBox>(report, 1006, "General (totals and information).");
    auto* attributes = Make<QCheckBox>(report, 1008, "Table attribute/decision names and values.");
    auto* concepts = Make<QCheckBox>(report, 1009, "Breakdown of Concepts.");
    auto* examples = Make<QCheckBox>(report, 1010, "How Examples were classified (by Concept).");
    auto* reportLayout = new QVBoxLayout(report);
    for (QCheckBox* box : {totals, attributes, concepts, examples})
        reportLayout->addWidget(box);

    auto* ok = Make<QPushButton>(this, 1, "OK");
    auto* cancel = Make<QPushButton>(this, 2, "Cancel");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CStatDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CStatDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(report);
    layout->addLayout(buttons);

    // Opening: complete matching and the general section are not options.
    complete->setChecked(true);
    complete->setEnabled(false);
    totals->setChecked(true);
    totals->setEnabled(false);
    // Starts checked on every opening whatever the options hold; accept writes its final state
    // back.
    allowDefault_->setChecked(true);
    for (QRadioButton* radio : radios_)
        radio->setChecked(radio->objectName().toInt() == RadioOf(options_.voteFormula));
    if (options_.treatAsUnordered) {
        unordered_->setChecked(true);
    } else {
        // In ordered mode the radios keep their checked state but are disabled, while the
        // default-rule box stays enabled.
        ordered_->setChecked(true);
        for (QRadioButton* radio : radios_)
            radio->setEnabled(false);
    }

    // Connected to clicked, which fires only on user clicks, so the setChecked calls above do not
    // run these handlers.
    connect(ordered_, &QCheckBox::clicked, this, &CStatDlg::OrderedClicked);
    connect(unordered_, &QCheckBox::clicked, this, &CStatDlg::UnorderedClicked);
    connect(attributes, &QCheckBox::clicked, this, [this](bool on) { options_.reportAttributes = on; });
    connect(concepts, &QCheckBox::clicked, this, [this](bool on) { options_.reportConcepts = on; });
    connect(examples, &QCheckBox::clicked, this, [this](bool on) { options_.reportExamples = on; });
}

QAbstractButton* CStatDlg::control(int id) const
{
    return findChild<QAbstractButton*>(QString::number(id));
}

void CStatDlg::OrderedClicked()
{
    // Clicking a checked Ordered box unchecks it, and this handler then unchecks Unordered as
    // well, leaving both off; accept refuses that state.
    unordered_->setChecked(false);
    allowDefault_->setEnabled(true);
    for (QRadioButton* radio : radios_)
        radio->setEnabled(false);
}

void CStatDlg::UnorderedClicked()
{
    ordered_->setChecked(false);
    // Mirrors OrderedClicked: the default-rule box is disabled in unordered mode and the radios
    // are enabled.
    allowDefault_->setEnabled(false);
    for (QRadioButton* radio : radios_)
        radio->setEnabled(true);
}

void CStatDlg::accept()
{
    // Returns without closing, so the options and the dialog stay as they are until one order is
    // chosen.
    if (!ordered_->isChecked() && !unordered_->isChecked()) {
        UiSink().warning(text::kSpecifyOrder);
        return;
    }
    // Runs in ordered mode too; the disabled radios still hold a checked button, so a formula is
    // always written.
    for (int i = 0; i < 3; ++i) {
        if (radios_[i]->isChecked()) {
            options_.voteFormula = FormulaOf(kRadioIds[i]);
            break;
        }
    }
    options_.treatAsUnordered = unordered_->isChecked();
    options_.allowDefaultRule = allowDefault_->isChecked();
    QDialog::accept();
}

}  // namespace veltrane::app
