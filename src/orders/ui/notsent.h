// Texts and labels while the SMS and label printing parts are not there:
// the composed text is shown to the operator with the plain statement that
// nothing was sent, and a label request says that nothing was printed.
#pragma once

#include "orders/progress_texts.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qd::orders::ui {

inline constexpr const char* kTextNotSentCaption = " 문자전송 (설정되지 않음)";
inline constexpr const char* kTextNotSent =
    "문자메시지 전송이 아직 설정되지 않았습니다.\r아래 문자는 보내지 않았습니다.";
inline constexpr const char* kLabelNotPrinted =
    "라벨 인쇄는 아직 설정되지 않았습니다.\r인쇄하지 않았습니다.";
inline constexpr const char* kReportNotPrinted =
    "보고서 인쇄는 아직 설정되지 않았습니다.\r인쇄하지 않았습니다.";

// Who would receive a text, as the operator reads it ("받을사람: 김기사
// (010-1234-5678)", "받을사람: 단체발송 (활동중인 배달자 전원)").
QString recipientText(const SmsDraft& draft);

// The composed text with the statement that it was not sent: recipient,
// sender and message (read-only, can be copied).
class TFormNotSent : public QDialog {
    Q_OBJECT
public:
    explicit TFormNotSent(const SmsDraft& draft, QWidget* parent = nullptr);

    QLabel* LabelNotice = nullptr;
    QLabel* LabelTo = nullptr;
    QLabel* LabelFrom = nullptr;
    QPlainTextEdit* MemoMessage = nullptr;
    QPushButton* BitBtnCopy = nullptr;
    QPushButton* BitBtnClose = nullptr;
};

// Shows the text modally.
void showUnsentText(QWidget* parent, const SmsDraft& draft);

// What a label print was asked for, and that nothing was printed.
QString labelNotPrintedText(const LabelRequest& request);
void showLabelNotPrinted(QWidget* parent, const LabelRequest& request);

}  // namespace qd::orders::ui
