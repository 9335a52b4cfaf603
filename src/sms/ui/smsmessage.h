// The message library windows: " 문자메시지 - 이모티콘" (TFormSLSMSMessage:
// the list of SLSMS.DBF with previews, add, change, delete, choose) and
// " 이모티콘-등록" (TFormSLSMSMsgGet: one entry's group and message).
#pragma once

#include "sms/library.h"
#include "store/table.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace qd::sms::ui {

class TFormSLSMSMsgGet : public QDialog {
    Q_OBJECT
public:
    TFormSLSMSMsgGet(const QString& group, const QString& message, QWidget* parent = nullptr);
    QString group() const;
    QString message() const;

    QLineEdit* EditGroup = nullptr;
    QPlainTextEdit* MemoMessage = nullptr;
    QPushButton* BitBtnSave = nullptr;   // "자료저장[F12]"
    QPushButton* BitBtnCancel = nullptr; // "취소[Esc]"

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void save();
};

class TFormSLSMSMessage : public QDialog {
    Q_OBJECT
public:
    // Opens SLSMS.DBF of the data folder; opened() tells whether that worked
    // (the window has told the operator why not).
    TFormSLSMSMessage(const std::string& dataFolder, const std::string& programLog,
                      QWidget* parent = nullptr);
    bool opened() const { return table_.isOpen(); }
    // The chosen entry's whole message (after "자료선택[F12]" or a double click).
    const std::string& chosen() const { return chosen_; }

    QTableWidget* GridMessages = nullptr;
    QLabel* LabelPosition = nullptr;  // "n / count"
    std::vector<QLabel*> Previews;    // the current and the next five
    QPushButton* BitBtnNew = nullptr;     // "신규입력[F2]"
    QPushButton* BitBtnEdit = nullptr;    // "자료수정[F3]"
    QPushButton* BitBtnDelete = nullptr;  // "자료삭제[F4]"
    QPushButton* BitBtnSelect = nullptr;  // "자료선택[F12]"
    QPushButton* BitBtnClose = nullptr;   // "닫기[Esc]"

    void reload(int selectRecNo = 0);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showCurrent();
    const LibraryEntry* current() const;
    void addEntry();
    void editEntry();
    void deleteEntry();
    void choose();

    store::Table table_;
    std::vector<LibraryEntry> entries_;
    std::string chosen_;
};

// The library as a chooser: the chosen message, nullopt when none was chosen.
std::optional<std::string> chooseLibraryMessage(QWidget* parent);
// "문장저장하기": the message into the library with an empty group; false
// (with the operator told why) when it was empty or could not be written.
bool saveToLibrary(const QString& message, QWidget* parent);

}  // namespace qd::sms::ui
