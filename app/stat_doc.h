// The statistics document: a report held as plain text that nothing parses.
#pragma once

#include "app/document.h"

namespace veltrane::app {

class CStatDoc : public CDocument {
    Q_OBJECT
public:
    explicit CStatDoc(QObject* parent = nullptr);
    bool OnNewDocument() override;
};

/// The statistics view has no commands beyond text editing and printing.
class CStatView : public CTextView {
    Q_OBJECT
public:
    explicit CStatView(CStatDoc* document);
};

}  // namespace veltrane::app
