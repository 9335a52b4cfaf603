// The period delete " 일괄삭제" (TFormSLCallerComp): every call between two
// dates deleted from one call log, with the delete right, after one question
// that names the count. The rules are cid/call_history.h.
#pragma once

#include "cid/call_history.h"

#include <QDialog>

#include <functional>
#include <string>

class QPushButton;

namespace qd::controls {
class TxEdit;
}

namespace qd::cid::ui {

inline constexpr const char* kCallerCompCaption = " 일괄삭제";
inline constexpr const char* kCallerCompPlace = "SLCallerComp";
inline constexpr const char* kNoDeleteRightText = "자료를 삭제할 권한이 없습니다.";

class TFormSLCallerComp : public QDialog {
    Q_OBJECT
public:
    // log: the call log to delete from ("T" the current one).
    TFormSLCallerComp(std::string programFolder, std::string dataFolder, CallLogKind log,
                      QWidget* parent = nullptr);

    // "확인[F12]": checks the dates, counts, asks once, deletes and tells
    // how many; the window closes after a delete.
    void confirm();
    // Calls deleted by the last confirm.
    int deleted() const { return deleted_; }
    // Asked before the delete (default: the question window).
    std::function<bool(const QString&)> askOperator;

    controls::TxEdit* xEditFrom = nullptr;
    controls::TxEdit* xEditTo = nullptr;
    QPushButton* BitBtnOK = nullptr;
    QPushButton* BitBtnCancel = nullptr;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string programFolder_, programLog_, dataFolder_;
    CallLogKind log_;
    int deleted_ = 0;
};

// The question that names the count.
QString periodQuestion(const std::string& from, const std::string& to, int count);

// Opens the period delete modally; the calls deleted.
int openCallerComp(QWidget* parent, const std::string& programFolder,
                   const std::string& dataFolder, CallLogKind log);

}  // namespace qd::cid::ui
