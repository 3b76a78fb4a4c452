// The Evaluation document: the figures of a cross-validation or of one Rule
// Accuracy Test (folds, confusion matrix, per-class measures, paired test) as
// readable text, saved as that text or, under a .csv name, as CSV; and its
// pictures, the error per fold and the confusion heat map.
#pragma once

#include <QDialog>
#include <QWidget>
#include <optional>

#include "veltrane/algorithms/evaluation.h"
#include "app/document.h"

namespace veltrane::app {

class CEvalDoc : public CDocument {
    Q_OBJECT
public:
    explicit CEvalDoc(QObject* parent = nullptr);

    /// Exactly one of the two is set once the document is filled.
    std::optional<CrossValidation> crossValidation;
    std::optional<ConfusionMatrix> singleTest;

    /// Fills the document from a cross-validation.
    void SetCrossValidation(CrossValidation evaluation);
    /// Fills the document from the matrix of one test.
    void SetSingleTest(ConfusionMatrix matrix, const std::string& tableTitle, const std::string& rulesTitle);

    /// The document as CSV.
    std::string CsvText() const;

    bool OnSaveDocument(const QString& path) override;
};

class CEvalView : public CTextView {
    Q_OBJECT
public:
    explicit CEvalView(CEvalDoc* document);
};

/// Charts | Error per Fold... and Charts | Confusion Heat Map...: a window
/// with the picture of the document's figures.
void ShowErrorChart(CEvalDoc& doc);
void ShowHeatMap(CEvalDoc& doc);

/// The confusion matrix painted as a grid whose cells darken with the share
/// of their row (the actual class) that they hold.
class HeatMapWidget : public QWidget {
    Q_OBJECT
public:
    HeatMapWidget(const ConfusionMatrix& matrix, const QString& caption, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ConfusionMatrix matrix_;
    QString caption_;
};

/// A window showing one picture with a button that saves it as PNG.
class PictureWindow : public QDialog {
    Q_OBJECT
public:
    PictureWindow(const QString& title, QWidget* picture, QWidget* parent = nullptr);
    QWidget* picture() const { return picture_; }
    /// Saves the picture; false (with a message) when the file cannot be written.
    bool SavePicture(const QString& path);

private:
    QWidget* picture_;
};

/// Whether the build has Qt Charts (the error chart needs it).
bool ChartsAvailable();

/// The error per fold and learner as a bar chart (nullptr without Qt Charts).
QWidget* MakeErrorChart(const CrossValidation& evaluation);

}  // namespace veltrane::app
