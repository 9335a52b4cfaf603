// Labels and reports while their printing is not there: a label request
// says that nothing was printed.
#pragma once

#include "orders/progress_texts.h"

#include <QString>

class QWidget;

namespace qd::orders::ui {

inline constexpr const char* kLabelNotPrinted =
    "라벨 인쇄는 아직 설정되지 않았습니다.\r인쇄하지 않았습니다.";
inline constexpr const char* kReportNotPrinted =
    "보고서 인쇄는 아직 설정되지 않았습니다.\r인쇄하지 않았습니다.";

// What a label print was asked for, and that nothing was printed.
QString labelNotPrintedText(const LabelRequest& request);
void showLabelNotPrinted(QWidget* parent, const LabelRequest& request);

}  // namespace qd::orders::ui
