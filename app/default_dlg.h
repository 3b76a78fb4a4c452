// Dialog 136, "Defaults": the settings of one decision table, edited in place.
#pragma once

#include <string>

#include <QDialog>

#include "veltrane/model/table_options.h"

class QCheckBox;
class QLineEdit;

namespace veltrane::app {

class DefaultDlg : public QDialog {
    Q_OBJECT
public:
    /// Shows a table document's settings: the character that spells unknown
    /// values in its text, and options; OK stores them as it checks them.
    DefaultDlg(int& unknownChar, TableOptions& options, QWidget* parent = nullptr);

    QLineEdit* edit(int id) const;
    QCheckBox* check(int id) const;

    void accept() override;

    /// The leading number of a text (0 when there is none), as C reads it.
    static double LeadingDouble(const QString& text);
    /// The leading integer: blanks, an optional sign, digits (0 without digits).
    static int LeadingInt(const QString& text);
    /// AQ's noise setting as the dialog shows it ("off", "auto" or the
    /// strength) and read back (a text it cannot read gives 1, which the
    /// settings check refuses).
    static std::string NoiseText(int strength);
    static int NoiseStrength(const QString& text);

private:
    int& unknownChar_;
    TableOptions& options_;
};

}  // namespace veltrane::app
